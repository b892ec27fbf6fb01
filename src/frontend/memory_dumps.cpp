#include "frontend/memory_dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/console.h"
#include "frontend/app_entry.h"
#include "frontend/present.h"
#include "platform/platform.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* BramFile = "bram.bin";
constexpr const char* RamFile = "ram.bin";
constexpr int MaxLinks = 40;  // as the kernel allows in one path

bool IsLink(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string Reason(const std::string& name, int error) {
    return error == FileNotRegular ? name + " is not a regular file" : name + ": " + FileErrorText(error);
}

// The file the saved games really live in: the user may have made "bram.bin"
// a link into some other folder, and that file is the one to replace.
bool ResolveTarget(fs::path& target, std::string& failure) {
    target = BramFile;
    for (int i = 0; IsLink(target); ++i) {
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec || i == MaxLinks) {
            failure = std::string(BramFile) + ": " + (ec ? ec.message() : "too many symbolic links");
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return true;
}

// A file larger than one page is not ours to cut short: it is kept once as
// ".bak" beside it, and never over an earlier copy.
bool KeepOversizedFile(const fs::path& target, std::string& failure) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(target, ec);
    if (ec || size <= PageSize)
        return true;
    const fs::path backup = target.string() + ".bak";
    if (Exists(backup)) {
        failure = target.string() + " is larger than 8 KB and " + backup.string() + " already exists";
        return false;
    }
    fs::create_hard_link(target, backup, ec);
    if (ec) {  // file systems without hard links: a copy
        ec.clear();
        fs::copy_file(target, backup, fs::copy_options::none, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(backup, ignored);
            failure = "cannot keep " + target.string() + " as " + backup.string() + ": " + ec.message();
            return false;
        }
    }
    std::fprintf(stderr, "%s is larger than 8 KB; kept as %s\n", target.string().c_str(), backup.string().c_str());
    return true;
}

// The saved games: written beside the old file and swapped in only when the
// new one is complete and on the disk, so neither a kill nor a power cut
// leaves a truncated file.
bool SaveBackupRam(Console& con, std::string& failure) {
    fs::path target;
    if (!ResolveTarget(target, failure))
        return false;
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        failure = Reason(target.string(), fs::is_directory(status) ? EISDIR : FileNotRegular);
        return false;
    }
    if (!KeepOversizedFile(target, failure))
        return false;

    if (const int error = WriteFileDurably(target.string().c_str(), con.bramPage, PageSize)) {
        failure = FileErrorText(error);
        return false;
    }
    return true;
}

}  // namespace

void LoadBackupRam(Console& con) {
    int error = 0;
    if (FILE* f = OpenRegularFile(BramFile, "rb", &error)) {
        std::fread(con.bramPage, 1, PageSize, f);
        std::fclose(f);
    } else if (error == FileNotRegular) {
        ReportRefusedFile(BramFile);
    }
    if (std::memcmp(con.bramPage, "HUBM", 4) == 0)
        return;
    std::memcpy(con.bramPage, "HUBM", 4);
    con.bramPage[4] = 0x00;  // 0xA000
    con.bramPage[5] = 0xA0;
    con.bramPage[6] = 0x10;  // 0x8010
    con.bramPage[7] = 0x80;
    con.bramPage[10] = 0x00;
    con.bramPage[11] = 0x00;
}

bool SaveMemoryDumps(Console& con) {
    std::error_code ec;
    const bool hadFile = fs::exists(BramFile, ec);
    std::string failure;
    const bool saved = SaveBackupRam(con, failure);
    if (!saved) {
        // The user's progress is at stake: said on standard error and shown by the front end.
        char message[512];
        std::snprintf(message, sizeof message, "cannot save the backup RAM to %s: %s; %s", BramFile,
                      failure.c_str(), hadFile ? "the previous file is kept" : "no file was written");
        std::fprintf(stderr, "%s\n", message);
        platform::MessageBox(presentState.window, message, AppTitle, platform::MB_OK | platform::MB_ICONERROR);
    }

    if (FILE* f = OpenDumpFile(RamFile)) {
        std::fwrite(con.ramBlock, 1, PageSize, f);
        std::fclose(f);
    }
    return saved;
}

void video_dump(const Console& con) {
    if (FILE* f = OpenDumpFile("vram.bin")) {
        // Words are stored as the host holds them; write them little-endian whatever the host.
        for (uint16_t word : con.vdc.vram) {
            std::fputc(word & 0xFF, f);
            std::fputc(word >> 8, f);
        }
        std::fclose(f);
    }
    // Text-mode lines of the original platform: CR-LF on every system.
    if (FILE* f = OpenDumpFile("vregs.bin")) {
        for (int r = 0; r < VdcDumpedRegisters; ++r)
            std::fprintf(f, "%2i %4.4X\r\n", r, static_cast<unsigned>(con.vdc.registers[r]));
        std::fclose(f);
    }
}

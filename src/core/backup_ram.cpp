#include "core/backup_ram.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/memory_map.h"

namespace {

constexpr const char* BramFile = "bram.bin";
constexpr const char* BramTempFile = "bram.bin.new";
constexpr const char* RamFile = "ram.bin";

bool WriteWhole(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
    return std::fclose(f) == 0 && written;
}

}  // namespace

void LoadBackupRam() {
    if (FILE* f = std::fopen(BramFile, "rb")) {
        std::fread(bramPage, 1, PageSize, f);
        std::fclose(f);
    }
    if (std::memcmp(bramPage, "HUBM", 4) == 0)
        return;
    std::memcpy(bramPage, "HUBM", 4);
    bramPage[4] = 0x00;  // 0xA000
    bramPage[5] = 0xA0;
    bramPage[6] = 0x10;  // 0x8010
    bramPage[7] = 0x80;
    bramPage[10] = 0x00;
    bramPage[11] = 0x00;
}

void SaveMemoryDumps() {
    // The saved games: write beside the old file and swap it in only when the
    // new one is complete, so a failed write never leaves a truncated file.
    std::error_code ec;
    if (WriteWhole(BramTempFile, bramPage, PageSize))
        std::filesystem::rename(BramTempFile, BramFile, ec);
    if (ec || std::filesystem::exists(BramTempFile, ec))
        std::filesystem::remove(BramTempFile, ec);

    WriteWhole(RamFile, ramBlock, PageSize);
}

/*
 * Keeps machine states in numbered slots for each cartridge, with a PNG thumbnail beside each
 * state, and writes screenshots under names that never replace one another. The slot functions
 * work on the global runningConsole and check the slot and the cartridge before they touch it.
 * File names are built from the cartridge's CRC32 and the slot number, so saving, loading and the
 * thumbnail lookup find the same files without any index. Errors travel as errno values and become
 * a sentence for the player in message.
 */
#include "player/state_slots.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "core/save_state.h"
#include "frontend/emulator_run.h"
#include "frontend/frame_picture.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

// A state is about 180 KB; anything much larger is not one.
constexpr size_t MaxStateBytes = 1 << 20;
// user-dirs.dirs holds a few lines.
constexpr size_t MaxUserDirsBytes = 1 << 20;

// Falls back to "/" so that every path built on it stays absolute.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : "/";
}

// XDG variables count only as absolute paths; a relative one is ignored.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // The empty string covers both unset and relative, so callers need one test before they try
    // the next place.
    return value != nullptr && value[0] == '/' ? value : "";
}

// CRC 0xABCD in slot 3 with "png" gives "0000abcd-3.png". The state and its thumbnail differ only
// in the extension.
std::string SlotFile(uint32_t crc, int slot, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x-%d.%s", static_cast<unsigned>(crc), slot, extension);
    return StatesFolder() + "/" + name;
}

std::string SlotName(int slot) { return "State " + std::to_string(slot); }

bool ValidSlot(int slot) { return slot >= FirstSlot && slot <= LastSlot; }

// A console can exist without a cartridge, so both tests are needed. This must hold before
// anything here takes the CRC of the cartridge.
bool CartridgeRunning() { return runningConsole != nullptr && runningConsole->cartridge.pages != nullptr; }

// False with the message when the slot cannot be used now.
bool Usable(int slot, const char* verb, std::string& message) {
    // The verb completes the sentence: "State 3 not saved: no cartridge is running". On success
    // message is left alone for the caller to fill.
    if (!ValidSlot(slot))
        message = "There is no slot " + std::to_string(slot);
    else if (!CartridgeRunning())
        message = SlotName(slot) + " not " + verb + ": no cartridge is running";
    else
        return true;
    return false;
}

// 0 or an errno value.
int CreateFolder(const std::string& folder) {
    std::error_code error;
    // A folder that already exists is no error here, so this can run before every save.
    fs::create_directories(folder, error);
    return error ? error.value() : 0;
}

// 0, ENOENT for a slot never saved, or another errno value; FileNotRegular
// for something that is not a file, EFBIG for a file larger than any state.
int ReadState(const std::string& path, std::vector<uint8_t>& bytes) {
    return ReadRegularFile(path.c_str(), MaxStateBytes, bytes);
}

// The cartridge's file name without folder and extension, in characters
// every file system takes.
std::string CartridgeName() {
    // stem() drops only the last extension: "Game (U).v2.pce" becomes "Game__U_.v2". The loop goes
    // byte by byte, so a letter of two bytes turns into two underscores.
    const std::string stem = fs::path(options.cartridgePath).stem().string();
    std::string name;
    for (char c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name += plain ? c : '_';
    }
    // A leading dot would make the screenshot a hidden file, so ".x" becomes "orbek.x". An empty
    // name becomes "orbek".
    return name.empty() || name[0] == '.' ? "orbek" + name : name;
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/..." or an absolute path.
std::string PicturesFromUserDirs() {
    std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
    if (config.empty())
        config = HomeFolder() + "/.config";
    std::vector<uint8_t> bytes;
    if (ReadRegularFile((config + "/user-dirs.dirs").c_str(), MaxUserDirsBytes, bytes) != 0)
        return "";
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // The key ends in the opening quote, so a line holding nothing more would pass that quote
        // off as the closing one. The size test rules this out and keeps the length computed below
        // from wrapping around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = HomeFolder() + value.substr(5);
        // Stripping the slashes lets "$HOME/" compare equal to the home folder below. A lone "/"
        // is kept.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // "$HOME/" alone is the home folder itself: the user turned the folder off.
        if (value.empty() || value[0] != '/' || value == HomeFolder())
            return "";
        return value;
    }
    return "";
}

}  // namespace

// Only names the folder; SaveStateToSlot creates it.
std::string StatesFolder() {
    std::string data = AbsoluteVariable("XDG_DATA_HOME");
    if (data.empty())
        data = HomeFolder() + "/.local/share";
    return data + "/orbek/states";
}

std::string StatePath(uint32_t crc, int slot) { return SlotFile(crc, slot, "state"); }
std::string ThumbnailPath(uint32_t crc, int slot) { return SlotFile(crc, slot, "png"); }

bool SaveStateToSlot(int slot, std::string& message) {
    if (!Usable(slot, "saved", message))
        return false;
    std::vector<uint8_t> bytes;
    Console& con = *runningConsole;
    SaveMachineState(con, bytes);
    const uint32_t crc = CartridgeCrc32(con);
    // error carries the first failure through: the write is skipped when the folder could not be
    // made.
    int error = CreateFolder(StatesFolder());
    if (error == 0)
        error = WriteFileDurably(StatePath(crc, slot).c_str(), bytes.data(), bytes.size());
    if (error != 0) {
        message = SlotName(slot) + " not saved: " + FileErrorText(error);
        return false;
    }
    // The state is on disk by now, so a thumbnail that fails changes only the message and the
    // result stays true.
    Picture picture;
    CapturePicture(con, picture);
    std::string ignored;
    message = SlotName(slot) + (WritePng(ThumbnailPath(crc, slot), picture, ignored)
                                    ? " saved"
                                    : " saved (its thumbnail could not be written)");
    return true;
}

bool LoadStateFromSlot(int slot, std::string& message) {
    if (!Usable(slot, "loaded", message))
        return false;
    Console& con = *runningConsole;
    std::vector<uint8_t> bytes;
    // The whole file is in memory before the machine is touched, so a slot that is empty, too
    // large or unreadable leaves the game running as it was.
    const int error = ReadState(StatePath(CartridgeCrc32(con), slot), bytes);
    if (error == ENOENT) {
        message = "Slot " + std::to_string(slot) + " is empty";
        return false;
    }
    if (error == EFBIG) {
        message = "Not an Orbek state file";
        return false;
    }
    if (error != 0) {
        message = SlotName(slot) + " not loaded: " + FileErrorText(error);
        return false;
    }
    std::string reason;
    if (!LoadMachineState(con, bytes, reason)) {
        message = reason;
        return false;
    }
    message = SlotName(slot) + " loaded";
    return true;
}

// Looks only for the file, not at its contents, so loading can still fail. The order of the tests
// matters: the CRC is taken only once a cartridge is known to run. A file system error counts as
// no state.
bool SlotHasState(int slot) {
    std::error_code error;
    return ValidSlot(slot) && CartridgeRunning() &&
           fs::is_regular_file(StatePath(CartridgeCrc32(*runningConsole), slot), error);
}

bool LoadSlotThumbnail(int slot, Picture& picture) {
    // Asks for the state first, so a thumbnail left without its state is not shown. It also
    // ensures that runningConsole is set for the line below.
    if (!SlotHasState(slot))
        return false;
    std::string ignored;
    return ReadPng(ThumbnailPath(CartridgeCrc32(*runningConsole), slot), picture, ignored);
}

// The environment variable comes first, then the user's user-dirs.dirs, then Pictures in the home
// folder.
std::string ScreenshotsFolder() {
    std::string pictures = AbsoluteVariable("XDG_PICTURES_DIR");
    if (pictures.empty())
        pictures = PicturesFromUserDirs();
    if (pictures.empty())
        pictures = HomeFolder() + "/Pictures";
    return pictures + "/orbek";
}

// Needs runningConsole to be set on entry. The picture goes to a temporary file first and gets its
// final name only when complete.
bool SaveScreenshot(std::string& message) {
    const std::string folder = ScreenshotsFolder();
    int error = CreateFolder(folder);
    Picture picture;
    CapturePicture(*runningConsole, picture);
    std::vector<uint8_t> png;
    std::string temporary;
    if (error == 0 && !EncodePng(picture, png))
        error = ENOMEM;  // a captured picture always has pixels
    // The temporary file lies in the target folder because link() cannot cross file systems.
    if (error == 0)
        error = WriteTemporaryFile(folder + "/.screenshot.png", png.data(), png.size(), temporary);
    if (error != 0) {
        message = std::string("Screenshot not saved: ") + FileErrorText(error);
        return false;
    }

    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder + "/" + CartridgeName() + "-" + stamp;
    // link() refuses a name that exists, so no screenshot is ever replaced.
    for (int n = 1; n < 1000; ++n) {
        // The first screenshot of a second gets the plain name, the next one in the same second
        // ends in "-2.png".
        const std::string name = n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
        // After the link both names mean the same file, so removing the temporary one leaves the
        // screenshot in place.
        if (link(temporary.c_str(), name.c_str()) == 0) {
            std::remove(temporary.c_str());
            message = "Screenshot saved: " + fs::path(name).filename().string();
            return true;
        }
        // Only a taken name moves on to the next number. errno is copied at once, since the
        // std::remove below may change it.
        if (errno != EEXIST) {
            error = errno;
            break;
        }
    }
    std::remove(temporary.c_str());
    // error is still 0 only when all 999 names were taken, which is reported as EEXIST.
    message = std::string("Screenshot not saved: ") + FileErrorText(error != 0 ? error : EEXIST);
    return false;
}

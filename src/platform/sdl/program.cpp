// The program's start on the desktop: its command line, the working directory
// of a start from the desktop entry, SDL's video, the services.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/records.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

namespace {

enum class Video { NotTried, Up, Unavailable };

struct ProgramRecords {
    std::vector<const char*> words;
    Video video = Video::NotTried;
};
std::optional<ProgramRecords>& records = *new std::optional<ProgramRecords>;  // never destroyed: see records.h

ProgramRecords& R() { return sdl::Live(records); }

bool platformAlive;

// $XDG_DATA_HOME/orbek, or ~/.local/share/orbek; a relative XDG_DATA_HOME is
// ignored, as the base-directory convention asks.
std::filesystem::path DataDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::filesystem::path(data) / "orbek";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "share" / "orbek";
}

void EnterDataDirectory() {
    const std::filesystem::path directory = DataDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "orbek: no home folder known (HOME is not set); staying in the current folder\n");
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (!error)
        std::filesystem::current_path(directory, error);
    if (error)
        std::fprintf(stderr, "orbek: cannot use %s as the working folder (%s); staying in the current folder\n",
                     directory.c_str(), error.message().c_str());
}

}  // namespace

namespace sdl {

void StartProgram(int argc, char** argv) {
    std::vector<const char*>& words = R().words;
    words.assign(argv, argv + argc);
    if (words.size() > 1 && std::strcmp(words[1], "--desktop-entry") == 0) {
        words.erase(words.begin() + 1);
        EnterDataDirectory();
    }
}

bool StartVideo() {
    Video& video = R().video;
    if (video == Video::NotTried) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // pixels stay sharp when scaled
        // A 320x240 picture and a menu bar need no GPU, and a GL driver that is
        // itself a software rasteriser (a virtual X server) costs many times
        // more; SDL_RENDER_DRIVER in the environment still chooses another.
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);  // X11's shared memory
        // A desktop's display only, the ones the environment names (SDL would
        // otherwise take over a text console's screen); SDL_VIDEODRIVER in
        // the environment still rules.
        const bool x11 = std::getenv("DISPLAY"), wayland = std::getenv("WAYLAND_DISPLAY");
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland",
                                SDL_HINT_DEFAULT);
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if (!(chosen && chosen[0]) && !x11 && !wayland) {
            std::fprintf(stderr, "orbek: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
            video = Video::Unavailable;
        } else if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0) {
            video = Video::Up;
        } else {
            std::fprintf(stderr, "orbek: no display to open the window on (%s)\n", SDL_GetError());
            video = Video::Unavailable;
        }
    }
    return video == Video::Up;
}

}  // namespace sdl

HResult StartServices() { return sdl::StartVideo() ? S_OK : E_FAIL; }

void StopServices() {
    sdl::StopJoysticks();
    if (R().video == Video::Up)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    R().video = Video::NotTried;
}

const std::vector<const char*>& CommandLineWords() { return R().words; }

namespace sdl {

void NoPlatform() {
    std::fprintf(stderr, "the SDL platform was used with no Platform alive\n");
    std::abort();
}

Platform::Platform() {
    if (platformAlive) {
        std::fprintf(stderr, "a second SDL Platform while one is alive\n");
        std::abort();
    }
    platformAlive = true;
    records.emplace();
    StartKeyMap();
    StartPictureScaling();
    StartCommandKeys();
    StartDialogs();
    StartJoystickRecords();
    StartScreenHooks();
    StartMenuPictures();
    StartWindows();
}

Platform::~Platform() {
    EndWindows();
    EndWaveOut();
    StopServices();
    EndMenuPictures();
    EndScreenHooks();
    EndJoystickRecords();
    EndDialogs();
    EndCommandKeys();
    EndPictureScaling();
    EndKeyMap();
    records.reset();
    platformAlive = false;
}

}  // namespace sdl

}  // namespace platform

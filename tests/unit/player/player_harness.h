// The desktop program's start on the headless platform: WinMain with the
// player started on an in-memory settings store, the real emulator run on a
// test cartridge, and a call at the start of every presented frame (frame 1
// first) with the virtual clock at (frame - 1) * 1000 / 60 ms. The run works
// in a fresh directory, which is also $XDG_DATA_HOME.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "frontend/app_entry.h"
#include "frontend/front_end.h"
#include "platform/headless/headless.h"
#include "player/game_commands.h"
#include "player/player.h"
#include "support/program.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace player_harness {

// The folders the settings, states and screenshots go to; cases set them.
inline constexpr std::array<const char*, 4> FolderVariables{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                            "XDG_PICTURES_DIR"};

// The harness's records of one case: the settings store, the windows and
// the full screen as counted, the frame calls.
struct Records {
    player::Settings store;
    int storeChanges = 0;
    int settingsOpened = 0, keyboardOpened = 0, fullScreenToggles = 0;
    std::function<void(uint32_t)> onFrame;
    uint32_t frame = 0;
};

// What each case of the player's program makes: the platform, the front end
// and the player as the program has them at start-up, the harness's records,
// and the folder variables, put back as they were when the case ends.
class Case {
public:
    Case() {
        for (size_t i = 0; i < FolderVariables.size(); ++i)
            if (const char* value = std::getenv(FolderVariables[i]))
                folders_[i] = value;
        live = &records_;
    }
    ~Case() {
        live = nullptr;
        for (size_t i = 0; i < FolderVariables.size(); ++i) {
            if (folders_[i])
                setenv(FolderVariables[i], folders_[i]->c_str(), 1);
            else
                unsetenv(FolderVariables[i]);
        }
    }
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    inline static Records* live = nullptr;

private:
    orbek_test::Program program_;
    player::Player player_;
    Records records_;
    std::array<std::optional<std::string>, FolderVariables.size()> folders_;
};

// The records of the case in progress; a case without a Case fails here.
inline Records& H() {
    if (!Case::live) {
        ADD_FAILURE() << "the case made no player_harness::Case";
        std::abort();
    }
    return *Case::live;
}

inline const player::Settings& StoredSettings() { return H().store; }
inline void ChangeStoredSettings(const player::Settings& settings) {
    H().store = settings;
    ++H().storeChanges;
}

inline void OpenSettings() { ++H().settingsOpened; }
inline void OpenKeyboard() { ++H().keyboardOpened; }
inline void ToggleFullScreen() { ++H().fullScreenToggles; }

// The services of the desktop program, the settings kept in the store; the
// windows and the full screen only counted.
inline player::PlayerServices AllServices() {
    return {StoredSettings, ChangeStoredSettings, OpenSettings, OpenKeyboard, ToggleFullScreen, nullptr};
}
inline player::PlayerServices SettingsOnly() {
    return {StoredSettings, ChangeStoredSettings, nullptr, nullptr, nullptr, nullptr};
}

inline void FrameDriver() {
    ++H().frame;
    platform::headless::SetClock((H().frame - 1) * 1000 / 60);
    if (H().onFrame)
        H().onFrame(H().frame);
}

// A run of the program with these words after the program's path; onFrame
// ends it (CloseWindow) or frameLimit does.
class PlayerRun {
public:
    PlayerRun() : cwd_(dir_.path()) { setenv("XDG_DATA_HOME", dir_.path().c_str(), 1); }
    const std::filesystem::path& directory() const { return dir_.path(); }

    void Run(const std::vector<std::string>& words, std::function<void(uint32_t)> each, uint32_t frameLimit = 600,
             const player::PlayerServices& services = AllServices()) {
        std::vector<std::string> commandLine{"orbek"};
        commandLine.insert(commandLine.end(), words.begin(), words.end());
        platform::headless::SetCommandLine(commandLine);
        H().frame = 0;
        H().onFrame = [each = std::move(each), frameLimit](uint32_t n) {
            each(n);
            if (n == frameLimit)
                platform::headless::CloseWindow();
        };
        fe().framePresenterHook = FrameDriver;
        fe().runOutcome = {};
        player::StartPlayer(services);
        WinMain(platform::SW_SHOWDEFAULT);
    }

private:
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_;
};

// The console of the run in progress, for the frame calls.
inline Console& Running() { return *fe().runningConsole; }

inline std::string Rom(const std::string& name) { return orbek_test::RomPath(name).string(); }

}  // namespace player_harness

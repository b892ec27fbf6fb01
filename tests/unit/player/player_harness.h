// The desktop program's start on the headless platform: WinMain with the
// player started on an in-memory settings store, the real emulator run on a
// test cartridge, and a call at the start of every presented frame (frame 1
// first) with the virtual clock at (frame - 1) * 1000 / 60 ms. The run works
// in a fresh directory, which is also $XDG_DATA_HOME.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "frontend/app_entry.h"
#include "frontend/emulator_run.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "player/game_commands.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace player_harness {

inline player::Settings store;
inline int storeChanges;
inline const player::Settings& StoredSettings() { return store; }
inline void ChangeStoredSettings(const player::Settings& settings) {
    store = settings;
    ++storeChanges;
}

inline int settingsOpened, keyboardOpened, fullScreenToggles;
inline void OpenSettings() { ++settingsOpened; }
inline void OpenKeyboard() { ++keyboardOpened; }
inline void ToggleFullScreen() { ++fullScreenToggles; }

// The services of the desktop program, the settings kept in `store`; the
// windows and the full screen only counted.
inline player::PlayerServices AllServices() {
    return {StoredSettings, ChangeStoredSettings, OpenSettings, OpenKeyboard, ToggleFullScreen, nullptr};
}
inline player::PlayerServices SettingsOnly() {
    return {StoredSettings, ChangeStoredSettings, nullptr, nullptr, nullptr, nullptr};
}

inline std::function<void(uint32_t)> onFrame;
inline uint32_t frame;

// The records above as the program starts, before each case.
inline void ResetHarness() {
    store = {};
    storeChanges = 0;
    settingsOpened = keyboardOpened = fullScreenToggles = 0;
    onFrame = nullptr;
    frame = 0;
}
inline void FrameDriver() {
    ++frame;
    platform::headless::SetClock((frame - 1) * 1000 / 60);
    if (onFrame)
        onFrame(frame);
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
        frame = 0;
        onFrame = [each = std::move(each), frameLimit](uint32_t n) {
            each(n);
            if (n == frameLimit)
                platform::headless::CloseWindow();
        };
        framePresenterHook = FrameDriver;
        runOutcome = {};
        player::StartPlayer(services);
        WinMain(platform::SW_SHOWDEFAULT);
    }

private:
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_;
};

// The console of the run in progress, for the frame calls.
inline Console& Running() { return *runningConsole; }

inline std::string Rom(const std::string& name) { return orbek_test::RomPath(name).string(); }

}  // namespace player_harness

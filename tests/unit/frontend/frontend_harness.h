// Runs the real WinMain on the headless platform with the emulator run
// replaced by a recorder: the test's body runs where the emulation would,
// with the window, its menu, the display service and a running console in
// place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/app_entry.h"
#include "platform/headless/headless.h"
#include "support/running_console.h"

namespace frontend_harness {

inline std::vector<std::string> recordedVector;
inline int emulatorRuns;
inline std::function<void()> duringRun;

inline int RecordingEntry(int argc, const char* const* argv) {
    ++emulatorRuns;
    platform::headless::Journalize("RunEmulator");
    recordedVector.assign(argv, argv + argc);
    const orbek_test::RunningConsole running;
    if (duringRun)
        duringRun();
    return 0;
}

// The console of the recorded run, for the body.
inline Console& Running() { return *runningConsole; }

// WinMain with these command-line words (the program path first); the
// recorder keeps this run only.
inline int RunWinMain(const std::vector<std::string>& words, std::function<void()> body = {}) {
    emulatorRuns = 0;
    recordedVector.clear();
    platform::headless::SetCommandLine(words);
    emulatorEntry = RecordingEntry;
    duringRun = std::move(body);
    return WinMain(platform::SW_SHOWDEFAULT);
}

// The body runs inside the emulator run of a normal start with a cartridge.
inline void InsideRun(std::function<void()> body) { RunWinMain({"orbek", "game.pce"}, std::move(body)); }

}  // namespace frontend_harness

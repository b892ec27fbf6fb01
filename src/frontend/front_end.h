// The front end as one value: the presentation record and the window bitmap,
// the sound stream, the menu's flags, the display modes, the font, the
// frame-rate measurement, the run's options, console and outcome, and the
// hooks a program sets. A program makes one before WinMain; making it is the
// program-start state, and its end closes the sound stream, releases the
// presentation objects and the display and closes the debug log. There is one
// window and one sound device per process, so one front end lives at a time
// and the front end's functions reach it through fe().
//
//   FrontEnd   the records
//   fe         the live front end; without one the program stops and says so
#pragma once

#include <optional>
#include <string>

#include "frontend/app_entry.h"
#include "frontend/audio_stream.h"
#include "frontend/display_modes.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"

struct FrontEnd {
    PresentState presentState{};
    DibSection dib;
    AudioStream audioStream{};
    FrontEndFlags frontEndFlags{};
    DisplayModeTable displayModes{};
    FontGlyphs fontGlyphs{};
    FrameRateState frameRate{};
    EmulatorOptions options{};
    char chosenPath[ChosenPathSize]{};  // the open-file dialog's cartridge, for the whole run
    RunOutcome runOutcome{};

    Console* runningConsole = nullptr;  // the console running, for the presenter, the menus and the sound stream
    bool stopRequested = false;         // each console starts without one
    bool padAsleepTold = false;         // once a console

    // Set by the programs before WinMain, nextConsole as their run starts.
    EmulatorEntry emulatorEntry = RunEmulator;
    FrameHold frameHold = nullptr;
    FramePresenterHook framePresenterHook = nullptr;
    const MenuExtension* menuExtension = nullptr;
    CartridgeOpener cartridgeOpener = nullptr;
    PadAsleepHook padAsleepHook = nullptr;
    NextConsole nextConsole = nullptr;
    FrameSoundHook frameSoundHook = nullptr;

    // File > Open of the Windows program: the chosen cartridge, and the
    // options of the console it replaced, while that one can come back.
    std::string openedPath;
    bool openWanted = false;
    std::optional<EmulatorOptions> openedFrom;

    FrontEnd();
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
};

namespace front_end_detail {
inline FrontEnd* live = nullptr;
[[noreturn]] void NoFrontEnd();
}  // namespace front_end_detail

inline FrontEnd& fe() {
    if (!front_end_detail::live) [[unlikely]]
        front_end_detail::NoFrontEnd();
    return *front_end_detail::live;
}

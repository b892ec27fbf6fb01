// The single entry into the emulator: options, start-up, run, report, shut-down.
// The run makes one Console, feeds it the files and each frame's input, runs
// it a frame at a time and presents every finished frame; the files it keeps
// are written here, around the console.
//
//   EmulatorOptions, options   cartridge path, start mode, region bits, pad scanning, rules
//   ParseOptions               fills the options
//   RunEmulator                the whole run; always returns 0
//   runningConsole             the console of the run in progress (null between runs),
//                              for the presenter, the menu commands and the sound stream
//   RequestStop, stopRequested ends the run at the end of the line being run
//   FrameHold, frameHold       asked after each presented frame: while it answers
//                              true, the run presents again instead of running on
//   FrameInputNow              the pad record and stop request of the described front end:
//                              the keyboard and the first joystick, H wakes the pad
//   padAsleepHook              told once a run when a pad key is pressed before H woke the pad
//   RunOutcome, runOutcome     what became of the cartridge, the run and the saved games
#pragma once

#include <cstdint>
#include <string>

inline constexpr int CartridgePathSize = 255;  // 254 characters and the terminator

struct EmulatorOptions {
    char cartridgePath[CartridgePathSize];
    // A path argument too long for cartridgePath: the run goes on as for a
    // file that cannot be opened (truncating could open another file).
    bool cartridgePathRejected;
    uint8_t startMode;  // 0 run, 1 debug start (loaded and reset, not run)
    uint8_t region;     // 0x40 US, 0x00 Japan; ORed into joypad reads
    bool analog;        // "-analog" (the start setting) / "-noanalog": the pad is scanned
    bool hardwareMode;  // "-hw": the real chips' rules (core/machine_rules.h)
};
inline EmulatorOptions options;

struct Console;
struct FrameInput;
inline Console* runningConsole = nullptr;
inline bool stopRequested = false;  // each run starts without one
void RequestStop();
using FrameHold = bool (*)();
inline FrameHold frameHold = nullptr;
FrameInput FrameInputNow();
inline void (*padAsleepHook)() = nullptr;

void ParseOptions(int argc, const char* const* argv);
int RunEmulator(int argc, const char* const* argv);

// Filled by RunEmulator, for a program that reports them in its exit status
// or to its user.
struct RunOutcome {
    bool finished;  // RunEmulator has returned
    bool cartridgeLoaded;
    std::string loadError;  // why it did not load, as printed after "error: <path>: "
    uint32_t cartridgeCrc32;
    bool hardwareMode;  // the run was under the chip's rules
    // The emulated program stopped on an illegal opcode or an I/O or device
    // error; Escape, the window's close and the program's own trap are no error.
    bool stoppedOnError;
    bool illegalOpcode;
    uint16_t stopPc;
    std::string errorText;  // the device's message, "" for none
    bool backupRamSaved;
};
inline RunOutcome runOutcome;

// The single entry into the emulator: options, start-up, run, report, shut-down.
//
//   EmulatorOptions, options   cartridge path, start mode, region bits, rules
//   ParseOptions               fills the options (and the joypad's mode word and region)
//   RunEmulator                the whole run; always returns 0
//   RunOutcome, runOutcome     what became of the cartridge and the saved games
#pragma once

#include <cstdint>

inline constexpr int CartridgePathSize = 255;  // 254 characters and the terminator

struct EmulatorOptions {
    char cartridgePath[CartridgePathSize];
    // A path argument too long for cartridgePath: the run goes on as for a
    // file that cannot be opened (truncating could open another file).
    bool cartridgePathRejected;
    uint8_t startMode;  // 0 run, 1 debug start (loaded and reset, not run)
    uint8_t region;     // 0x40 US, 0x00 Japan; ORed into joypad reads
    bool hardwareMode;  // "-hw": the real chips' rules (core/machine_rules.h)
};
inline EmulatorOptions options;

void ParseOptions(int argc, const char* const* argv);
int RunEmulator(int argc, const char* const* argv);

// Filled by RunEmulator, for a program that reports them in its exit status.
struct RunOutcome {
    bool finished;  // RunEmulator has returned
    bool cartridgeLoaded;
    bool backupRamSaved;
};
inline RunOutcome runOutcome;

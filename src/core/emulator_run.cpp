/*
 * Carries one emulator session from the command line to the final writes. Parsed settings land in
 * the global options, which then choose the cartridge, the rules and whether the machine runs at
 * all. The stop reason comes back through machine.RunFlags and errorText, and runOutcome tells the
 * caller how it went. A cartridge that fails to load skips only the run: saving and the video dump
 * still follow.
 */
#include "core/emulator_run.h"

#include <cstdio>
#include <cstring>

#include "core/backup_ram.h"
#include "core/cartridge.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_rules.h"
#include "core/memory_map.h"
#include "core/scheduler.h"
#include "input/joypad.h"
#include "sound/psg.h"
#include "video/vdc.h"

namespace {

// ASCII-only, so the result does not depend on the locale.
bool EqualsIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        // Both characters are equal here, so a terminator in one ends both; "-us" against "-usa"
        // has already failed on '\0' and 'a'.
        if (ca == '\0')
            return true;
    }
}

void SetCartridgePath(const char* path) {
    const size_t length = std::strlen(path);
    // The terminator needs a place too, so 254 characters fit and 255 are refused. cartridgePath
    // then keeps its earlier content.
    if (length >= CartridgePathSize) {
        std::printf("cartridge path too long (%zu characters, at most %i): %s\n", length,
                    CartridgePathSize - 1, path);
        options.cartridgePathRejected = true;
        return;
    }
    std::memcpy(options.cartridgePath, path, length + 1);
    // A later path that fits lifts an earlier rejection, so the last path argument decides.
    options.cartridgePathRejected = false;
}

}  // namespace

void ParseOptions(int argc, const char* const* argv) {
    // Defaults go in first; the arguments then apply left to right, so "-us -jp" ends as 0x00.
    options.region = 0x40;
    SetCartridgePath("cart.pce");
    options.startMode = 1;
    options.hardwareMode = false;
    pad.JoypadMode = 2;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-')
            SetCartridgePath(arg);
        else if (EqualsIgnoringCase(arg, "-us"))
            options.region = 0x40;
        else if (EqualsIgnoringCase(arg, "-jp"))
            options.region = 0x00;
        else if (EqualsIgnoringCase(arg, "-run"))
            options.startMode = 0;
        else if (EqualsIgnoringCase(arg, "-debug"))
            options.startMode = 1;
        else if (EqualsIgnoringCase(arg, "-noanalog"))
            pad.JoypadMode &= ~2;
        else if (EqualsIgnoringCase(arg, "-analog"))
            pad.JoypadMode |= 2;
        else if (EqualsIgnoringCase(arg, "-hw"))
            options.hardwareMode = true;
        else
            std::printf("unknown option: %s\n", arg);
    }
    pad.region = options.region;
}

int RunEmulator(int argc, const char* const* argv) {
    ParseOptions(argc, argv);
    InitMemoryMap();
    LoadBackupRam();
    video_reset();
    psg_reset();

    // The rejection is tested first because cartridgePath still holds an earlier path, such as the
    // default, which would otherwise load in its place.
    const bool loaded = !options.cartridgePathRejected && LoadCartridge(options.cartridgePath);
    if (options.cartridgePathRejected)
        std::printf("error loading file !\n");
    if (loaded) {
        // The reset vector is read from the cartridge, so this has to follow the load.
        ResetCpu();
        SelectMachineRules(options.hardwareMode);
        if (options.startMode == 0) {
            RunMachine();
            if (machine.RunFlags & RunFlagIllegal) {
                std::printf("Illegal opcode at %4.4X\n", machine.PC);
                // Only the described rules stop on an opcode: the chip runs every one.
                std::fflush(stdout);
                std::fprintf(stderr, "the real console runs this instruction: such programs run with -hw\n");
            }
            if (machine.RunFlags & RunFlagStop) {
                std::printf("%s at %4.4X\n", errorText, machine.PC);
                // Every I/O error names an access the chip's decoder answers.
                if (errorText[0] != '\0' && !options.hardwareMode) {
                    // Flushing first keeps the two lines in order when both streams share a
                    // terminal.
                    std::fflush(stdout);
                    std::fprintf(stderr, "the real console answers this access: such programs run with -hw\n");
                }
            }
        }
        FreeCartridge();
    }
    std::fflush(stdout);

    // The saved games first: a dump must not take the room they need.
    runOutcome.backupRamSaved = SaveMemoryDumps();
    video_dump();
    runOutcome.cartridgeLoaded = loaded;
    runOutcome.finished = true;
    return 0;
}

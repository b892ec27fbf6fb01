#include "frontend/emulator_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "frontend/audio_stream.h"
#include "frontend/debug_log.h"
#include "frontend/front_end.h"
#include "frontend/memory_dumps.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/platform.h"
#include "platform/safe_file.h"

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
        if (ca == '\0')
            return true;
    }
}

}  // namespace

void SetCartridgePath(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= CartridgePathSize) {
        std::printf("cartridge path too long (%zu characters, at most %i): %s\n", length,
                    CartridgePathSize - 1, path);
        fe().options.cartridgePathRejected = true;
        return;
    }
    std::memcpy(fe().options.cartridgePath, path, length + 1);
    fe().options.cartridgePathRejected = false;
}

void ParseOptions(int argc, const char* const* argv) {
    fe().options.region = 0x40;
    SetCartridgePath("cart.pce");
    fe().options.startMode = 1;
    fe().options.hardwareMode = false;
    fe().options.analog = true;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-')
            SetCartridgePath(arg);
        else if (EqualsIgnoringCase(arg, "-us"))
            fe().options.region = 0x40;
        else if (EqualsIgnoringCase(arg, "-jp"))
            fe().options.region = 0x00;
        else if (EqualsIgnoringCase(arg, "-run"))
            fe().options.startMode = 0;
        else if (EqualsIgnoringCase(arg, "-debug"))
            fe().options.startMode = 1;
        else if (EqualsIgnoringCase(arg, "-noanalog"))
            fe().options.analog = false;
        else if (EqualsIgnoringCase(arg, "-analog"))
            fe().options.analog = true;
        else if (EqualsIgnoringCase(arg, "-hw"))
            fe().options.hardwareMode = true;
        else
            std::printf("unknown option: %s\n", arg);
    }
}

namespace {

// From the open file: ftell's long has 32 bits on Windows, too few for a
// file of 2 GB or more.
uint64_t FileSize(FILE* f) {
#ifdef _WIN32
    struct _stat64 status;
    return _fstat64(_fileno(f), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
#else
    struct stat status;
    return fstat(fileno(f), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
#endif
}

struct FileCloser {
    FILE* f;
    ~FileCloser() { std::fclose(f); }
};

// What the chip's loader recognised in the image, one line each; an image
// taken as it is, without a header, prints nothing.
void PrintRecognised(const CartridgeImage& card, const ImageLayout& layout) {
    const int kilobytes = card.pageCount * 8;
    if (layout.start != 0)
        std::printf("HuCard image: a 512-byte copier header, skipped\n");
    if (card.bitsReversed)
        std::printf("HuCard image: a US card dumped with its data bits reversed, turned back\n");
    switch (card.layout) {
    case CardLayout::ThreeMegabit:
        std::printf("HuCard image: a 3-megabit card (384 KB): its 256 KB and 128 KB parts mirrored as the console "
                    "sees them\n");
        break;
    case CardLayout::Switched:
        std::printf("HuCard image: %i KB, larger than 2 MB: banks $40-$7F switched by writes to $1FF0-$1FF3\n",
                    kilobytes);
        break;
    case CardLayout::AsFound: break;  // in bank order, as under the described rules
    }
}

// The image file, read whole when the console can take it; progress and
// errors on standard output, the reason also in the run's outcome.
bool LoadCartridgeFile(Console& con, const char* path) {
    std::printf("opening %s...\n", path);

    // Regular files only: a directory opens for reading on some systems, a
    // FIFO would block.
    int error = 0;
    FILE* f = OpenRegularFile(path, "rb", &error);
    if (!f) {
        std::printf("error loading file !\n");
        std::printf("error: %s: %s\n", path, FileErrorText(error));
        fe().runOutcome.loadError = FileErrorText(error);
        return false;
    }
    FileCloser closer{f};
    const uint64_t size = FileSize(f);
    const int first = std::fgetc(f);
    const ImageLayout layout = LayoutOf(size, first == EOF ? 0 : static_cast<uint8_t>(first));
    if (layout.pageCount == 0) {
        std::printf("error: %s holds no 8 KB page\n", path);
        fe().runOutcome.loadError = "it holds no 8 KB page";
        return false;
    }
    const int32_t limit = PageLimit(con.options.rules, layout.pageCount);
    if (layout.pageCount > static_cast<uint64_t>(limit)) {
        std::printf("error: %s has %llu pages, more than the %i that fit\n", path,
                    static_cast<unsigned long long>(layout.pageCount), limit);
        fe().runOutcome.loadError = "it has " + std::to_string(layout.pageCount) + " pages, more than the " +
                               std::to_string(limit) + " that fit";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::printf("reading %i pages ...\n", static_cast<int>(layout.pageCount));
    bytes.resize(std::fseek(f, 0, SEEK_SET) == 0 ? std::fread(bytes.data(), 1, bytes.size(), f) : 0);
    // A file that shrank while it was read still gives its pages, as zeros.
    bytes.resize(static_cast<size_t>(size));
    if (LoadCartridge(con, bytes) == CartridgeProblem::NoMemory) {
        std::printf("error allocating memory !\n");
        fe().runOutcome.loadError = "not enough memory";
        return false;
    }
    if (con.options.rules == Rules::Chip)
        PrintRecognised(con.cartridge, layout);
    return true;
}

void DebugLogLine(void*, const char* line) { DebugLog("%s", line); }

}  // namespace

void RequestStop() { fe().stopRequested = true; }

FrameInput FrameInputNow() {
    struct Binding {
        uint8_t key;
        uint8_t joystick;  // platform joystick bits: 1 button 1, 2 button 2; directions below
        uint8_t pad;
    };
    enum : uint8_t { JoyUp = 0x04, JoyDown = 0x08, JoyLeft = 0x10, JoyRight = 0x20 };
    // Keyboard: arrows; Shift = I, Control = II, Space = Select, Return = Run.
    // Joystick: positions beyond 0x4000 / 0xC000; button 2 = I, button 1 = II.
    static constexpr Binding Bindings[8] = {
        {VK_SHIFT, 0x02, PadI},    {VK_CONTROL, 0x01, PadII}, {VK_SPACE, 0, PadSelect}, {VK_RETURN, 0, PadRun},
        {VK_UP, JoyUp, PadUp}, {VK_RIGHT, JoyRight, PadRight}, {VK_DOWN, JoyDown, PadDown}, {VK_LEFT, JoyLeft, PadLeft},
    };
    uint8_t joystick = 0;
    platform::JoystickPosition p;
    if (fe().frontEndFlags.joystick_enabled && platform::ReadJoystick(p) >= 0) {
        joystick = static_cast<uint8_t>(p.buttons & 3);
        if (p.y < 0x4000)
            joystick |= JoyUp;
        if (p.y > 0xC000)
            joystick |= JoyDown;
        if (p.x < 0x4000)
            joystick |= JoyLeft;
        if (p.x > 0xC000)
            joystick |= JoyRight;
    }
    FrameInput input{};
    for (const Binding& b : Bindings)
        if (platform::KeyHeld(b.key) || (joystick & b.joystick))
            input.pad |= b.pad;
    input.wake = platform::KeyHeld(VK_H);
    input.stop = fe().stopRequested || platform::KeyHeld(VK_ESCAPE);
    // Under the chip's rules the pad is always live; without scanning H cannot help.
    if (input.pad != 0 && !fe().padAsleepTold && fe().padAsleepHook && fe().runningConsole && !fe().options.hardwareMode &&
        fe().options.analog && !(fe().runningConsole->pad.JoypadMode & PadLive)) {
        fe().padAsleepTold = true;
        fe().padAsleepHook();
    }
    return input;
}

namespace {

// One console of the run, made from the options: loaded and reset, run a
// frame at a time until it stops, and its files written.
void RunConsole() {
    const auto con = std::make_unique<Console>(ConsoleOptions{
        fe().options.hardwareMode ? Rules::Chip : Rules::Described, fe().options.region, fe().options.analog});
    con->log = {DebugLogLine, nullptr};
    fe().stopRequested = false;
    fe().padAsleepTold = false;
    fe().runOutcome = {};
    fe().runOutcome.hardwareMode = fe().options.hardwareMode;
    LoadBackupRam(*con);

    const bool loaded = !fe().options.cartridgePathRejected && LoadCartridgeFile(*con, fe().options.cartridgePath);
    if (fe().options.cartridgePathRejected) {
        std::printf("error loading file !\n");
        fe().runOutcome.loadError = "the path is longer than " + std::to_string(CartridgePathSize - 1) + " characters";
    }
    if (loaded) {
        fe().runOutcome.cartridgeCrc32 = con->cartridge.crc32;
        ResetConsole(*con);
        if (fe().options.startMode == 0) {
            fe().runningConsole = con.get();
            SetChipSound(fe().presentState.window, fe().options.hardwareMode);
            SetSoundSource(&con->psg);
            for (;;) {
                SetInput(*con, FrameInputNow());
                con->renderEnabled = fe().presentState.render_enabled != 0;
                RunFrame(*con);
                if (!con->frameHandedOver)
                    break;
                if (fe().options.hardwareMode) {
                    PushFrameSound(LastSound(*con).samples);
                    chip_psg_set_rate_adjust(con->chipPsg, SoundRateAdjust());
                }
                PresentFrame();
                while (fe().frameHold && fe().frameHold())
                    PresentFrame();
            }
            SetSoundSource(nullptr);
            fe().runningConsole = nullptr;
            const MachineState& machine = con->machine;
            fe().runOutcome.illegalOpcode = (machine.RunFlags & RunFlagIllegal) != 0;
            fe().runOutcome.errorText = (machine.RunFlags & RunFlagStop) ? con->errorText : "";
            fe().runOutcome.stoppedOnError = fe().runOutcome.illegalOpcode || !fe().runOutcome.errorText.empty();
            fe().runOutcome.stopPc = machine.PC;
            if (machine.RunFlags & RunFlagIllegal) {
                std::printf("Illegal opcode at %4.4X\n", machine.PC);
                // Only the described rules stop on an opcode: the chip runs every one.
                std::fflush(stdout);
                std::fprintf(stderr, "the real console runs this instruction: such programs run with -hw\n");
            }
            if (machine.RunFlags & RunFlagStop) {
                std::printf("%s at %4.4X\n", con->errorText, machine.PC);
                // Every I/O error names an access the chip's decoder answers.
                if (con->errorText[0] != '\0' && !fe().options.hardwareMode) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "the real console answers this access: such programs run with -hw\n");
                }
            }
        }
        FreeCartridge(*con);
    }
    std::fflush(stdout);

    // The saved games first: a dump must not take the room they need.
    fe().runOutcome.backupRamSaved = SaveMemoryDumps(*con);
    video_dump(*con);
    fe().runOutcome.cartridgeLoaded = loaded;
    fe().runOutcome.finished = true;
}

}  // namespace

int RunConsoles() {
    do
        RunConsole();
    while (fe().nextConsole && fe().nextConsole());
    return 0;
}

int RunEmulator(int argc, const char* const* argv) {
    ParseOptions(argc, argv);
    return RunConsoles();
}

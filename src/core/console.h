// The emulated console as one value: every record of the machine, and the
// rules it follows. The host creates one (creating it is its reset), hands it
// a cartridge image, pushes each frame's input, runs it a frame at a time and
// takes back the picture, the stop reason and the bytes it wants to keep. The
// console never pumps a window, sleeps, reads a key or opens a file, so as
// many as wanted can live in one process.
//
//     auto console = std::make_unique<Console>(ConsoleOptions{.rules = Rules::Chip});
//     if (LoadCartridge(*console, imageBytes) != CartridgeProblem::None) { ... }
//     ResetConsole(*console);
//     while (!Stopped(*console)) {
//         SetInput(*console, {.pad = PadRun});
//         RunFrame(*console);
//         show(LastFrame(*console));
//     }
//
//   Console               the records, grouped as the chips group them
//   ConsoleOptions        rules, region and pad scanning, chosen at the start
//   FrameInput, Pad*      the buttons held during a frame, and the stop request
//   LogSink               where the console's diagnostics go (the host's debug log)
//   CodeWindow            the interpreter's code window and V while a line runs
//   RuleSet               the handlers one set of rules uses, chosen at the start
//
// console.cpp:
//   ResetConsole          the CPU reset under the console's rules: the start of a
//                         run, and the console's reset button
//   RunFrame              runs until the next finished frame or a stop
//   Stopped, StopMessage  whether a stop bit is set; what the run prints for it
//   LastFrame             the finished frame: width, lines, palette-index pixels
//   PictureRow            a line of the picture, to draw into
//   LastSound             the finished frame's sound under the chip's rules
//   SetInput              the input record for the frames that follow
//   BackupRam, SystemRam  the battery-backed page and the work RAM, to read or fill
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/cartridge.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "input/joypad.h"
#include "sound/chip_psg.h"
#include "sound/psg.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

struct Console;

// One set of rules: the I/O decoder and the scanline loop it runs with. The
// interpreter, the renderer and the devices of each set are named apart
// (ExecuteLine / ExecuteLineHardware, ...) and reached from these two.
struct RuleSet {
    Rules rules;
    uint8_t (*readIo)(Console& con, uint16_t address);
    void (*writeIo)(Console& con, uint16_t address, uint8_t value);
    void (*runScanlines)(Console& con);  // until a frame is finished or the run stops
};
extern const RuleSet DescribedRules;
extern const RuleSet ChipRules;

struct ConsoleOptions {
    Rules rules = Rules::Described;
    uint8_t region = 0x40;  // 0x40 US, 0x00 Japan: ORed into every pad read
    bool analog = true;     // the pad is scanned at all ("-noanalog" turns it off)
    // A loop that only waits is charged whole iterations at once (cpu.h);
    // tests and benchmarks turn it off to run every iteration.
    bool skipIdleLoops = true;
};

// The pad's buttons, 1 = held.
enum : uint8_t {
    PadI = 0x01,
    PadII = 0x02,
    PadSelect = 0x04,
    PadRun = 0x08,
    PadUp = 0x10,
    PadRight = 0x20,
    PadDown = 0x40,
    PadLeft = 0x80,
};

struct FrameInput {
    uint8_t pad = 0;  // Pad* bits
    // Under the described rules the pad is dead until woken: a pad write
    // while this is set makes it live for the rest of the run.
    bool wake = false;
    bool stop = false;  // the run stops at the end of the line
};

// One finished line of text, without interpretation; null: dropped.
struct LogSink {
    void (*write)(void* context, const char* line) = nullptr;
    void* context = nullptr;
};

// Where a pass left an idle loop being charged at once (period: its
// iterations' cycles, 0 for none; pc and the registers packed), so the next
// pass can go on charging it; RunFrame forgets it, so nothing the host
// changes between frames is overlooked. start is where the last pass began;
// skipped counts the iterations charged without running them.
struct LoopMark {
    int32_t period = 0;
    uint16_t pc = 0;
    uint16_t start = 0;
    uint64_t registers = 0;
    uint64_t skipped = 0;
};

// Where the interpreter reads the running code from: the window of host
// memory that holds it, and what turns a pointer into it back into PC; and
// V, which few instructions read (cpu_core.h). Stale between lines.
struct CodeWindow {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t origin = 0;
    uint8_t overflow = 0;  // V, as bit 7
};

struct Console {
    explicit Console(const ConsoleOptions& options = {});
    ~Console();
    Console(const Console&) = delete;  // the bank tables point into the console itself
    Console& operator=(const Console&) = delete;

    // CPU: registers, line budget, RunFlags, MPRs, interrupt controller, timer bytes.
    MachineState machine = MachineAtProgramStart;
    // Under the chip's rules: each cycle costs 1 << cpuClockShift clocks (CSL/CSH).
    int cpuClockShift = 0;
    int cpuClockShiftNext = 0;
    uint8_t tmaLatch = 0;  // what TMA with no bit set reads
    ZeroPage zeroPage{};   // the page MPR1 selects, for zero page and stack
    int32_t timerClocksLeft = 0;  // 7.16 MHz clocks until the timer's next step
    int32_t lineClocksLeft = 0;   // clocks a low-speed line leaves over for the next
    int32_t timerMark = 0;        // the budget up to which the timer has counted
    LoopMark loopMark{};          // never saved: each pass begins without one
    CodeWindow codeWindow{};      // the interpreter's, while a line runs

    // Memory: RAM, backup RAM, the page that unmapped banks show, the bank tables.
    alignas(64) uint8_t ramBlock[RamPages * PageSize] = {};
    alignas(64) uint8_t bramPage[PageSize] = {};
    alignas(64) uint8_t scratchPage[PageSize] = {};
    BankTables bankTables{};
    CartridgeImage cartridge{};

    // I/O page: the rules in force, the last hardware error, the open bus.
    const RuleSet* rules = &DescribedRules;
    char errorText[ErrorTextSize] = {};
    IoOpenBus ioOpenBus{};

    // Video: VDC (and its chip-rule frame), VCE, pattern cache, sprites, picture.
    VdcState vdc{};
    VdcHardware vdcHw{};
    HwPictureShape hwShape{};  // worked out at each frame start, never saved
    VceState vce{};
    PatternCache patternCache{};
    SpriteTable spriteTable{};
    SpriteLines spriteLines{};
    HwSpriteLines hwSprites{};
    alignas(8) uint8_t backgroundNumbers[FrameLineBytes + 8] = {};
    FrameBuffer frameBuffer{};
    // Whether lines are drawn into frameBuffer during this frame (a host that
    // skips frames clears it for those it will not show).
    bool renderEnabled = true;
    // RunFrame returned with a finished frame: the line's work goes on at the next call.
    bool frameHandedOver = false;

    // Sound and input. The described rules' PSG records (the audio stream's
    // worker mixes them), and the chip's PSG, which plays each frame's sound
    // from the clocks run since the last frame's end (soundClocks) into
    // `sound`. The chip's PSG is reset (and its resampler made) under the
    // chip's rules only.
    PsgState psg{};
    ChipPsg chipPsg{};
    uint32_t soundClocks = 0;
    uint32_t soundFrames = 0;  // sample frames in `sound`
    int16_t sound[2 * ChipPsgMaxFrameSamples] = {};
    PadState pad{};
    FrameInput input{};

    ConsoleOptions options;
    LogSink log{};
};

void ResetConsole(Console& con);
void RunFrame(Console& con);
bool Stopped(const Console& con);
// The lines the emulator run prints for the stop ("Illegal opcode at %4.4X\n",
// "%s at %4.4X\n"); empty while running.
std::string StopMessage(const Console& con);

struct FramePicture {
    int width;   // pixels shown per line
    int lines;
    int pitch;   // bytes from one line to the next
    const uint8_t* pixels;  // GGGRRRBB bytes, the first shown pixel of line 0
};
FramePicture LastFrame(const Console& con);
// Column 0 of a line of the frame buffer as the rules lay it out, for
// drawing into the picture (on-screen text) and putting it back.
uint8_t* PictureRow(Console& con, int line);

// Interleaved left, right 16-bit samples at `rate`, what the last finished
// frame played (the resampler's look-ahead comes out a frame late); empty
// (rate 0) under the described rules, whose sound is the audio stream's.
struct FrameSound {
    std::span<const int16_t> samples;
    uint32_t rate;
};
FrameSound LastSound(const Console& con);

void SetInput(Console& con, const FrameInput& input);
std::span<uint8_t> BackupRam(Console& con);
std::span<uint8_t> SystemRam(Console& con);

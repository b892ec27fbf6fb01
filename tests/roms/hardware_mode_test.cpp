// The cartridges that tell the chip's rules (-hw) from the described ones,
// each run both ways through orbek-headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/machine_state.h"
#include "support/fresh_console.h"
#include "support/test_support.h"
#include "video/frame_buffer.h"
#include "video/sprites.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

const std::string HwHint = "the real console answers this access: such programs run with -hw\n";
const std::string OpcodeHint = "the real console runs this instruction: such programs run with -hw\n";

struct RamByte {
    int offset;
    int low, high;  // the byte lies in [low, high]
};

struct ModeCase {
    const char* cartridge;
    bool hardware;
    std::vector<std::string> words;  // besides the path, -run and -hw
    std::string keys;                // orbek-headless key script
    std::string stop;                // the line after the loader's, if the run stops on an error
    std::vector<RamByte> ram;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
    return out << c.cartridge << (c.hardware ? " -hw" : "") << " keys '" << c.keys << "'";
}

class HardwareMode : public testing::TestWithParam<ModeCase> {};

// The cartridges end in pce.inc's STOP: the trap ends a run under the
// described rules; the chip runs it as a no-op and loops at StopLoop until
// the window closes after this many frames (every cartridge is done in less
// than half of them), which reports the PC it stopped at.
constexpr const char* ChipFrames = "60";
constexpr uint16_t StopLoop = 0xFFF4;  // pce.inc's
const std::string ChipStop = " at FFF4\n";

TEST_P(HardwareMode, CartridgeSeesItsRules) {
    const ModeCase& c = GetParam();
    const std::string rom = RomPath(c.cartridge).string();
    std::vector<std::string> args;
    if (!c.keys.empty())
        args.insert(args.end(), {"--keys", c.keys});
    if (c.hardware)
        args.insert(args.end(), {"--frames", ChipFrames});
    args.insert(args.end(), {rom, "-run"});
    args.insert(args.end(), c.words.begin(), c.words.end());
    if (c.hardware)
        args.push_back("-hw");

    TempDir dir;
    const orbek_test::RunResult result = RunHeadless(dir.path(), args);
    // A stop on an error under the described rules says so in the status.
    EXPECT_EQ(result.exitStatus, !c.hardware && !c.stop.empty() ? 5 : 0);
    EXPECT_EQ(result.output, "opening " + rom + "...\nreading 1 pages ...\n" + (c.hardware ? ChipStop : c.stop));
    const bool opcodeStop = c.stop.starts_with("Illegal opcode");
    EXPECT_EQ(result.errors, c.stop.empty() ? "" : opcodeStop ? OpcodeHint : HwHint);
    const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
    ASSERT_EQ(ram.size(), 8192u);
    for (const RamByte& b : c.ram) {
        EXPECT_GE(ram[b.offset], b.low) << "at " << b.offset;
        EXPECT_LE(ram[b.offset], b.high) << "at " << b.offset;
    }
}

constexpr RamByte Is(int offset, int value) { return {offset, value, value}; }

INSTANTIATE_TEST_SUITE_P(
    Table, HardwareMode,
    testing::Values(
        // Registers through their copies across each device's block.
        ModeCase{"hw_io_mirrors", false, {}, "", "IOW-error at 0200 at E103\n", {Is(0x00, 0), Is(0x07, 0)}},
        ModeCase{"hw_io_mirrors", true, {}, "", "",
                 {Is(0x00, 0x34), Is(0x01, 0x12), Is(0x02, 0xAB), Is(0x03, 0x01), Is(0x04, 0x23),
                  Is(0x05, 0x07), Is(0x06, 0x4F), Is(0x07, 0xA5)}},
        // Unused ports and empty blocks read the last byte on the bus.
        ModeCase{"hw_open_bus", false, {}, "", "Video-write-error at 0001 at E103\n", {Is(0x06, 0)}},
        ModeCase{"hw_open_bus", true, {}, "", "",
                 {Is(0x00, 0x5A), Is(0x01, 0xC3), Is(0x02, 0x96), Is(0x03, 0x3C), Is(0x04, 0x69),
                  Is(0x05, 0x69), Is(0x06, 0xA5)}},
        // Ten frames of the counting timer: 72 underflows, each acknowledged;
        // 24 steps into it, the counter reads 7.
        ModeCase{"hw_timer", false, {}, "", "", {Is(0x00, 0), Is(0x01, 11), Is(0x02, 0x7F)}},
        ModeCase{"hw_timer", true, {}, "", "", {Is(0x00, 72), Is(0x01, 11), Is(0x02, 7)}},
        // A masked request kept and taken later; the timer before IRQ1.
        ModeCase{"hw_interrupt_controller", false, {}, "", "",
                 {Is(0x00, 0), Is(0x01, 0), Is(0x02, 0), Is(0x03, 2), Is(0x10, 'V'), Is(0x11, 'T')}},
        ModeCase{"hw_interrupt_controller", true, {}, "", "",
                 {Is(0x00, 2), Is(0x01, 2), Is(0x02, 1), Is(0x03, 3), Is(0x10, 'V'), Is(0x11, 'T'),
                  Is(0x12, 'V')}},
        // A handler that leaves the VDC status unread: entered again at once
        // on the chip, at the next blank under the described rules.
        ModeCase{"hw_irq1_held", false, {}, "", "", {Is(0x00, 1), Is(0x01, 1), Is(0x02, 1)}},
        ModeCase{"hw_irq1_held", true, {}, "", "", {Is(0x00, 1), Is(0x01, 0), Is(0x02, 0)}},
        // Up and Run held: the pad is live from the start only under the
        // chip's rules; H makes it live only under the described ones.
        ModeCase{"hw_joypad", false, {}, "1:UP+,1:RETURN+", "", {Is(0x00, 0x4F), Is(0x01, 0x4F)}},
        ModeCase{"hw_joypad", true, {}, "1:UP+,1:RETURN+", "", {Is(0x00, 0x4E), Is(0x01, 0x47)}},
        ModeCase{"hw_joypad", false, {"-noanalog"}, "1:H+,1:UP+,1:RETURN+", "",
                 {Is(0x00, 0x4E), Is(0x01, 0x47)}},
        ModeCase{"hw_joypad", true, {"-noanalog"}, "1:H+,1:UP+,1:RETURN+", "",
                 {Is(0x00, 0x4F), Is(0x01, 0x4F)}},
        ModeCase{"hw_joypad", true, {"-jp"}, "1:H+,1:UP+", "", {Is(0x00, 0x0E), Is(0x01, 0x0F)}},
        // Zero page and stack through MPR1; zero-page sums and pointers wrap.
        ModeCase{"hw_cpu_zero_page", false, {}, "", "",
                 {Is(0x40, 0x5A), Is(0x41, 0x5A), Is(0x42, 0xD2), Is(0x08, 0), Is(0x108, 0x77)}},
        ModeCase{"hw_cpu_zero_page", true, {}, "", "",
                 {Is(0x40, 0), Is(0x41, 0), Is(0x42, 0xC1), Is(0x08, 0x77), Is(0x108, 0)}},
        // SET before ORA abs, AND abs,X and LDA.
        ModeCase{"hw_cpu_t_mode", false, {}, "", "Illegal opcode at E00D\n",
                 {Is(0x20, 0x0F), Is(0x21, 0), Is(0x22, 0), Is(0x23, 0)}},
        ModeCase{"hw_cpu_t_mode", true, {}, "", "",
                 {Is(0x20, 0xFF), Is(0x21, 0x3C), Is(0x22, 0x33), Is(0x23, 0x44)}},
        // PHP, PLP, decimal ADC/SBC, TSB/TRB, TMA of two MPRs.
        ModeCase{"hw_cpu_flags", false, {}, "", "",
                 {Is(0x00, 0x84), Is(0x01, 0x30), Is(0x02, 0x00), Is(0x03, 0x81), Is(0x04, 0x99),
                  Is(0x05, 0x02), Is(0x06, 0xC0), Is(0x07, 0x40), Is(0x08, 0x00)}},
        ModeCase{"hw_cpu_flags", true, {}, "", "",
                 {Is(0x00, 0x94), Is(0x01, 0x10), Is(0x02, 0x00), Is(0x03, 0x03), Is(0x04, 0x99),
                  Is(0x05, 0x80), Is(0x06, 0x40), Is(0x07, 0xC0), Is(0x08, 0xF8)}},
        // BRK's stacked address, relative to BRK; both return two bytes on.
        ModeCase{"hw_cpu_brk", false, {}, "", "", {Is(0x00, 0x94), Is(0x01, 1), Is(0x02, 0x5A)}},
        ModeCase{"hw_cpu_brk", true, {}, "", "", {Is(0x00, 0x94), Is(0x01, 2), Is(0x02, 0x5A)}},
        ModeCase{"hw_cpu_undefined", false, {}, "", "Illegal opcode at E007\n", {Is(0x00, 0)}},
        ModeCase{"hw_cpu_undefined", true, {}, "", "", {Is(0x00, 0x5A)}},
        // TIA and TAI from odd addresses, and a length of 0.
        ModeCase{"hw_cpu_block_moves", false, {}, "", "",
                 {Is(0x40, 0x44), Is(0x41, 0x33), Is(0x42, 0), Is(0x50, 0x22), Is(0x51, 0x11),
                  Is(0x52, 0x22), Is(0x53, 0x11), Is(0x60, 0), Is(0x61, 0)}},
        ModeCase{"hw_cpu_block_moves", true, {}, "", "",
                 {Is(0x40, 0), Is(0x41, 0x33), Is(0x42, 0x44), Is(0x50, 0x22), Is(0x51, 0x33),
                  Is(0x52, 0x22), Is(0x53, 0x33), Is(0x60, 0xB1), Is(0x61, 0xB2)}},
        // The INCs done between CLI and the handler: none on the chip, most
        // of a line's worth under the described rules.
        ModeCase{"hw_cpu_cli", false, {}, "", "", {{0x00, 20, 50}}},
        ModeCase{"hw_cpu_cli", true, {}, "", "", {Is(0x00, 0)}},
        // The INCs between the timer's start and its request's entry.
        ModeCase{"hw_cpu_timer_request", false, {}, "", "", {Is(0x00, 0), Is(0x01, 250)}},
        ModeCase{"hw_cpu_timer_request", true, {}, "", "", {Is(0x00, 171), Is(0x01, 171)}},
        // The high bytes of a frame's loop passes at the low and the high
        // speed: on the chip 262 x 455 clocks hold some 8,500 passes of 14
        // cycles at one clock each (0x21xx), a quarter of that at four
        // (0x08xx); one speed under the described rules.
        ModeCase{"hw_cpu_speed", false, {}, "", "", {Is(0x01, 0x17), Is(0x03, 0x17)}},
        ModeCase{"hw_cpu_speed", true, {}, "", "", {Is(0x01, 0x08), Is(0x03, 0x21)}},
        // The frame: the blank right after a 100-line window, so the compare
        // at the next line comes with it, and a read clears the status; the
        // raster counter through the blank; 262 and 263 lines; the VDC's
        // request taken back by reading the status.
        ModeCase{"hw_video_frame", false, {}, "", "",
                 {Is(0x00, 0x04), Is(0x01, 0x04), Is(0x02, 0), Is(0x03, 0), Is(0x04, 0), Is(0x05, 2), Is(0x06, 2)}},
        ModeCase{"hw_video_frame", true, {}, "", "",
                 {Is(0x00, 0x24), Is(0x01, 0x00), Is(0x02, 4), Is(0x03, 0), Is(0x04, 4), Is(0x05, 2), Is(0x06, 0)}},
        // VRAM reads: the increment and the read buffer.
        ModeCase{"hw_video_read", false, {}, "", "",
                 {Is(0x00, 0x34), Is(0x01, 0x12), Is(0x02, 0xBC), Is(0x03, 0x9A), Is(0x04, 0x22), Is(0x05, 0x22)}},
        ModeCase{"hw_video_read", true, {}, "", "",
                 {Is(0x00, 0x34), Is(0x01, 0x12), Is(0x02, 0x78), Is(0x03, 0x56), Is(0x04, 0x11), Is(0x05, 0x11)}},
        // The read buffer and the VRAM copy reached through ST0, ST1 and ST2.
        ModeCase{"hw_video_st_ports", false, {}, "", "",
                 {Is(0x00, 0x22), Is(0x01, 0x22), Is(0x02, 0), Is(0x03, 0)}},
        ModeCase{"hw_video_st_ports", true, {}, "", "",
                 {Is(0x00, 0x34), Is(0x01, 0x12), Is(0x02, 0x22), Is(0x03, 0x22)}},
        // DMA: copies up and down, the end of each with its status bit and
        // interrupt; the sprite table once after a write, then every frame.
        ModeCase{"hw_video_dma", false, {}, "", "",
                 {Is(0x00, 0), Is(0x07, 0), Is(0x08, 0), Is(0x0F, 0), Is(0x10, 0x20), Is(0x11, 0x20), Is(0x12, 0),
                  Is(0x18, 0x20), Is(0x19, 0x20), Is(0x1A, 0x20), Is(0x1C, 0x20), Is(0x1D, 0x20)}},
        ModeCase{"hw_video_dma", true, {}, "", "",
                 {Is(0x00, 0x11), Is(0x01, 0x11), Is(0x02, 0x22), Is(0x03, 0x22), Is(0x04, 0x33), Is(0x05, 0x33),
                  Is(0x06, 0x44), Is(0x07, 0x44), Is(0x08, 0x11), Is(0x09, 0x11), Is(0x0A, 0x22), Is(0x0B, 0x22),
                  Is(0x0C, 0x33), Is(0x0D, 0x33), Is(0x0E, 0x44), Is(0x0F, 0x44), Is(0x10, 0x10), Is(0x11, 0x20),
                  Is(0x12, 0x20), Is(0x18, 0x28), Is(0x19, 0x20), Is(0x1A, 0x20), Is(0x1C, 0x28), Is(0x1D, 0x28)}}));

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(HardwareModeLog, NamesEachUnansweredAddressOnceAndStopsListing) {
    TempDir dir;
    const orbek_test::RunResult result =
        RunHeadless(dir.path(), {"--frames", ChipFrames, RomPath("hw_open_bus").string(), "-run", "-hw"});
    EXPECT_EQ(result.exitStatus, 0);  // the window closed, not the watchdog
    const std::vector<uint8_t> bytes = ReadFile(dir / "debug.txt");
    const std::vector<std::string> lines = Lines(std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> first{
        "I/O write at 0001: nothing answers (ignored)", "I/O write at 0406: nothing answers (ignored)",
        "I/O read at 0400: nothing answers (open bus)", "I/O read at 0805: nothing answers (open bus)",
        "I/O write at 1C00: nothing answers (ignored)", "I/O read at 1FFF: nothing answers (open bus)",
        "I/O write at 1401: nothing answers (ignored)", "I/O read at 1400: nothing answers (open bus)",
        "I/O read at 1800: nothing answers (open bus)", "I/O read at 1D00: nothing answers (open bus)"};
    ASSERT_EQ(lines.size(), 33u);  // 32 addresses, then the end of the list
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), first);
    EXPECT_EQ(lines[31], "I/O read at 1D16: nothing answers (open bus)");
    EXPECT_EQ(lines[32], "further unanswered I/O addresses are not listed");
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
}

TEST(HardwareModeLog, DescribedRulesLogNothingAboutTheIoPage) {
    TempDir dir;
    RunHeadless(dir.path(), {RomPath("hw_open_bus").string(), "-run"});
    if (std::filesystem::exists(dir / "debug.txt")) {
        const std::vector<uint8_t> bytes = ReadFile(dir / "debug.txt");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("I/O"), std::string::npos);
    }
}

// hw_video_picture.s, drawn in a console of the case's own: its 320 picture
// columns of a line as each set of rules gives them.
constexpr uint8_t Backdrop = 0x03, OwnColour0 = 0x1C, Colour1 = 0xE0, SpriteWhite = 0xFF;
constexpr uint8_t Overscan = 0x1F;  // entry 0x100, shown outside the chip's window

std::vector<uint8_t> PictureLine(int line, bool hardware) {
    // The chip: display line = picture line, sprites at Y - 64, 16 a line,
    // the window 200 lines, the overscan colour below. Described: sprites at
    // Y - 65, no limit.
    const int shift = hardware ? 0 : 1;
    std::vector<uint8_t> out(MaxDisplayWidth);
    if (hardware && line >= 200) {
        std::fill(out.begin(), out.end(), Overscan);
        return out;
    }
    for (int c = 0; c < MaxDisplayWidth; ++c)
        out[c] = (c & 7) < 4 ? Colour1 : (hardware ? Backdrop : OwnColour0);
    auto sprite = [&](int top, int column, bool behind, int width = 16) {
        if (line < top - shift || line >= top - shift + 16)
            return;
        for (int c = column; c < column + width; ++c)
            if (!(hardware && behind && (c & 7) < 4))
                out[c] = SpriteWhite;
    };
    sprite(8, 0, false);
    sprite(8, 8, false);
    sprite(8, 64, true);
    for (int k = 0; k < (hardware ? 16 : 17); ++k)
        sprite(100, 16 * k, false);
    sprite(150, 128, true);
    sprite(170, 200, false, 32);
    return out;
}

struct PictureCase {
    bool hardware;
    bool shuffles;  // the SSSE3 sprite drawing where the CPU has it
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << (c.hardware ? "-hw" : "described") << (c.shuffles ? ", shuffles" : ", words");
}

class HardwarePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(HardwarePicture, BackdropPriorityLimitAndWindow) {
    const bool hardware = GetParam().hardware;
    if (GetParam().shuffles && !SpriteShufflesAvailable())
        GTEST_SKIP() << "no SSSE3 here";
    spriteShuffles = GetParam().shuffles;
    orbek_test::FreshConsole fresh(ConsoleOptions{.rules = hardware ? Rules::Chip : Rules::Described});
    Console& con = fresh.con;
    ASSERT_EQ(LoadCartridge(con, ReadFile(RomPath("hw_video_picture"))), CartridgeProblem::None);
    ResetConsole(con);
    // Every frame drawn. Under the chip's rules the run is stopped some
    // frames after the cartridge reached its STOP loop; the picture is then
    // the last finished frame.
    const auto presented = std::make_unique<FrameBuffer>();
    for (int frame = 0; frame < 30 && !Stopped(con); ++frame) {
        con.renderEnabled = true;
        RunFrame(con);
        *presented = con.frameBuffer;
    }
    SetInput(con, {.pad = 0, .wake = false, .stop = true});
    RunFrame(con);
    if (hardware) {
        ASSERT_EQ(con.machine.RunFlags, RunFlagStop);
        ASSERT_EQ(con.machine.PC, StopLoop);
    } else {
        ASSERT_EQ(con.machine.RunFlags, RunFlagTrap);
    }
    // Status bits seen: the blank, and on the chip the overflow and the collision.
    EXPECT_EQ(con.ramBlock[0], hardware ? 0x23 : 0x20);
    const FrameBuffer& picture = hardware ? *presented : con.frameBuffer;
    for (int l = 0; l < FrameLines; ++l) {
        // The chip's lines are laid out longer, in the same buffer.
        const uint8_t* row = (hardware ? picture.hw.lines[l] : picture.lines[l]) + FramePictureLeft;
        EXPECT_EQ(std::vector<uint8_t>(row, row + MaxDisplayWidth), PictureLine(l, hardware)) << "line " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(BothRules, HardwarePicture,
                         testing::Values(PictureCase{false, true}, PictureCase{true, true}, PictureCase{true, false}));

}  // namespace

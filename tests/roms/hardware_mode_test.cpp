// The cartridges that tell the chip's rules (-hw) from the described ones,
// each run both ways through orbek-headless.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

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

TEST_P(HardwareMode, CartridgeSeesItsRules) {
    const ModeCase& c = GetParam();
    const std::string rom = RomPath(c.cartridge).string();
    std::vector<std::string> args;
    if (!c.keys.empty())
        args.insert(args.end(), {"--keys", c.keys});
    args.insert(args.end(), {rom, "-run"});
    args.insert(args.end(), c.words.begin(), c.words.end());
    if (c.hardware)
        args.push_back("-hw");

    TempDir dir;
    const orbek_test::RunResult result = RunHeadless(dir.path(), args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "opening " + rom + "...\nreading 1 pages ...\n" + c.stop);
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
        // Ten frames of the counting timer: 66 underflows, each acknowledged.
        ModeCase{"hw_timer", false, {}, "", "", {Is(0x00, 0), Is(0x01, 11), Is(0x02, 0x7F)}},
        ModeCase{"hw_timer", true, {}, "", "", {Is(0x00, 66), Is(0x01, 11), {0x02, 6, 9}}},
        // A masked request kept and taken later; the timer before IRQ1.
        ModeCase{"hw_interrupt_controller", false, {}, "", "",
                 {Is(0x00, 0), Is(0x01, 0), Is(0x02, 0), Is(0x03, 2), Is(0x10, 'V'), Is(0x11, 'T')}},
        ModeCase{"hw_interrupt_controller", true, {}, "", "",
                 {Is(0x00, 2), Is(0x01, 2), Is(0x02, 1), Is(0x03, 3), Is(0x10, 'V'), Is(0x11, 'T'),
                  Is(0x12, 'V')}},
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
        // speed: a quarter on the chip (whether the frame has 241 or 262
        // lines), one speed under the described rules.
        ModeCase{"hw_cpu_speed", false, {}, "", "", {Is(0x01, 0x17), Is(0x03, 0x17)}},
        ModeCase{"hw_cpu_speed", true, {}, "", "", {{0x01, 0x07, 0x08}, {0x03, 0x1E, 0x21}}}));

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(HardwareModeLog, NamesEachUnansweredAddressOnceAndStopsListing) {
    TempDir dir;
    RunHeadless(dir.path(), {RomPath("hw_open_bus").string(), "-run", "-hw"});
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

}  // namespace

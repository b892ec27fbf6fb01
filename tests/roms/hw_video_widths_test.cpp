// The chip's picture (-hw) at the width its registers make: hw_video_widths
// with its settings block patched per case, run a few frames on a console of
// its own, and checked pixel by pixel at the picture's own width: the window
// where the chip places it, the overscan colour around it and on the lines
// above and below it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/save_state.h"
#include "support/fresh_console.h"
#include "support/test_support.h"

namespace {

using orbek_test::FreshConsole;

constexpr uint8_t Overscan = 0x1F, Colour1 = 0xE0, Colour2 = 0x1C;
constexpr int SettingsOffset = 3;  // after the jmp at $E000
constexpr int WindowTop = 10, WindowBottom = 210;  // picture lines of the window

struct WidthCase {
    const char* name;
    uint8_t dotClock;
    uint16_t hsr, hdr;
    int width;       // of the picture
    int windowLeft;  // picture column of the window's column 0
    int windowWidth;
};

const WidthCase Cases[] = {
    {"256 at 5.37 MHz", 0, 0x0202, 0x041F, 256, 0, 256},
    {"336 at 7.16 MHz", 1, 0x0402, 0x0429, 336, 0, 336},
    {"512 at 10.74 MHz", 2, 0x0C02, 0x043F, 512, 0, 512},
    {"488 at 10.74 MHz (cc65's settings)", 2, 0x0C02, 0x043C, 488, 0, 488},
    {"HDS 4 moves the window 16 right", 0, 0x0402, 0x041F, 256, 16, 256},
    {"HDS 0 moves it 16 left", 0, 0x0002, 0x041F, 256, -16, 256},
    {"a 240-pixel window, overscan right", 0, 0x0202, 0x041D, 256, 0, 240},
    {"a 7.16 MHz picture is at most 448 wide", 1, 0x0402, 0x043F, 448, 0, 512},
};

std::vector<uint8_t> Cartridge(const WidthCase& c) {
    std::vector<uint8_t> image = orbek_test::ReadFile(orbek_test::RomPath("hw_video_widths"));
    image.at(SettingsOffset) = c.dotClock;
    image.at(SettingsOffset + 1) = static_cast<uint8_t>(c.hsr);
    image.at(SettingsOffset + 2) = static_cast<uint8_t>(c.hsr >> 8);
    image.at(SettingsOffset + 3) = static_cast<uint8_t>(c.hdr);
    image.at(SettingsOffset + 4) = static_cast<uint8_t>(c.hdr >> 8);
    return image;
}

FramePicture RunFrames(Console& con, const std::vector<uint8_t>& image, int frames) {
    EXPECT_EQ(LoadCartridge(con, image), CartridgeProblem::None);
    ResetConsole(con);
    con.renderEnabled = true;
    for (int f = 0; f < frames; ++f)
        RunFrame(con);
    EXPECT_FALSE(Stopped(con));
    return LastFrame(con);
}

// What column x of a window line shows: tiles alternate colour 1 and 2.
uint8_t Expected(const WidthCase& c, int x) {
    const int w = x - c.windowLeft;
    if (w < 0 || w >= c.windowWidth)
        return Overscan;
    return (w / 8) % 2 == 0 ? Colour1 : Colour2;
}

class PictureWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(PictureWidth, ShowsTheWindowWhereTheChipPlacesItAndOverscanAround) {
    const WidthCase& c = GetParam();
    FreshConsole fresh({.rules = Rules::Chip});
    const FramePicture frame = RunFrames(fresh.con, Cartridge(c), 4);
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.lines, 240);
    std::vector<uint8_t> window(static_cast<size_t>(c.width)), outside(static_cast<size_t>(c.width), Overscan);
    for (int x = 0; x < c.width; ++x)
        window[static_cast<size_t>(x)] = Expected(c, x);
    for (int l = 0; l < frame.lines; ++l) {
        const uint8_t* row = frame.pixels + static_cast<ptrdiff_t>(l) * frame.pitch;
        const bool inWindow = l >= WindowTop && l < WindowBottom;
        EXPECT_EQ(std::vector<uint8_t>(row, row + c.width), inWindow ? window : outside) << "line " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureWidth, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<WidthCase>& info) { return std::to_string(info.index); });

// The width may change from one frame to the next: the dot clock and the
// window as they are at a frame's start.
TEST(PictureWidthChange, FollowsTheRegistersAtTheNextFrame) {
    FreshConsole fresh({.rules = Rules::Chip});
    Console& con = fresh.con;
    ASSERT_EQ(RunFrames(con, Cartridge(Cases[0]), 3).width, 256);
    con.vce.control = 2;
    con.vdc.registers[10] = 0x0C02;
    con.vdc.registers[11] = 0x043F;
    RunFrame(con);
    const FramePicture frame = LastFrame(con);
    ASSERT_EQ(frame.width, 512);
    const uint8_t* row = frame.pixels + static_cast<ptrdiff_t>(WindowTop) * frame.pitch;
    EXPECT_EQ(row[0], Colour1);
    EXPECT_EQ(row[511], Colour2);
}

// A frame left undrawn (frame skipping) leaves the picture, and its width,
// as the last drawn frame made them.
TEST(PictureWidthChange, AnUndrawnFrameKeepsTheLastDrawnWidth) {
    FreshConsole fresh({.rules = Rules::Chip});
    Console& con = fresh.con;
    ASSERT_EQ(RunFrames(con, Cartridge(Cases[0]), 3).width, 256);
    con.vce.control = 2;
    con.vdc.registers[10] = 0x0C02;
    con.vdc.registers[11] = 0x043F;
    con.renderEnabled = false;
    RunFrame(con);
    EXPECT_EQ(LastFrame(con).width, 256);
    con.renderEnabled = true;
    RunFrame(con);
    EXPECT_EQ(LastFrame(con).width, 512);
}

// A save state keeps the whole picture of a 512-pixel frame.
TEST(PictureWidthState, ASaveStateKeepsTheWholeWidth) {
    FreshConsole fresh({.rules = Rules::Chip});
    Console& con = fresh.con;
    const FramePicture frame = RunFrames(con, Cartridge(Cases[2]), 4);
    ASSERT_EQ(frame.width, 512);
    const auto row = [&](int l) {
        const uint8_t* p = frame.pixels + static_cast<ptrdiff_t>(l) * frame.pitch;
        return std::vector<uint8_t>(p, p + frame.width);
    };
    const std::vector<uint8_t> before = row(100);
    std::vector<uint8_t> state;
    SaveMachineState(con, state);
    std::memset(PictureRow(con, 100), 0, 512);
    std::string error;
    ASSERT_TRUE(LoadMachineState(con, state, error)) << error;
    EXPECT_EQ(LastFrame(con).width, 512);
    EXPECT_EQ(row(100), before);
}

// A state of one set of rules, of its own size, is named as such under the other.
TEST(PictureWidthState, AStateOfTheOtherRulesNamesTheMode) {
    const std::vector<uint8_t> image = Cartridge(Cases[2]);
    FreshConsole chip({.rules = Rules::Chip}), described;
    RunFrames(chip.con, image, 2);
    RunFrames(described.con, image, 2);
    std::vector<uint8_t> chipState, describedState;
    SaveMachineState(chip.con, chipState);
    SaveMachineState(described.con, describedState);
    ASSERT_NE(chipState.size(), describedState.size());
    std::string error;
    EXPECT_FALSE(LoadMachineState(described.con, chipState, error));
    EXPECT_EQ(error, "State was saved in Hardware Mode; turn it on to load it");
    EXPECT_FALSE(LoadMachineState(chip.con, describedState, error));
    EXPECT_EQ(error, "State was saved without Hardware Mode; turn it off to load it");
}

// The described rules keep their width rule: at most 320 pixels, from register 11 alone.
TEST(PictureWidthDescribed, StaysAtMost320) {
    FreshConsole fresh;
    const FramePicture frame = RunFrames(fresh.con, Cartridge(Cases[2]), 3);
    EXPECT_EQ(frame.width, 320);
}

}  // namespace

// The video test cartridges, run twice: through orbek-headless for what a run
// leaves behind ("ram.bin", "vram.bin"), and in a console of the case's own,
// whose frame buffer is then compared line by line with the picture the
// drawing rules give for the cartridge's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/machine_state.h"
#include "support/fresh_console.h"
#include "support/test_support.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::TempDir;
using Line = std::array<uint8_t, FrameLineBytes>;

struct CartridgeRun {
    std::vector<uint8_t> headlessRam, headlessVram;
};

// Far more frames than any of the cartridges runs before its trap.
constexpr int MaxFrames = 600;

// Through orbek-headless, then in the console with every frame drawn.
CartridgeRun RunCartridge(Console& con, const std::string& name) {
    CartridgeRun run;
    const std::string rom = RomPath(name).string();
    TempDir headlessDir;
    const orbek_test::RunResult result = orbek_test::RunHeadless(headlessDir.path(), {rom, "-run"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "opening " + rom + "...\nreading 1 pages ...\n");
    run.headlessRam = ReadFile(headlessDir / "ram.bin");
    run.headlessVram = ReadFile(headlessDir / "vram.bin");

    EXPECT_EQ(LoadCartridge(con, ReadFile(rom)), CartridgeProblem::None);
    ResetConsole(con);
    for (int frame = 0; frame < MaxFrames && !Stopped(con); ++frame) {
        con.renderEnabled = true;
        RunFrame(con);
    }
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap) << "the cartridge stops itself with the trap opcode";
    return run;
}

std::vector<uint8_t> VramBytes(const Console& con) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : con.vdc.vram) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

Line Row(const Console& con, int line) {
    Line out;
    std::copy(std::begin(con.frameBuffer.lines[line]), std::end(con.frameBuffer.lines[line]), out.begin());
    return out;
}

std::vector<uint8_t> Bytes(const Line& line, int from, int count) {
    return {line.begin() + from, line.begin() + from + count};
}

// video_background.s: the scroll of each part, the BAT and tile formulas.
Line BackgroundLine(int line) {
    const bool top = line < 100;
    const int scrollX = top ? 0x01F3 : 0x0005;
    const int row = (top ? 0x00F5 + line : 0x0040 + 1 + (line - 100)) & 0xFF;  // 256 pixels high
    const int tileRow = row >> 3, fineY = row & 7;
    Line expected{};  // bytes outside the drawn tiles are never written
    const int start = 32 - (scrollX & 7);
    for (int t = 0; t < 41; ++t) {
        const int column = ((scrollX >> 3) + t) & 63;
        const int palette = column & 15;
        const int tile = (tileRow + column / 16) & 7;
        for (int i = 0; i < 8; ++i)
            expected[start + 8 * t + i] = static_cast<uint8_t>(palette << 4 | ((i + 2 * fineY + tile) & 15));
    }
    return expected;
}

TEST(VideoCartridge, BackgroundScrollsWrapsAndSplitsAtTheRasterLine) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const CartridgeRun run = RunCartridge(con, "video_background");
    EXPECT_EQ(con.ramBlock[0], 4);  // vertical blanks counted; the background went on at the first
    EXPECT_EQ(con.ramBlock[1], 3);  // one raster interrupt in each of the three frames after it
    EXPECT_EQ(run.headlessRam[0], 4);
    EXPECT_EQ(run.headlessVram, VramBytes(con));

    // Worked by hand: line 0 is row 245 (tile row 30, fine 5) from column 62,
    // fine 3; the virtual screen wraps after column 63.
    const Line line0 = Row(con, 0);
    EXPECT_EQ(Bytes(line0, 29, 24),
              (std::vector<uint8_t>{0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xE0, 0xE1, 0xE2, 0xFB, 0xFC, 0xFD, 0xFE,
                                    0xFF, 0xF0, 0xF1, 0xF2, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
    EXPECT_EQ(line0[28], 0x00);
    // Line 11 is row 256: back to tile row 0.
    EXPECT_EQ(Bytes(Row(con, 11), 29, 8), (std::vector<uint8_t>{0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA}));
    // From line 100: scroll 5 and row 0x41 (tile row 8, fine 1).
    EXPECT_EQ(Bytes(Row(con, 100), 27, 8), (std::vector<uint8_t>{0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}));

    for (int l = 0; l < FrameLines; ++l)
        EXPECT_EQ(Row(con, l), BackgroundLine(l)) << "line " << l;
}

// video_sprites.s: its table (Y, X, attributes; every pattern is $200) and
// its cell formula, drawn as pictures are: last entry first, mirrored whole.
struct SpriteEntry {
    int y, x, attr;
};
constexpr SpriteEntry SpriteTableEntries[] = {
    {65, 32, 0x0001},  {100, 100, 0x1902}, {70, 200, 0xA003}, {150, 300, 0xB904}, {73, 40, 0x1005},
    {290, 540, 0x0006}, {60, 0, 0x0087},   {120, 544, 0x0001}, {120, 0xFFF0, 0x0001},
};

Line SpritesLine(int line) {
    Line expected{};
    std::fill(expected.begin() + 32, expected.begin() + 32 + 33 * 8, 0x01);  // the plain background
    for (int e = std::size(SpriteTableEntries) - 1; e >= 0; --e) {
        const SpriteEntry& s = SpriteTableEntries[e];
        const int width = (s.attr & 0x0100) ? 32 : 16;
        const int height = (s.attr & 0x2000) ? 64 : (s.attr & 0x1000) ? 32 : 16;
        const int row = line - (s.y - 65);
        if (s.x >= 544 || row < 0 || row >= height)
            continue;
        const int sourceRow = (s.attr & 0x8000) ? height - 1 - row : row;
        for (int px = 0; px < width; ++px) {
            const int sourceColumn = (s.attr & 0x0800) ? width - 1 - px : px;
            const int cell = sourceColumn / 16 + 2 * (sourceRow / 16);
            const int colour = (sourceColumn % 16 + sourceRow % 16 + 3 * cell) & 15;
            if (colour != 0)
                expected[s.x + px] = static_cast<uint8_t>(0x80 | (s.attr & 15) << 4 | colour);
        }
    }
    return expected;
}

TEST(VideoCartridge, SpritesOfEverySizeFlipAndOverlapInTableOrder) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const CartridgeRun run = RunCartridge(con, "video_sprites");
    EXPECT_EQ(con.ramBlock[0], 4);
    EXPECT_EQ(run.headlessRam[0], 4);
    EXPECT_EQ(run.headlessVram, VramBytes(con));

    // Worked by hand. Line 0: entry 6 shows its row 5 in the left margin
    // (colour 0 at pixel 11 leaves the byte), entry 0 its row 0 at column 0.
    const Line line0 = Row(con, 0);
    EXPECT_EQ(Bytes(line0, 0, 16), (std::vector<uint8_t>{0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD,
                                                         0xFE, 0xFF, 0x00, 0xF1, 0xF2, 0xF3, 0xF4}));
    EXPECT_EQ(Bytes(line0, 32, 4), (std::vector<uint8_t>{0x01, 0x91, 0x92, 0x93}));
    // Line 8: entry 0 (row 8) over entry 4 (row 0); where both are transparent
    // the background shows.
    const Line line8 = Row(con, 8);
    EXPECT_EQ(Bytes(line8, 38, 12), (std::vector<uint8_t>{0x9E, 0x9F, 0x01, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
                                                          0x97, 0xD8, 0xD9}));

    for (int l = 0; l < FrameLines; ++l)
        EXPECT_EQ(Row(con, l), SpritesLine(l)) << "line " << l;
}

}  // namespace

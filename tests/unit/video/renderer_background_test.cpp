#include <gtest/gtest.h>

#include "renderer_fixture.h"
#include "support/fresh_console.h"

namespace {

using namespace video_test;
using orbek_test::FreshConsole;

// Tile 0x400 (VRAM 0x4000, clear of every BAT size): in every row pixel i
// has colour 7 - i. Tile 0x401: row r has only pixel r set, colour 15.
constexpr uint16_t Ramp = 0x400;
constexpr uint16_t Diagonal = 0x401;

void MakeTiles(Console& con) {
    for (uint16_t r = 0; r < 8; ++r) {
        WriteVram(con, Ramp * 16 + r, {0xCCAA});
        WriteVram(con, Ramp * 16 + 8 + r, {0x00F0});
        const uint16_t bit = 0x80 >> r;
        WriteVram(con, Diagonal * 16 + r, {static_cast<uint16_t>(bit << 8 | bit)});
        WriteVram(con, Diagonal * 16 + 8 + r, {static_cast<uint16_t>(bit << 8 | bit)});
    }
}

uint16_t Bat(uint16_t palette, uint16_t tile) { return static_cast<uint16_t>(palette << 12 | tile); }

// The eight bytes of one ramp tile of a palette with the telling colours.
void PutRamp(Line& line, int at, uint8_t palette) {
    for (int i = 0; i < 8; ++i)
        if (at + i >= 0 && at + i < FrameLineBytes)
            line[at + i] = static_cast<uint8_t>(palette << 4 | (7 - i));
}

class Background : public testing::Test {
protected:
    void SetUp() override {
        SetTellingColours(con);
        MakeTiles(con);
        SetRegister(con, VdcRegControl, VdcControlBackground);
        SetRegister(con, VdcRegScreenSize, 0x00);  // 32 x 32 tiles
        for (uint32_t l = 0; l < FrameLines; ++l)
            FillRow(con, l, 0xEE);
    }
    FreshConsole fresh;
    Console& con = fresh.con;
};

TEST_F(Background, FineScrollStartsTheFirstTileLeftOfPictureColumn0) {
    for (uint16_t c = 0; c < 32; ++c)
        WriteVram(con, c, {Bat(c & 15, Ramp)});
    SetRegister(con, VdcRegScrollX, 5);
    SetRegister(con, VdcRegDisplayWidth, 31);  // 256 pixels: 33 tiles
    con.vdc.bg_row_counter = 0;

    Line expected = Filled(0xEE);
    // Bytes 27-31 take pixels 0-4 of column 0; picture column 0 is its pixel 5.
    Put(expected, 27, {0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00});
    for (int t = 1; t < 33; ++t)
        PutRamp(expected, 27 + 8 * t, static_cast<uint8_t>(t & 15));  // tile 32 wraps to column 0
    EXPECT_EQ(DrawLine(con, 7), expected);
    EXPECT_EQ(Row(con, 6), Filled(0xEE));
    EXPECT_EQ(Row(con, 8), Filled(0xEE));
}

TEST_F(Background, ColumnWrapsAtTheScreenWidth) {
    WriteVram(con, 31, {Bat(3, Ramp), Bat(4, Ramp)});  // columns 31 and, on the next row, 0
    WriteVram(con, 0, {Bat(5, Ramp)});
    SetRegister(con, VdcRegScrollX, 0x03FF);  // column 127 -> 31, fine 7
    SetRegister(con, VdcRegDisplayWidth, 0);  // 2 tiles
    con.vdc.bg_row_counter = 0;

    Line expected = Filled(0xEE);
    PutRamp(expected, 25, 3);
    PutRamp(expected, 33, 5);
    EXPECT_EQ(DrawLine(con, 0), expected);
}

TEST_F(Background, RowCounterPicksTileRowAndFineRowAndWrapsAtTheHeight) {
    WriteVram(con, 31 * 32, {Bat(2, Diagonal), Bat(6, Ramp)});  // tile row 31, columns 0 and 1
    WriteVram(con, 0, {Bat(3, Diagonal), Bat(7, Ramp)});
    SetRegister(con, VdcRegDisplayWidth, 0);
    con.vdc.bg_row_counter = 0x00FF;  // row 31, fine row 7

    Line first = Filled(0xEE);
    Put(first, 32, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x2F});
    PutRamp(first, 40, 6);
    EXPECT_EQ(DrawLine(con, 10), first);

    con.vdc.bg_row_counter = 0x0100;  // the next line's row

    Line second = Filled(0xEE);
    Put(second, 32, {0x3F, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30});
    PutRamp(second, 40, 7);
    EXPECT_EQ(DrawLine(con, 11), second);
}

struct BatCase {
    uint16_t screenSize;  // register 9, or 0xFFFF for never written
    uint16_t row;
    uint16_t scrollX;
    uint16_t batWord;  // the entry picture column 0 comes from
    int markedTiles;   // tiles in a row of the line that come from it
};

class BatAddress : public testing::TestWithParam<BatCase> {};

TEST_P(BatAddress, FollowsTheScreenSizeRowAndColumn) {
    const BatCase& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    SetTellingColours(con);
    MakeTiles(con);
    SetRegister(con, VdcRegControl, VdcControlBackground);
    if (c.screenSize != 0xFFFF)
        SetRegister(con, VdcRegScreenSize, c.screenSize);
    FillVram(con, 0, 128 * 64, Bat(0, Ramp));
    WriteVram(con, c.batWord, {Bat(5, Ramp)});
    SetRegister(con, VdcRegScrollX, c.scrollX);
    SetRegister(con, VdcRegDisplayWidth, 3);  // 5 tiles
    con.vdc.bg_row_counter = c.row;

    Line expected = Filled(0);
    for (int t = 0; t < 5; ++t)
        PutRamp(expected, 32 + 8 * t, t < c.markedTiles ? 5 : 0);
    EXPECT_EQ(DrawLine(con, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatAddress,
    testing::Values(BatCase{0xFFFF, 0x0088, 0x0120, 0x0000, 5},  // all tiles from word 0
                    BatCase{0x00, 0x00FF, 0x0000, 0x03E0, 1},    // 32 x 32: row 31
                    BatCase{0x00, 0x0100, 0x0000, 0x0000, 1},    // wraps at 256 pixels
                    BatCase{0x40, 0x0100, 0x0000, 0x0400, 1},    // 32 x 64: row 32
                    BatCase{0x40, 0x0200, 0x0000, 0x0000, 1},    // wraps at 512 pixels
                    BatCase{0x10, 0x0008, 0x01F8, 0x007F, 1},    // 64 wide: row 1, column 63
                    BatCase{0x10, 0x0008, 0x0200, 0x0040, 1},    // column 64 wraps to 0
                    BatCase{0x20, 0x0010, 0x0408, 0x0101, 1},    // 128 wide: column 129 -> 1
                    BatCase{0x30, 0x0010, 0x0408, 0x0101, 1},    // width code 3 as code 2
                    BatCase{0x70, 0x01F8, 0x03F8, 0x1FFF, 1},    // 128 x 64: the last entry
                    BatCase{0x70, 0xFFF8, 0xFFF8, 0x1FFF, 1}));  // counters beyond the screen wrap

TEST_F(Background, TileNumbersAreTakenModulo2048) {
    WriteVram(con, 0, {Bat(1, 0x0C00), Bat(2, 0x0FFF)});  // 0xC00 -> 0x400; 0xFFF -> 0x7FF (blank)
    SetRegister(con, VdcRegDisplayWidth, 0);
    con.vdc.bg_row_counter = 0;
    Line expected = Filled(0xEE);
    PutRamp(expected, 32, 1);
    Put(expected, 40, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    EXPECT_EQ(DrawLine(con, 0), expected);
}

TEST_F(Background, WideDisplayIsClippedAtTheEndOfTheLine) {
    FillVram(con, 0, 32, Bat(1, Ramp));
    SetRegister(con, VdcRegScrollX, 3);
    SetRegister(con, VdcRegDisplayWidth, 0xFF);  // 257 tiles asked for
    con.vdc.bg_row_counter = 0;
    Line expected = Filled(0xEE);
    for (int at = 29; at < FrameLineBytes; at += 8)
        PutRamp(expected, at, 1);  // the last tile shows only its pixels 0-2
    EXPECT_EQ(DrawLine(con, 100), expected);
    EXPECT_EQ(expected[575], 0x15);
    EXPECT_EQ(Row(con, 101), Filled(0xEE));
    EXPECT_EQ(Row(con, 99), Filled(0xEE));

    SetRegister(con, VdcRegScrollX, 0);
    SetRegister(con, VdcRegDisplayWidth, 66);  // 68 tiles: exactly to byte 575
    expected = Filled(0xEE);
    for (int at = 32; at < FrameLineBytes; at += 8)
        PutRamp(expected, at, 1);
    EXPECT_EQ(DrawLine(con, 239), expected);
}

TEST_F(Background, OffClearsTheWholeLine) {
    FillVram(con, 0, 32, Bat(1, Ramp));
    SetRegister(con, VdcRegControl, 0x0000);
    EXPECT_EQ(DrawLine(con, 3), Filled(0x00));
    EXPECT_EQ(Row(con, 4), Filled(0xEE));
}

TEST_F(Background, RegistersAreReadAfreshOnEveryLine) {
    for (uint16_t c = 0; c < 32; ++c)
        WriteVram(con, c, {Bat(c & 15, Ramp)});
    FillVram(con, 32, 32, Bat(9, Ramp));  // tile row 1
    SetRegister(con, VdcRegDisplayWidth, 0);
    con.vdc.bg_row_counter = 0;
    Line expected = Filled(0xEE);
    PutRamp(expected, 32, 0);
    PutRamp(expected, 40, 1);
    EXPECT_EQ(DrawLine(con, 0), expected);

    SetRegister(con, VdcRegScrollX, 16);  // from the next line
    expected = Filled(0xEE);
    PutRamp(expected, 32, 2);
    PutRamp(expected, 40, 3);
    EXPECT_EQ(DrawLine(con, 1), expected);

    SetRegister(con, VdcRegScrollY, 0x0007);  // the next line shows row 8: tile row 1
    expected = Filled(0xEE);
    PutRamp(expected, 32, 9);
    PutRamp(expected, 40, 9);
    EXPECT_EQ(DrawLine(con, 2), expected);
}

}  // namespace

#include <gtest/gtest.h>

#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/sprites.h"

namespace {

using namespace video_test;
using orbek_test::FreshConsole;

// Sprite colours: palette q, colour c has the pixel byte 0x80 | q << 4 | c
// (for q below 8), apart from every background byte used here.
void SetSpriteColours(Console& con) {
    for (uint16_t q = 0; q < 8; ++q)
        for (uint16_t c = 0; c < 16; ++c)
            SetColour(con, static_cast<uint16_t>(256 + 16 * q + c), static_cast<uint16_t>((0x80 | q << 4 | c) << 1));
}

// A table entry in VRAM at 0x7F00, taken into the copy as at the end of a frame.
constexpr uint16_t SpriteTableAddress = 0x7F00;

void PutSprite(Console& con, int entry, uint16_t y, uint16_t x, uint16_t pattern, uint16_t attr) {
    SetRegister(con, VdcRegSpriteTable, SpriteTableAddress);
    WriteVram(con, static_cast<uint16_t>(SpriteTableAddress + 4 * entry), {y, x, pattern, attr});
    sprite_table_copy(con);
}

// The four plane words of one 16-pixel row at a row address.
void PutPlanes(Console& con, uint16_t a, uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3) {
    WriteVram(con, a, {p0});
    WriteVram(con, a | 0x10, {p1});
    WriteVram(con, a | 0x20, {p2});
    WriteVram(con, a | 0x30, {p3});
}

// Pattern 0x200 (VRAM 0x4000), 16 x 16: row r has only pixel r set, colour 1.
constexpr uint16_t DiagonalCell = 0x200;

class Sprites : public testing::Test {
protected:
    void SetUp() override {
        SetSpriteColours(con);
        for (uint16_t r = 0; r < 16; ++r)
            PutPlanes(con, static_cast<uint16_t>(DiagonalCell * 32 + r), static_cast<uint16_t>(0x8000 >> r), 0, 0, 0);
        SetRegister(con, VdcRegControl, VdcControlSprites);  // background off: lines start black
    }

    // The line with the diagonal sprite's row r at byte x, or nothing.
    static Line DiagonalRow(uint16_t x, int row) {
        Line line = Filled(0);
        if (row >= 0)
            line[x + row] = 0x81;
        return line;
    }

    FreshConsole fresh;
    Console& con = fresh.con;
};

struct YCase {
    uint16_t y;
    uint32_t line;
    int row;  // -1: not on this line
};

class SpriteY : public Sprites, public testing::WithParamInterface<YCase> {};

TEST_P(SpriteY, TopRowFallsOnLineYMinus65) {
    const YCase& c = GetParam();
    PutSprite(con, 0, c.y, 100, DiagonalCell, 0);
    EXPECT_EQ(DrawLine(con, c.line), DiagonalRow(100, c.row));
}

INSTANTIATE_TEST_SUITE_P(Table, SpriteY,
                         testing::Values(YCase{65, 0, 0}, YCase{65, 15, 15}, YCase{65, 16, -1},
                                         YCase{64, 0, 1}, YCase{64, 14, 15}, YCase{64, 15, -1},
                                         YCase{50, 0, 15}, YCase{49, 0, -1},  // above the top
                                         YCase{0, 0, -1}, YCase{0, 239, -1},
                                         YCase{304, 239, 0}, YCase{304, 238, -1},
                                         YCase{0x0441, 3, 3},   // bits above 9 are ignored
                                         YCase{0x03FF, 239, -1}));

struct XCase {
    uint16_t x;
    bool drawn;
};

class SpriteX : public Sprites, public testing::WithParamInterface<XCase> {};

TEST_P(SpriteX, IsTheByteOffsetInTheLineAndStopsAt544) {
    const XCase& c = GetParam();
    PutSprite(con, 0, 65, c.x, DiagonalCell, 0x0100);  // 32 wide: the right cell is blank
    PutSprite(con, 1, 65, c.x, DiagonalCell, 0);
    const Line drawn = DrawLine(con, 15);
    Line expected = Filled(0);
    if (c.drawn)
        expected[c.x + 15] = 0x81;
    EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SpriteX,
                         testing::Values(XCase{0, true}, XCase{32, true}, XCase{543, true}, XCase{544, false},
                                         XCase{0xFFF0, false}, XCase{0x8000, false}));

TEST_F(Sprites, Entry0IsOnTopAndTransparentPixelsShowWhatIsBelow) {
    // Entry 0: pixels 0-7 colour 2 (palette 1); entry 1: pixels 4-11 colour 3 (palette 2).
    PutPlanes(con, 0x5000, 0x0000, 0xFF00, 0x0000, 0x0000);
    PutPlanes(con, 0x5040, 0x0FF0, 0x0FF0, 0x0000, 0x0000);
    PutSprite(con, 0, 65, 40, 0x5000 / 32, 0x0001);
    PutSprite(con, 1, 65, 40, 0x5040 / 32, 0x0002);
    Line expected = Filled(0);
    Put(expected, 40, {0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xA3, 0xA3, 0xA3, 0xA3});
    EXPECT_EQ(DrawLine(con, 0), expected);

    // Swapped entries: entry 1's pixels now lie under entry 0's.
    PutSprite(con, 0, 65, 40, 0x5040 / 32, 0x0002);
    PutSprite(con, 1, 65, 40, 0x5000 / 32, 0x0001);
    Put(expected, 40, {0x92, 0x92, 0x92, 0x92, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3});
    EXPECT_EQ(DrawLine(con, 0), expected);
}

TEST_F(Sprites, AllFourPlanesMakeTheColourNumberAndThePaletteTheColour) {
    PutPlanes(con, 0x5000, 0x8421, 0x4211, 0x2101, 0x1001);
    PutSprite(con, 0, 65, 32, 0x5000 / 32, 0x0007 | 0x00F0);  // bits 4-7 are not the palette
    Line expected = Filled(0);
    // Pixels 0-3 one plane each (1, 2, 4, 8), 5-7 and 10-11 planes 0-2, 15 all four.
    Put(expected, 32, {0xF1, 0xF2, 0xF4, 0xF8, 0, 0xF1, 0xF2, 0xF4, 0, 0, 0xF1, 0xF2, 0, 0, 0, 0xFF});
    EXPECT_EQ(DrawLine(con, 0), expected);
}

struct HeightCase {
    uint16_t attr;
    uint32_t lastLine;  // of a sprite at Y = 65
};

class SpriteHeight : public Sprites, public testing::WithParamInterface<HeightCase> {};

TEST_P(SpriteHeight, HeightCodeGives16_32Or64Rows) {
    const HeightCase& c = GetParam();
    // Row 15 of every band: pixel 0 set, colour 1.
    for (uint16_t band = 0; band < 4; ++band)
        PutPlanes(con, static_cast<uint16_t>(0x5000 + band * 0x80 + 15), 0x8000, 0, 0, 0);
    PutSprite(con, 0, 65, 64, 0x5000 / 32, c.attr);
    Line expected = Filled(0);
    expected[64] = 0x81;
    EXPECT_EQ(DrawLine(con, c.lastLine), expected);
    EXPECT_EQ(DrawLine(con, c.lastLine + 1), Filled(0));
}

INSTANTIATE_TEST_SUITE_P(Table, SpriteHeight,
                         testing::Values(HeightCase{0x0000, 15}, HeightCase{0x1000, 31}, HeightCase{0x2000, 63},
                                         HeightCase{0x3000, 63}));

TEST_F(Sprites, VerticalFlipReadsRowsFromTheBottom) {
    PutSprite(con, 0, 65, 100, DiagonalCell, 0x8000);
    EXPECT_EQ(DrawLine(con, 0), DiagonalRow(100, 15));
    EXPECT_EQ(DrawLine(con, 13), DiagonalRow(100, 2));

    // 32 rows: line 0 shows row 31, the last row of the second band (+0x80).
    PutPlanes(con, 0x5000 + 0x80 + 15, 0x0001, 0, 0, 0);
    PutSprite(con, 0, 65, 100, 0x5000 / 32, 0x9000);
    Line expected = Filled(0);
    expected[115] = 0x81;
    EXPECT_EQ(DrawLine(con, 0), expected);
}

TEST_F(Sprites, Wide32x32TakesRow17FromTheSecondBandAndFlipsWhole) {
    // Pattern 0x0100: row 17 is 0x2081 (left) and 0x20C1 (right).
    PutPlanes(con, 0x2081, 0xC000, 0, 0, 0);  // left: pixels 0, 1 colour 1
    PutPlanes(con, 0x20C1, 0x0000, 0x0001, 0, 0);  // right: pixel 15 colour 2
    PutSprite(con, 0, 65, 200, 0x0100, 0x1100);
    Line expected = Filled(0);
    Put(expected, 200, {0x81, 0x81});
    expected[231] = 0x82;
    EXPECT_EQ(DrawLine(con, 17), expected);

    PutSprite(con, 0, 65, 200, 0x0100, 0x1900);  // mirrored: the right cell comes first
    expected = Filled(0);
    expected[200] = 0x82;
    Put(expected, 230, {0x81, 0x81});
    EXPECT_EQ(DrawLine(con, 17), expected);
}

TEST_F(Sprites, PatternBitsAreOredOverTheBandBits) {
    // Pattern 4 is word 0x80, which is also the band bit of rows 16-31: row 16
    // reads word 0x80 again, not 0x100.
    PutPlanes(con, 0x0080, 0x8000, 0, 0, 0);
    PutPlanes(con, 0x0100, 0x0001, 0, 0, 0);
    PutSprite(con, 0, 65, 100, 4, 0x1000);
    Line expected = Filled(0);
    expected[100] = 0x81;
    EXPECT_EQ(DrawLine(con, 16), expected);
    EXPECT_EQ(DrawLine(con, 0), expected);
}

TEST_F(Sprites, PatternAddressWrapsInVram) {
    PutPlanes(con, 0x0003, 0x0100, 0, 0, 0);  // 0x0400 x 32 = 0x8000: word 0 again
    PutSprite(con, 0, 65, 100, 0x0400, 0);
    Line expected = Filled(0);
    expected[107] = 0x81;
    EXPECT_EQ(DrawLine(con, 3), expected);
}

TEST_F(Sprites, AreDrawnOverTheBackgroundWhateverBit7) {
    SetColour(con, 0, 0x0002);  // background palette 0 colour 0: pixel byte 0x01
    SetRegister(con, VdcRegControl, VdcControlSprites | VdcControlBackground);
    SetRegister(con, VdcRegDisplayWidth, 3);
    PutSprite(con, 0, 65, 40, DiagonalCell, 0x0080);
    Line expected = Filled(0);
    std::fill(expected.begin() + 32, expected.begin() + 72, 0x01);
    expected[45] = 0x81;
    EXPECT_EQ(DrawLine(con, 5), expected);
}

TEST_F(Sprites, WithSpritesOffNothingIsDrawn) {
    SetRegister(con, VdcRegControl, 0x0000);
    PutSprite(con, 0, 65, 100, DiagonalCell, 0);
    EXPECT_EQ(DrawLine(con, 0), Filled(0));
}

struct CopyCase {
    uint16_t table;  // register 19
    int entry;
    uint16_t y, x, pattern, attr;  // VRAM words the entry's fields come from
};

class SpriteTableCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(SpriteTableCopy, ReadsFourWordsPerEntryIntoReversedArrays) {
    FreshConsole fresh;
    Console& con = fresh.con;
    for (uint32_t a = 0; a < VramWords; ++a)
        con.vdc.vram[a] = static_cast<uint16_t>(a ^ 0xA000);  // every word tells its address
    SetRegister(con, VdcRegSpriteTable, GetParam().table);
    sprite_table_copy(con);
    const CopyCase& c = GetParam();
    const int i = 63 - c.entry;
    EXPECT_EQ(con.spriteTable.sprite_y[i], c.y ^ 0xA000);
    EXPECT_EQ(con.spriteTable.sprite_x[i], c.x ^ 0xA000);
    EXPECT_EQ(con.spriteTable.sprite_pattern[i], c.pattern ^ 0xA000);
    EXPECT_EQ(con.spriteTable.sprite_attr[i], c.attr ^ 0xA000);
}

INSTANTIATE_TEST_SUITE_P(Table, SpriteTableCopy,
                         testing::Values(CopyCase{0x7F00, 0, 0x7F00, 0x7F01, 0x7F02, 0x7F03},
                                         CopyCase{0x7F00, 63, 0x7FFC, 0x7FFD, 0x7FFE, 0x7FFF},
                                         CopyCase{0x7F80, 40, 0x0020, 0x0021, 0x0022, 0x0023},  // wraps in VRAM
                                         CopyCase{0xFFF0, 4, 0x0000, 0x0001, 0x0002, 0x0003},   // 16-bit base wraps
                                         CopyCase{0x0001, 0, 0x0001, 0x0001, 0x0003, 0x0003},   // ORed, not added
                                         CopyCase{0x0002, 1, 0x0006, 0x0007, 0x0006, 0x0007}));

}  // namespace

namespace {

// The two drawing methods over a crowded frame of noise patterns: every size,
// flip, palette and overlap, and X right up to the line's end.
TEST(SpriteDrawingMethods, ShufflesAndWordsDrawTheSameBytes) {
    FreshConsole fresh;
    Console& con = fresh.con;
    if (!SpriteShufflesAvailable())
        GTEST_SKIP() << "this CPU has no SSSE3: only the word method runs here";
    uint32_t seed = 99;
    const auto random16 = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    for (uint16_t e = 256; e < 512; ++e)
        SetColour(con, e, random16());
    SetRegister(con, VdcRegWriteAddress, 0x0000);
    vdc_select(con, VdcRegData);
    for (int a = 0; a < 0x7F00; ++a) {
        const uint16_t w = (a & 0x40) ? 0 : random16();  // some cells blank
        vdc_write_low(con, static_cast<uint8_t>(w));
        vdc_write_high(con, static_cast<uint8_t>(w >> 8));
    }
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
    for (uint16_t k = 0; k < 64; ++k) {
        const uint16_t x = k < 4 ? static_cast<uint16_t>(540 + k) : static_cast<uint16_t>(random16() % 560);
        WriteVram(con, static_cast<uint16_t>(0x7F00 + 4 * k),
                  {static_cast<uint16_t>(random16() % 330), x, random16(), random16()});
    }
    SetRegister(con, VdcRegControl, VdcControlSprites);
    sprite_table_copy(con);

    static FrameBuffer shuffled;
    spriteShuffles = true;
    for (uint32_t l = 0; l < FrameLines; ++l)
        DrawLine(con, l);
    shuffled = con.frameBuffer;
    spriteShuffles = false;
    for (uint32_t l = 0; l < FrameLines; ++l) {
        DrawLine(con, l);
        EXPECT_EQ(Row(con, l), Line(std::to_array(shuffled.lines[l]))) << "line " << l;
    }
}

}  // namespace

// The font of bitmap 104, the overlay text and the frame-rate counter.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "frontend/overlay.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "support/running_console.h"
#include "video/frame_buffer.h"

namespace hl = platform::headless;

namespace {

// The glyph table as documented: code, rows top to bottom (bit 3 leftmost).
struct GlyphRow {
    // The character code. Capitals stand for their lower-case letters too, so the table ends at
    // 96.
    int code;
    // One hex digit per row. 'A' is "4AEAA": 0100, 1010, 1110, 1010, 1010. Bit 0 is clear in each
    // digit, which leaves a gap column to the next glyph.
    const char* rows;
};
constexpr GlyphRow Documented[] = {
    {32, "00000"}, {33, "44404"}, {34, "AA000"}, {35, "EEEEE"}, {36, "EEEEE"}, {37, "EEEEE"}, {38, "EEEEE"},
    {39, "44000"}, {40, "48884"}, {41, "84448"}, {42, "0A4A0"}, {43, "04E40"}, {44, "00048"}, {45, "00C00"},
    {46, "00004"}, {47, "264C8"}, {48, "4AAA4"}, {49, "4C44E"}, {50, "E2E8E"}, {51, "C242C"}, {52, "8AE22"},
    {53, "E8E2E"}, {54, "68EAE"}, {55, "E2444"}, {56, "EAEAE"}, {57, "EAE2E"}, {58, "04040"}, {59, "04048"},
    {60, "24842"}, {61, "0E0E0"}, {62, "84248"}, {63, "C2404"}, {64, "4AE86"}, {65, "4AEAA"}, {66, "CACAC"},
    {67, "4A8A4"}, {68, "CAAAC"}, {69, "E8C8E"}, {70, "E8C88"}, {71, "68AA6"}, {72, "AAEAA"}, {73, "E444E"},
    {74, "222A4"}, {75, "AACAA"}, {76, "8888E"}, {77, "AEEAA"}, {78, "AEEEA"}, {79, "4AAA4"}, {80, "CAC88"},
    {81, "4AAE6"}, {82, "CACAA"}, {83, "6842C"}, {84, "E4444"}, {85, "AAAA4"}, {86, "AAA44"}, {87, "AAEEA"},
    {88, "AA4AA"}, {89, "AA444"}, {90, "E248E"}, {91, "C888C"}, {92, "8C462"}, {93, "C444C"}, {94, "4A000"},
    {95, "0000E"}, {96, "84000"},
};

// Maps a to z onto the capitals: 'p' is 112, minus 32 gives 80, "CAC88". A code without a row
// comes back blank.
std::string RowsOf(int code) {
    if (code >= 97 && code <= 122)
        code -= 32;
    for (const GlyphRow& g : Documented)
        if (g.code == code)
            return g.rows;
    return "00000";
}

// The four screen bytes of a documented glyph row.
uint32_t Word(char hex) {
    // A set bit becomes 0xE1, a clear one 0x81: 'A' is 1010 and gives E1 81 E1 81. A blank row is
    // therefore four times 0x81, not zero.
    const int bits = hex <= '9' ? hex - '0' : hex - 'A' + 10;
    uint8_t bytes[4];
    for (int c = 0; c < 4; ++c)
        bytes[c] = (bits & (8 >> c)) ? 0xE1 : 0x81;
    uint32_t word;
    // Copying the bytes keeps them in screen order whatever the byte order of the machine.
    std::memcpy(&word, bytes, 4);
    return word;
}

// Compares with the font table itself, so BuildFont must have run first. Column and line count
// from the picture's corner and must lie inside the buffer, as nothing is clipped here.
bool GlyphAt(const Console& con, int column, int line, int code) {
    for (int r = 0; r < GlyphRows; ++r) {
        uint32_t word;
        std::memcpy(&word, &con.frameBuffer.lines[line + r][FramePictureLeft + column], 4);
        if (word != fontGlyphs.rows[code][r])
            return false;
    }
    return true;
}

// Reads the text back from the picture: the first matching printable code per cell.
std::string TextAt(const Console& con, int column, int line, int cells) {
    std::string text;
    for (int i = 0; i < cells; ++i) {
        char found = '?';
        // The lowest matching code wins where glyphs are alike: 'O' and '0' are both "4AAA4", so
        // an 'O' reads back as '0'. Lower-case letters read back as capitals. A cell that matches
        // nothing stays '?'.
        for (int code = 32; code <= 96; ++code) {
            if (GlyphAt(con, column + 4 * i, line, code)) {
                found = static_cast<char>(code);
                break;
            }
        }
        text += found;
    }
    return text;
}

void ClearBuffer(Console& con, uint8_t value) {
    // By reference, so sizeof covers the whole line, borders included.
    for (auto& line : con.frameBuffer.lines)
        std::memset(line, value, sizeof line);
}

}  // namespace

TEST(Font, GlyphWordsOfBitmap104MatchTheTable) {
    BuildFont();
    for (int code = 0; code < GlyphCount; ++code) {
        // Codes outside 32 to 122 must be blank glyphs, made of 0x81 pixels like any other
        // background.
        const std::string rows = (code >= 32 && code <= 122) ? RowsOf(code) : "00000";
        for (int r = 0; r < GlyphRows; ++r)
            ASSERT_EQ(fontGlyphs.rows[code][r], Word(rows[static_cast<size_t>(r)])) << "code " << code << " row " << r;
    }
}

TEST(Font, Bitmap104IsA592By5BitmapOfTwoColours) {
    platform::BitmapImage image;
    ASSERT_EQ(platform::LoadBitmapResource(FontResource, image), platform::S_OK);
    EXPECT_EQ(image.width, 592);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.bitsPerPixel, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 592; ++x) {
            // Rows are bytesPerRow apart, which need not equal the width.
            const uint8_t p = image.memory[static_cast<size_t>(y * image.bytesPerRow + x)];
            ASSERT_TRUE(p == 0x81 || p == 0xE1) << x << "," << y;
            // Every fourth column is the gap: glyphs are three pixels wide in cells of four.
            if (x % 4 == 3) {
                ASSERT_EQ(p, 0x81) << "gap column " << x;
            }
        }
}

TEST(Font, WithoutTheBitmapTheTableStaysZero) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    hl::FailBitmapResources(true);
    BuildFont();
    for (const auto& glyph : fontGlyphs.rows)
        for (uint32_t word : glyph)
            ASSERT_EQ(word, 0u);
    // Filled with a value other than 0, so the 0 found below was put there by the drawing.
    ClearBuffer(con, 0x55);
    DrawOverlayText(0, 0, "8");
    EXPECT_EQ(con.frameBuffer.lines[0][FramePictureLeft], 0);  // black on black
}

struct RateCase {
    // Frames per second times ten: 599 is 59.9.
    int32_t tenths;
    const char* text;  // as the glyphs read back: lower case shares the capitals
};

TEST(FrameRateText, ReadsBackFromThePicture) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    // The whole part has at least two digits, so 50 reads 05.0. For -1, C++ division truncates
    // towards zero: -1 / 10 is 0 and -1 % 10 is -1, which matches "00.-1".
    const RateCase cases[] = {{599, "59.9 FPS"}, {50, "05.0 FPS"}, {1234, "123.4 FPS"}, {0, "00.0 FPS"},
                              {-1, "00.-1 FPS"}};
    BuildFont();
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.tenths);
        // Needed for each case: "123.4 FPS" has nine cells, and its last one would remain beyond
        // the eight of "00.0 FPS" that follows.
        ClearBuffer(con, 0x00);
        frameRate.fps_tenths = c.tenths;
        DrawFrameRate();
        const int cells = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(TextAt(con, 0, 0, cells), c.text);
        // Even blank glyph pixels are 0x81, so a 0 means that nothing was drawn here.
        EXPECT_EQ(con.frameBuffer.lines[0][FramePictureLeft + 4 * cells], 0);  // nothing beyond the text
        EXPECT_EQ(con.frameBuffer.lines[5][FramePictureLeft], 0);              // nor below it
    }
}

TEST(OverlayText, CharactersWithoutAGlyphDrawNothingButAdvance) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    BuildFont();
    ClearBuffer(con, 0x00);
    // Five cells: 'A' at column 0, byte 0x80 at 4, character 200 from the %c at 8, 'B' at 12 and
    // 0x7F at 16. The two above 127 leave the buffer untouched.
    DrawOverlayText(0, 10, "A\x80%cB\x7F", 200);
    EXPECT_TRUE(GlyphAt(con, 0, 10, 'A'));
    EXPECT_EQ(con.frameBuffer.lines[10][FramePictureLeft + 4], 0);
    EXPECT_EQ(con.frameBuffer.lines[10][FramePictureLeft + 8], 0);
    EXPECT_TRUE(GlyphAt(con, 12, 10, 'B'));
    EXPECT_TRUE(GlyphAt(con, 16, 10, 127));  // a blank glyph of the table is drawn
    EXPECT_EQ(con.frameBuffer.lines[10][FramePictureLeft + 16], 0x81);
}

TEST(OverlayText, IsClippedToTheFrameBuffer) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    BuildFont();
    ClearBuffer(con, 0x00);
    // The right edge: the buffer ends at picture column 543.
    DrawOverlayText(541, 237, "AB");
    EXPECT_EQ(con.frameBuffer.lines[237][FramePictureLeft + 541], 0x81);  // 'A' row 0: 0100
    EXPECT_EQ(con.frameBuffer.lines[237][FramePictureLeft + 542], 0xE1);
    EXPECT_EQ(con.frameBuffer.lines[239][FrameLineBytes - 1], 0xE1);  // 'A' row 2: 1110, column 2
    // The left edge: columns before the buffer are skipped, the rest drawn.
    DrawOverlayText(-FramePictureLeft - 5, 0, "AB");
    EXPECT_EQ(con.frameBuffer.lines[0][0], 0xE1);  // 'B' row 0: 1100, glyph column 1 of the glyph at -1
    EXPECT_EQ(con.frameBuffer.lines[0][1], 0x81);
    DrawOverlayText(0, -3, "A");  // only rows 3 and 4 land on lines 0 and 1
    // Row 4 of 'A' is 1010, so its first pixel is lit.
    EXPECT_EQ(con.frameBuffer.lines[1][FramePictureLeft], 0xE1);
    // These three lie wholly outside and have to return without touching memory out of range; no
    // result is compared.
    DrawOverlayText(0, 10000, "A");
    DrawOverlayText(100000, 0, "A");
    DrawOverlayText(INT_MIN / 2, 0, "A");
}

TEST(OverlayText, TextOf512BytesOrMoreIsCutTo511) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    BuildFont();
    ClearBuffer(con, 0x00);
    const std::string lead(510, 'A');
    // 510 letters plus "BC" make 512 bytes. Starting 510 cells to the left puts 'B', byte 511, at
    // column 0 and 'C' at column 4.
    DrawOverlayText(-4 * 510, 0, "%sBC", lead.c_str());
    EXPECT_TRUE(GlyphAt(con, 0, 0, 'B'));                       // byte 511 is the last one drawn
    EXPECT_EQ(con.frameBuffer.lines[0][FramePictureLeft + 4], 0);  // byte 512 was cut
}

// The result stands for a times b divided by c.
struct DivideCase {
    int32_t a, b, c, result;
};

TEST(MultiplyDivide, RoundsAndAnswersMinusOne) {
    // Halves round away from zero: 1/2 gives 1 and -1/2 gives -1. A zero divisor, or a result
    // beyond 32 bits such as INT32_MIN / -1, answers -1, so -1 alone does not tell an error from a
    // true quotient.
    const DivideCase cases[] = {
        {60, 10000, 1000, 600}, {1, 10000, 3, 3333},  {2, 10000, 3, 6667},     {-2, 10000, 3, -6667},
        {1, 1, 2, 1},           {-1, 1, 2, -1},        {5, 10000, 0, -1},       {INT32_MAX, 10000, 1, -1},
        {INT32_MIN, 1, -1, -1}, {3, 10000, -1, -30000}, {0, 10000, 1000, 0},
    };
    for (const DivideCase& c : cases)
        EXPECT_EQ(MultiplyDivide(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(UpdateFrameRate, MeasuresFramesOverTheLastTick) {
    hl::SetClock(1000);
    presentState.frame_counter = 60;
    // 60 frames in 1000 ms: 60 * 10000 / 1000 = 600 tenths. This relies on the last tick's frame
    // count and time still being 0.
    UpdateFrameRate();  // the first tick divides by the whole clock reading
    EXPECT_EQ(frameRate.fps_tenths, 600);
    hl::SetClock(2000);
    // The counter runs on from the first tick: 659 - 60 = 599 frames in the second 1000 ms give
    // 5990.
    presentState.frame_counter = 60 + 599;
    UpdateFrameRate();
    EXPECT_EQ(frameRate.fps_tenths, 5990);
    EXPECT_EQ(frameRate.frames_at_last_tick, 659);
    EXPECT_EQ(frameRate.time_at_last_tick, 2000u);
    // Time and frames are both unchanged, so the divisor is 0 and MultiplyDivide's -1 becomes the
    // rate.
    UpdateFrameRate();  // no time passed
    EXPECT_EQ(frameRate.fps_tenths, -1);
}

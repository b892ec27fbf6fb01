// 8-bit pictures converted through a palette into ARGB8888 texture rows.
#include "platform/sdl/palette_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/present.h"

namespace {

using platform::PaletteEntry;
using platform::sdl::ColourTable;

// Tests the two ways a colour table is filled, from palette entries or from the built-in 3-3-2
// colours, and the conversion of 8-bit pixels through such a table. Pixel reads a converted value
// back from the byte rows, copying four bytes so that alignment does not matter; x counts pixels
// while the pitch counts bytes.
uint32_t Pixel(const std::vector<uint8_t>& rows, int32_t pitch, int32_t x, int32_t y) {
    uint32_t value;
    std::memcpy(&value, rows.data() + static_cast<size_t>(y * pitch + x * 4), 4);
    return value;
}

TEST(PaletteConversion, EntriesBecomeOpaqueArgbAndMissingOnesBlack) {
    // The 4 in the second entry's last field must not reach the colour: alpha is 0xFF whatever it
    // holds.
    const PaletteEntry entries[3] = {{0x12, 0x34, 0x56, 0}, {0xFF, 0x00, 0x80, 4}, {0x00, 0xFF, 0x01, 0}};
    ColourTable table;
    // Filled with a value no entry gives, so a slot left unwritten beyond the third would show.
    table.fill(0x12345678);
    platform::sdl::FillColourTable(table, entries, 3);
    EXPECT_EQ(table[0], 0xFF123456u);
    EXPECT_EQ(table[1], 0xFFFF0080u);
    EXPECT_EQ(table[2], 0xFF00FF01u);
    EXPECT_EQ(table[3], 0xFF000000u);
    EXPECT_EQ(table[255], 0xFF000000u);
}

TEST(PaletteConversion, WithoutAPaletteTheIndicesShowTheWindowPalettesColours) {
    // A full-screen surface without a palette must look like the window.
    PaletteEntry window[256];
    // The front end's own palette is the reference, so the two must change together.
    BuildPalette332(window);
    ColourTable table{};
    platform::sdl::FillColourTable332(table);
    for (int i = 0; i < 256; ++i) {
        const uint32_t expected = 0xFF000000u | uint32_t{window[i].red} << 16 | uint32_t{window[i].green} << 8 |
                                  window[i].blue;
        EXPECT_EQ(table[static_cast<size_t>(i)], expected) << "index " << i;
    }
}

TEST(PaletteConversion, ARectangleOfRowsWithPaddingGoesToRowsOfTheirOwnPitch) {
    ColourTable table{};
    // A different colour for each index, so a wrong source pixel cannot pass.
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010203u;
    // 6 columns x 4 rows, rows 8 bytes apart; the middle 3x2 is converted.
    std::vector<uint8_t> source(8 * 4);
    // The values run from 1 to 218 without wrapping, so all 32 source pixels differ.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 1);
    const int32_t outPitch = 5 * 4;  // wider than the rectangle: the gaps stay untouched
    std::vector<uint8_t> out(static_cast<size_t>(outPitch) * 2, 0xEE);
    // Starts at byte 10, row 1 and column 2, whose index is 10 * 7 + 1 = 71.
    platform::sdl::ConvertPicture(source.data() + 1 * 8 + 2, 8, 3, 2, table, out.data(), outPitch);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(out, outPitch, x, y), table[source[static_cast<size_t>((y + 1) * 8 + x + 2)]])
                << x << "," << y;
        // Columns 3 and 4 lie past the rectangle but within the 20-byte row, and keep their 0xEE
        // fill.
        EXPECT_EQ(Pixel(out, outPitch, 3, y), 0xEEEEEEEEu);
        EXPECT_EQ(Pixel(out, outPitch, 4, y), 0xEEEEEEEEu);
    }
}

}  // namespace

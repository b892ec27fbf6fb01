/*
 * Checks that the decoded copy of VRAM kept in the pattern cache follows the words written. Most
 * tests write words through the WriteVram helper and read the cache arrays straight back, with no
 * line drawn between. The last one fills VRAM directly, so it must call the cache's update for
 * every word itself, and it then uses that result as the reference for a whole rebuild. Each test
 * has its own console, so no decoded rows carry over from one to another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <memory>

#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/pattern_cache.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using video_test::WriteVram;

struct RowCase {
    uint16_t planes01, planes23;  // the words at 16t + r and 16t + 8 + r
    // One byte a pixel, with pixel 0 in the lowest byte, so the hex literal reads from pixel 7 on
    // the left to pixel 0 on the right.
    uint64_t cached;
};

class PatternCacheRow : public testing::TestWithParam<RowCase> {};

TEST_P(PatternCacheRow, DecodesTheFourPlanesIntoAColourNumberAPixel) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const RowCase& c = GetParam();
    const uint16_t tile = 0x123, row = 5;
    WriteVram(con, tile * 16 + row, {c.planes01});
    WriteVram(con, tile * 16 + 8 + row, {c.planes23});
    // The cache is ordered by row first and then by tile, unlike VRAM, where a tile's words lie
    // together: here the words are 0x1235 and 0x123D.
    EXPECT_EQ(con.patternCache.rows[row * PatternTiles + tile], c.cached);
    // The rows above and below were never written, so a write that spilled into a neighbour would
    // show here. Row 5 keeps both indices inside the tile.
    EXPECT_EQ(con.patternCache.rows[(row - 1) * PatternTiles + tile], 0u);
    EXPECT_EQ(con.patternCache.rows[(row + 1) * PatternTiles + tile], 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternCacheRow,
    testing::Values(RowCase{0x8001, 0x0000, 0x0100000000000002},  // pixel 0 colour 2, pixel 7 colour 1
                    RowCase{0x00F0, 0x0000, 0x0000000001010101}, RowCase{0xFFFF, 0xFFFF, 0x0F0F0F0F0F0F0F0F},
                    RowCase{0x0000, 0x0080, 0x0000000000000004},  // plane 2, pixel 0
                    RowCase{0x0000, 0x0100, 0x0800000000000000},  // plane 3, pixel 7
                    RowCase{0xCCAA, 0x00F0, 0x0001020304050607}));  // pixel i has colour 7 - i

TEST(PatternCache, EitherWordOfARowRefreshesIt) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const uint16_t t = 40, r = 3;
    WriteVram(con, t * 16 + r, {0x00F0});  // planes 0/1 first
    EXPECT_EQ(con.patternCache.rows[r * PatternTiles + t], 0x0000000001010101u);
    WriteVram(con, t * 16 + 8 + r, {0x0F00});  // plane 3 of pixels 4-7, with plane 0 as VRAM holds it
    EXPECT_EQ(con.patternCache.rows[r * PatternTiles + t], 0x0808080801010101u);
    // Clearing planes 0 and 1 must leave the 8s of plane 3, so the refresh has to combine both
    // words and not just the one written.
    WriteVram(con, t * 16 + r, {0x0000});
    EXPECT_EQ(con.patternCache.rows[r * PatternTiles + t], 0x0808080800000000u);
}

TEST(PatternCache, LastWordOfVramIsTile2047Row7) {
    FreshConsole fresh;
    Console& con = fresh.con;
    // 0x7FF7 is 2047 * 16 + 7. Its bit 7 gives pixel 0 plane 0, worth 1, and bit 15 of the word 8
    // further on gives plane 3, worth 8: together 9.
    WriteVram(con, 0x7FF7, {0x0080});
    WriteVram(con, 0x7FFF, {0x8000});
    EXPECT_EQ(con.patternCache.rows[7 * PatternTiles + 2047], 0x09u);
}

struct EntryCase {
    uint16_t word, tile, paletteOffset;
};

// Any word may be a BAT entry: tile number modulo 2048, palette x 16.
TEST(PatternCache, EveryWordIsSplitAsABatEntry) {
    // 0xF800 has bit 11 set, which belongs to neither field: the tile is 0xF800 & 0x7FF = 0 and
    // the palette offset 15 * 16 = 0xF0.
    const EntryCase cases[] = {{0xA123, 0x123, 0xA0}, {0x0FFF, 0x7FF, 0x00}, {0xF800, 0x000, 0xF0}, {0x1801, 0x001, 0x10}};
    FreshConsole fresh;
    Console& con = fresh.con;
    uint16_t address = 0x7FF0;
    for (const EntryCase& c : cases) {
        WriteVram(con, address, {c.word});
        EXPECT_EQ(con.patternCache.entryTile[address], c.tile) << std::hex << c.word;
        EXPECT_EQ(con.patternCache.entryPalette[address], c.paletteOffset) << std::hex << c.word;
        ++address;
    }
}

}  // namespace

namespace {

// Every row at once decodes as the word-by-word refresh does.
TEST(PatternCache, RebuildingEveryRowMatchesTheWordUpdates) {
    FreshConsole fresh;
    Console& con = fresh.con;
    uint32_t x = 1;
    for (uint16_t& w : con.vdc.vram) {
        x = x * 1664525u + 1013904223u;
        w = static_cast<uint16_t>(x >> 16);
    }
    // Runs only after all of VRAM is filled, so each row is decoded from the final values of both
    // its words.
    for (uint32_t a = 0; a < VramWords; ++a)
        pattern_cache_update(con, static_cast<uint16_t>(a));
    // The decoded rows and entries (too big for a test thread's stack), then cleared.
    struct Decoded {
        // The sizes must match the cache's arrays, because the copies below take their byte counts
        // from the cache.
        uint64_t rows[PatternTiles * PatternTileRows];
        uint16_t entryTile[VramWords], entryPalette[VramWords];
    };
    const auto expected = std::make_unique<Decoded>();
    PatternCache& cache = con.patternCache;
    std::memcpy(expected->rows, cache.rows, sizeof cache.rows);
    std::memcpy(expected->entryTile, cache.entryTile, sizeof cache.entryTile);
    std::memcpy(expected->entryPalette, cache.entryPalette, sizeof cache.entryPalette);
    // Without the clearing, an entry the rebuild skipped would still hold the right value and
    // pass.
    std::memset(cache.rows, 0, sizeof cache.rows);
    std::memset(cache.entryTile, 0, sizeof cache.entryTile);
    std::memset(cache.entryPalette, 0, sizeof cache.entryPalette);
    pattern_cache_rebuild(con);
    for (int i = 0; i < PatternTiles * PatternTileRows; ++i)
        ASSERT_EQ(con.patternCache.rows[i], expected->rows[i]) << "row " << i;
    for (int a = 0; a < VramWords; ++a) {
        ASSERT_EQ(con.patternCache.entryTile[a], expected->entryTile[a]) << "word " << a;
        ASSERT_EQ(con.patternCache.entryPalette[a], expected->entryPalette[a]) << "word " << a;
    }
}

}  // namespace

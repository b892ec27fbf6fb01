#include "video/pattern_cache.h"

#include "core/console.h"

#include <array>
#include <bit>

#include "video/vce.h"
#include "video/vdc.h"

namespace {

// A plane byte spread into the cached row: its bit 7 - i to the low bit of pixel i's byte.
constexpr std::array<uint64_t, 256> MakePlaneSpread() {
    std::array<uint64_t, 256> spread{};
    for (uint64_t b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            spread[b] |= (b >> (7 - i) & 1) << (8 * i);
    return spread;
}
constexpr auto PlaneSpread = MakePlaneSpread();

inline uint64_t CachedRow(uint16_t planes01, uint16_t planes23) {
    return PlaneSpread[planes01 & 0xFF] | PlaneSpread[planes01 >> 8] << 1 | PlaneSpread[planes23 & 0xFF] << 2 |
           PlaneSpread[planes23 >> 8] << 3;
}

inline void SetEntry(PatternCache& cache, uint16_t a, uint16_t word) {
    cache.entryTile[a] = static_cast<uint16_t>(word & (PatternTiles - 1));
    cache.entryPalette[a] = static_cast<uint16_t>((word >> 12) * VcePaletteColours);
}

// The kept lines drawn from VRAM word a cleared: as a BAT entry when the
// entry changed, as row a & 7 of tile a >> 4 when the row did. They are
// looked up by the BAT size they were drawn for.
void DropLinesOf(BackgroundLines& lines, uint16_t a, bool entry, bool tileRow) {
    const uint32_t base = a & ~uint32_t{lines.widthMask};
    const uint32_t row = base >> (lines.widthShift + 3);
    if (entry && row <= (lines.heightMask >> 3u) && ((row * PatternTileRows) << lines.widthShift) == base)
        for (uint32_t line = row * PatternTileRows; line < (row + 1) * PatternTileRows; ++line)
            lines.state[line] = 0;
    if (tileRow)
        for (uint64_t rows = lines.rowsOfTile[a >> 4]; rows != 0; rows &= rows - 1) {
            const uint32_t line = static_cast<uint32_t>(std::countr_zero(rows)) * PatternTileRows + (a & 7u);
            lines.state[line] = 0;
        }
}

}  // namespace

void pattern_cache_update(Console& con, uint16_t wordAddress) {
    PatternCache& cache = con.patternCache;
    const uint16_t a = wordAddress & VramAddressMask;
    // Either word of the row refreshes it, with the other one as VRAM holds it.
    const uint16_t planes01 = con.vdc.vram[a & ~8];
    const uint16_t planes23 = con.vdc.vram[a | 8];
    uint64_t& cached = cache.rows[(a & 7) * PatternTiles + (a >> 4)];
    const uint64_t row = CachedRow(planes01, planes23);
    const uint16_t tile = cache.entryTile[a], palette = cache.entryPalette[a];
    const bool rowChanged = cached != row;
    cached = row;
    SetEntry(cache, a, con.vdc.vram[a]);
    // Lines of another generation all go at the next use; a word written
    // again unchanged leaves the lines drawn from it.
    if (cache.lines.current)
        DropLinesOf(cache.lines, a, tile != cache.entryTile[a] || palette != cache.entryPalette[a], rowChanged);
}

void pattern_cache_rebuild(Console& con) {
    const uint16_t* vram = con.vdc.vram;
    uint64_t* rows = con.patternCache.rows;
    for (int tile = 0; tile < PatternTiles; ++tile, vram += 16)
        for (int r = 0; r < PatternTileRows; ++r)
            rows[r * PatternTiles + tile] = CachedRow(vram[r], vram[r + 8]);
    for (int a = 0; a < VramWords; ++a)
        SetEntry(con.patternCache, static_cast<uint16_t>(a), con.vdc.vram[a]);
    con.patternCache.lines.current = false;
}

void background_lines_palette(Console& con, int palette) {
    BackgroundLines& lines = con.patternCache.lines;
    if (lines.palettes >> palette & 1)
        lines.current = false;
}

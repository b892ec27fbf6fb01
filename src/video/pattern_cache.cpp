#include "video/pattern_cache.h"

#include "core/console.h"

#include <array>

#include "video/vdc.h"

namespace {

// Nibble position of pixels 0 to 7 in the cached word.
constexpr uint8_t PixelShift[8] = {12, 8, 4, 0, 28, 24, 20, 16};

// A plane byte spread into the cached word: its bit 7 - i to the low bit of pixel i's nibble.
constexpr std::array<uint32_t, 256> MakePlaneSpread() {
    std::array<uint32_t, 256> spread{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            spread[b] |= (b >> (7 - i) & 1) << PixelShift[i];
    return spread;
}
constexpr auto PlaneSpread = MakePlaneSpread();

}  // namespace

void pattern_cache_update(Console& con, uint16_t wordAddress) {
    const uint16_t a = wordAddress & VramAddressMask;
    // Either word of the row refreshes it, with the other one as VRAM holds it.
    const uint16_t planes01 = con.vdc.vram[a & ~8];
    const uint16_t planes23 = con.vdc.vram[a | 8];
    const uint32_t planes = static_cast<uint32_t>(planes23) << 16 | planes01;  // plane k in byte k

    uint32_t row = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t bits = planes >> (7 - i);
        const uint32_t colour = (bits & 1) | (bits >> 7 & 2) | (bits >> 14 & 4) | (bits >> 21 & 8);
        row |= colour << PixelShift[i];
    }
    con.patternCache.rows[(a >> 4) * PatternTileRows + (a & 7)] = row;
}

void pattern_cache_rebuild(Console& con) {
    const uint16_t* vram = con.vdc.vram;
    uint32_t* out = con.patternCache.rows;
    for (int tile = 0; tile < PatternTiles; ++tile, vram += 16)
        for (int r = 0; r < PatternTileRows; ++r) {
            const uint16_t planes01 = vram[r], planes23 = vram[r + 8];
            *out++ = PlaneSpread[planes01 & 0xFF] | PlaneSpread[planes01 >> 8] << 1 |
                     PlaneSpread[planes23 & 0xFF] << 2 | PlaneSpread[planes23 >> 8] << 3;
        }
}

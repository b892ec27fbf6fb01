#include "video/pattern_cache.h"

#include "video/vdc.h"

void pattern_cache_update(uint16_t wordAddress) {
    // Nibble position of pixels 0 to 7 in the cached word.
    static constexpr uint8_t Shift[8] = {12, 8, 4, 0, 28, 24, 20, 16};

    const uint16_t a = wordAddress & VramAddressMask;
    // Either word of the row refreshes it, with the other one as VRAM holds it.
    const uint16_t planes01 = vdc.vram[a & ~8];
    const uint16_t planes23 = vdc.vram[a | 8];
    const uint32_t planes = static_cast<uint32_t>(planes23) << 16 | planes01;  // plane k in byte k

    uint32_t row = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t bits = planes >> (7 - i);
        const uint32_t colour = (bits & 1) | (bits >> 7 & 2) | (bits >> 14 & 4) | (bits >> 21 & 8);
        row |= colour << Shift[i];
    }
    patternCache.rows[(a >> 4) * PatternTileRows + (a & 7)] = row;
}

#include "video/renderer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/host.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

constexpr int TileBytes = 8;

// Eight pixels of one cached tile row, in frame-buffer order: the bytes of
// the row word hold the pixel pairs (2,3) (0,1) (6,7) (4,5), from the lowest up.
inline uint64_t TilePixels(const uint16_t* pairs, uint32_t row) {
    uint64_t pixels = pairs[row >> 8 & 0xFF] | static_cast<uint64_t>(pairs[row & 0xFF]) << 16 |
                      static_cast<uint64_t>(pairs[row >> 24]) << 32 |
                      static_cast<uint64_t>(pairs[row >> 16 & 0xFF]) << 48;
    if constexpr (std::endian::native == std::endian::big)
        pixels = __builtin_bswap64(pixels);
    return pixels;
}

void DrawBackground(uint8_t* out) {
    // Everything the loop reads is held in locals: the byte stores into the
    // line may alias any global, which would force reloads on every tile.
    const uint16_t y = vdc.bg_row_counter;
    // Both kept inside VRAM, so no BAT index can leave it.
    const uint32_t rowBase = (static_cast<uint32_t>(y & vdc.bat_height_mask) << vdc.bat_width_shift) & VramAddressMask;
    const uint32_t widthMask = vdc.bat_width_mask & VramAddressMask;
    const uint16_t* const vram = vdc.vram;
    const uint16_t* const pairs = &vce.palette_pairs[0][0];
    const uint32_t* const cache = &patternCache.rows[y & 7];
    const uint16_t scrollX = vdc.registers[VdcRegScrollX];
    uint32_t column = scrollX >> 3;
    const int start = FramePictureLeft - (scrollX & 7);

    // Only whole tiles that fit are stored whole; the rest of the line takes
    // the front of one more tile.
    const int tiles = (vdc.registers[VdcRegDisplayWidth] & 0xFF) + 2;
    const int room = FrameLineBytes - start;
    const int wholeTiles = tiles < room / TileBytes ? tiles : room / TileBytes;
    const int tailBytes = tiles > wholeTiles ? room % TileBytes : 0;

    auto fetch = [&]() {
        const uint32_t entry = vram[(column++ & widthMask) | rowBase];
        return TilePixels(pairs + (entry >> 4 & 0xF00), cache[(entry & (PatternTiles - 1)) * PatternTileRows]);
    };
    uint8_t* dst = out + start;
    for (int t = 0; t < wholeTiles; ++t, dst += TileBytes) {
        const uint64_t pixels = fetch();
        std::memcpy(dst, &pixels, TileBytes);
    }
    if (tailBytes != 0) {
        const uint64_t pixels = fetch();
        std::memcpy(dst, &pixels, static_cast<size_t>(tailBytes));
    }
}

}  // namespace

void draw_line(uint32_t line) {
    if (line >= FrameLines)
        return;
    uint8_t* out = frameBuffer.lines[line];
    const uint16_t control = vdc.registers[VdcRegControl];
    if (control & VdcControlBackground)
        DrawBackground(out);
    else
        std::memset(out, 0, FrameLineBytes);
    if (control & VdcControlSprites)
        render_sprites(line);
}

void render_line() {
    const uint32_t line = vdc.line_counter;
    if (line < FrameLines && HostRenderEnabled())
        draw_line(line);

    ++vdc.bg_row_counter;
    ++vdc.line_counter;
    if (vdc.line_counter == VblankLine)
        sprite_table_copy();
    if (vdc.line_counter > VblankLine) {
        PresentFrame();
        vdc.line_counter = 0;
        vdc.bg_row_counter = vdc.registers[VdcRegScrollY];
    }
}

#include "video/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/console.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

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

// TilePixels stored at dst. Where host words are 32 bits wide the two halves
// are built and stored apart: as one 64-bit value the compiler carries both
// words through every shift and OR.
inline void StoreTilePixels(uint8_t* dst, const uint16_t* pairs, uint32_t row) {
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        const uint64_t pixels = TilePixels(pairs, row);
        std::memcpy(dst, &pixels, TileBytes);
    } else {
        uint32_t low = pairs[row >> 8 & 0xFF] | static_cast<uint32_t>(pairs[row & 0xFF]) << 16;
        uint32_t high = pairs[row >> 24] | static_cast<uint32_t>(pairs[row >> 16 & 0xFF]) << 16;
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        std::memcpy(dst, &low, sizeof low);
        std::memcpy(dst + 4, &high, sizeof high);
    }
}

// Colour numbers in the layout of palette_pairs: the pixel byte is the number.
constexpr std::array<uint16_t, 256> MakeNumberPairs() {
    std::array<uint16_t, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[b] = static_cast<uint16_t>((b & 15) << 8 | b >> 4);
    return pairs;
}
constexpr auto NumberPairs = MakeNumberPairs();

void DrawBackground(Console& con, uint8_t* out) {
    // Everything the loop reads is held in locals: the byte stores into the
    // line may alias any global, which would force reloads on every tile.
    const uint16_t y = con.vdc.bg_row_counter;
    // Both kept inside VRAM, so no BAT index can leave it.
    const uint32_t rowBase = (static_cast<uint32_t>(y & con.vdc.bat_height_mask) << con.vdc.bat_width_shift) & VramAddressMask;
    const uint32_t widthMask = con.vdc.bat_width_mask & VramAddressMask;
    const uint16_t* const vram = con.vdc.vram;
    const uint16_t* const pairs = &con.vce.palette_pairs[0][0];
    const uint32_t* const cache = &con.patternCache.rows[y & 7];
    const uint16_t scrollX = con.vdc.registers[VdcRegScrollX];
    uint32_t column = scrollX >> 3;
    const int start = FramePictureLeft - (scrollX & 7);

    // Only whole tiles that fit are stored whole; the rest of the line takes
    // the front of one more tile.
    const int tiles = (con.vdc.registers[VdcRegDisplayWidth] & 0xFF) + 2;
    const int room = FrameLineBytes - start;
    const int wholeTiles = tiles < room / TileBytes ? tiles : room / TileBytes;
    const int tailBytes = tiles > wholeTiles ? room % TileBytes : 0;

    auto tile = [&]() {
        const uint32_t entry = vram[(column++ & widthMask) | rowBase];
        return std::pair{pairs + (entry >> 4 & 0xF00), cache[(entry & (PatternTiles - 1)) * PatternTileRows]};
    };
    uint8_t* dst = out + start;
    for (int t = 0; t < wholeTiles; ++t, dst += TileBytes) {
        const auto [palette, row] = tile();
        StoreTilePixels(dst, palette, row);
    }
    if (tailBytes != 0) {
        const auto [palette, row] = tile();
        const uint64_t pixels = TilePixels(palette, row);
        std::memcpy(dst, &pixels, static_cast<size_t>(tailBytes));
    }
}

// Colour numbers of the background line the chip's rules are drawing, with
// a tile to spare at the end; bytes the background does not draw read 0.

// The same tiles as DrawBackground, only those over bytes from-to. As
// there, what the loop reads is held in locals.
const uint8_t* BackgroundNumbersOver(Console& con, int from, int to) {
    const uint16_t y = con.vdc.bg_row_counter;
    const uint32_t rowBase = (static_cast<uint32_t>(y & con.vdc.bat_height_mask) << con.vdc.bat_width_shift) & VramAddressMask;
    const uint32_t widthMask = con.vdc.bat_width_mask & VramAddressMask;
    const uint16_t* const vram = con.vdc.vram;
    const uint32_t* const cache = &con.patternCache.rows[y & 7];
    const uint16_t scrollX = con.vdc.registers[VdcRegScrollX];
    const uint32_t column = scrollX >> 3;
    const int start = FramePictureLeft - (scrollX & 7);
    const int tiles = (con.vdc.registers[VdcRegDisplayWidth] & 0xFF) + 2;
    const int drawnEnd = start + tiles * TileBytes;
    uint8_t* const numbers = con.backgroundNumbers;
    if (from < start)
        std::memset(numbers + from, 0, static_cast<size_t>(start - from));
    if (to > drawnEnd) {
        const int zeroFrom = from > drawnEnd ? from : drawnEnd;
        std::memset(numbers + zeroFrom, 0, static_cast<size_t>(to - zeroFrom));
    }
    // The tiles that start before `to`, before the end of the line, and are drawn.
    const int first = from > start ? (from - start) / TileBytes : 0;
    const int beforeTo = (to - start + TileBytes - 1) / TileBytes;
    const int inLine = (FrameLineBytes - start + TileBytes - 1) / TileBytes;
    const int last = std::min({tiles, beforeTo, inLine});
    for (int t = first; t < last; ++t) {
        const uint32_t entry = vram[((column + t) & widthMask) | rowBase];
        const uint64_t pixels = TilePixels(NumberPairs.data(), cache[(entry & (PatternTiles - 1)) * PatternTileRows]);
        std::memcpy(numbers + start + t * TileBytes, &pixels, TileBytes);
    }
    return numbers;
}

void DrawLineHardware(Console& con, uint8_t* out, uint32_t displayLine) {
    const uint16_t control = con.vdc.registers[VdcRegControl];
    BackgroundNumbers numbers = nullptr;
    if (control & VdcControlBackground) {
        DrawBackground(con, out);
        numbers = BackgroundNumbersOver;
    } else {
        std::memset(out, con.vce.colour_index[0], FrameLineBytes);
    }
    if (control & VdcControlSprites)
        con.vdcHw.events |= sprite_line_hardware(con, displayLine, out, numbers);
}

// Columns from-to of a picture line, clipped to the picture, in the overscan colour.
void FillOverscan(uint8_t* row, int from, int to, int width, uint8_t colour) {
    from = from < 0 ? 0 : from;
    to = to > width ? width : to;
    if (from < to)
        std::memset(row + from, colour, static_cast<size_t>(to - from));
}

}  // namespace

void draw_line(Console& con, uint32_t line) {
    if (line >= FrameLines)
        return;
    uint8_t* out = con.frameBuffer.lines[line];
    const uint16_t control = con.vdc.registers[VdcRegControl];
    if (control & VdcControlBackground)
        DrawBackground(con, out);
    else
        std::memset(out, 0, FrameLineBytes);
    if (control & VdcControlSprites)
        render_sprites(con, line);
}

bool render_line(Console& con) {
    const uint32_t line = con.vdc.line_counter;
    if (line < FrameLines && con.renderEnabled)
        draw_line(con, line);

    ++con.vdc.bg_row_counter;
    ++con.vdc.line_counter;
    if (con.vdc.line_counter == VblankLine)
        sprite_table_copy(con);
    return con.vdc.line_counter > VblankLine;
}

void frame_start(Console& con) {
    con.vdc.line_counter = 0;
    con.vdc.bg_row_counter = con.vdc.registers[VdcRegScrollY];
}

HwWindow vdc_window_hardware(const Console& con) {
    const uint16_t sync = con.vdc.registers[VdcRegHorizontalSync];
    const int start = 8 * ((sync & 0x1F) + (sync >> 8 & 0x7F) + 2);
    return {start - con.hwShape.leftDots, 8 * ((con.vdc.registers[VdcRegDisplayWidth] & 0x7F) + 1)};
}

bool render_line_hardware(Console& con) {
    const uint32_t line = con.vdcHw.frameLine;
    const int pictureLine = static_cast<int>(line) - HwPictureTop;
    const bool drawn = pictureLine >= 0 && pictureLine < FrameLines && con.renderEnabled;
    const int width = con.hwShape.width;
    const uint8_t overscan = con.vce.colour_index[VceOverscanColour];
    if (line >= con.vdcHw.windowStart && line < con.vdcHw.windowEnd) {
        const uint32_t displayLine = line - con.vdcHw.windowStart;
        const HwWindow window = vdc_window_hardware(con);
        if (drawn && window.left < width) [[likely]] {
            // The window's line puts its column 0 at byte FramePictureLeft.
            uint8_t* const row = FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft);
            DrawLineHardware(con, row + window.left - FramePictureLeft, displayLine);
            FillOverscan(row, 0, window.left, width, overscan);
            FillOverscan(row, window.left + window.width, width, width, overscan);
        } else {
            if (drawn)
                std::memset(FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft), overscan, static_cast<size_t>(width));
            if (con.vdc.registers[VdcRegControl] & VdcControlSprites)
                con.vdcHw.events |= sprite_line_hardware(con, displayLine, nullptr, nullptr);
        }
        ++con.vdc.bg_row_counter;
    } else if (drawn) {
        std::memset(FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft), overscan, static_cast<size_t>(width));
    }
    const bool ended = vdc_frame_line_hardware(con);
    if (ended && con.renderEnabled)
        con.hwShape.shown = static_cast<int16_t>(width);
    return ended;
}

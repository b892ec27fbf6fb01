#include "video/sprites.h"

#include <array>

#include "video/frame_buffer.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

// A plane byte spread into eight nibbles of 0 or 1, nibble j for pixel j:
// [0] takes pixel j from bit 7 - j (leftmost bit first), [1] from bit j.
constexpr std::array<std::array<uint32_t, 256>, 2> MakeSpread() {
    std::array<std::array<uint32_t, 256>, 2> spread{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t j = 0; j < 8; ++j) {
            spread[0][b] |= (b >> (7 - j) & 1) << (4 * j);
            spread[1][b] |= (b >> j & 1) << (4 * j);
        }
    return spread;
}
constexpr auto Spread = MakeSpread();

// How one sprite reads its plane words into pixel order.
struct PixelOrder {
    const uint32_t* spread;
    int firstByteShift;  // the plane byte that holds pixels 0-7
    int secondByteShift;
};

// The 16 colour numbers of one plane word, pixel j in nibble j, as 0/1 bits.
inline uint64_t PlaneBits(uint16_t plane, const PixelOrder& order) {
    return order.spread[(plane >> order.firstByteShift) & 0xFF] |
           static_cast<uint64_t>(order.spread[(plane >> order.secondByteShift) & 0xFF]) << 32;
}

void DrawHalf(uint8_t* dst, uint16_t a, const PixelOrder& order, const uint8_t* colours) {
    const uint16_t p0 = vdc.vram[a];
    const uint16_t p1 = vdc.vram[a | 0x10];
    const uint16_t p2 = vdc.vram[a | 0x20];
    const uint16_t p3 = vdc.vram[a | 0x30];
    if ((p0 | p1 | p2 | p3) == 0)
        return;
    const uint64_t pixels = PlaneBits(p0, order) | PlaneBits(p1, order) << 1 |
                            PlaneBits(p2, order) << 2 | PlaneBits(p3, order) << 3;
    for (int j = 0; j < 16; ++j) {
        const uint32_t c = (pixels >> (4 * j)) & 15;
        if (c != 0)
            dst[j] = colours[c];
    }
}

}  // namespace

void sprite_table_copy() {
    const uint16_t table = vdc.registers[VdcRegSpriteTable];
    for (int k = 0; k < SpriteCount; ++k) {
        const uint16_t base = static_cast<uint16_t>(table + 4 * k);
        const int i = SpriteCount - 1 - k;
        spriteTable.sprite_y[i] = vdc.vram[base & VramAddressMask];
        spriteTable.sprite_x[i] = vdc.vram[(base | 1) & VramAddressMask];
        spriteTable.sprite_pattern[i] = vdc.vram[(base | 2) & VramAddressMask];
        spriteTable.sprite_attr[i] = vdc.vram[(base | 3) & VramAddressMask];
    }
}

void render_sprites(uint32_t line) {
    static constexpr uint32_t HeightMask[4] = {15, 31, 63, 63};
    if (line >= FrameLines)
        return;
    uint8_t* out = frameBuffer.lines[line];
    for (int i = 0; i < SpriteCount; ++i) {
        const uint16_t attr = spriteTable.sprite_attr[i];
        // A sprite starting below this line wraps to a huge row and fails the test.
        uint32_t row = line + 65 - (spriteTable.sprite_y[i] & 0x3FF);
        const uint32_t height = HeightMask[(attr >> 12) & 3];
        if (row > height)
            continue;
        const uint16_t x = spriteTable.sprite_x[i];
        if (x >= SpriteXLimit)
            continue;
        if (attr & SpriteAttrFlipY)
            row = height - row;

        const bool flipX = attr & SpriteAttrFlipX;
        const PixelOrder order = flipX ? PixelOrder{Spread[1].data(), 0, 8} : PixelOrder{Spread[0].data(), 8, 0};
        const uint8_t* colours = &vce.colour_index[VceSpritePalettes + VcePaletteColours * (attr & SpriteAttrPalette)];

        // ORed, not added: pattern bits that overlap the band bits win.
        uint16_t a = static_cast<uint16_t>(
            ((static_cast<uint32_t>(spriteTable.sprite_pattern[i]) << 5) | (row & 0x30) << 3 | (row & 15)) &
            VramAddressMask);
        uint8_t* dst = out + x;
        if (attr & SpriteAttrWide) {
            // Mirrored, the right cell's pixels come first.
            if (flipX)
                a |= 0x40;
            DrawHalf(dst, a, order, colours);
            DrawHalf(dst + 16, a ^ 0x40, order, colours);
        } else {
            DrawHalf(dst, a, order, colours);
        }
    }
}

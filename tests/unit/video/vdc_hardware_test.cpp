// The VDC under the chip's rules (-hw): sprite cells a line, the sprite-0
// collision, registers that do not exist, and the VRAM copy's registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "video/frame_buffer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

constexpr uint16_t Pattern = 0x3000, Table = 0x7F00;
constexpr uint8_t White = 0xFF;

// The register is selected anew for each value, and the low byte goes before the high one.
void Put(uint8_t reg, uint16_t value) {
    vdc_select_hardware(reg);
    vdc_write_low_hardware(static_cast<uint8_t>(value));
    vdc_write_high_hardware(static_cast<uint8_t>(value >> 8));
}

// The write address moves on by itself after each data word, so it is set only once.
void Words(uint16_t address, const std::vector<uint16_t>& words) {
    Put(VdcRegWriteAddress, address);
    for (uint16_t w : words)
        Put(VdcRegData, w);
}

struct Sprite {
    uint16_t x;
    bool wide;
};

// From a cleared VRAM: two solid cells (colour 1) at Pattern; the sprites on
// display line 0 in table order; sprite colour 1 of palette 0 white.
void LoadSprites(const std::vector<Sprite>& sprites) {
    video_reset();
    for (uint16_t cell = 0; cell < 2; ++cell) {
        // Plane 0 all ones and planes 1-3 all zero make every pixel colour 1. The second cell, 64
        // words on, is the right half of a wide sprite.
        Words(Pattern + 64 * cell, std::vector<uint16_t>(16, 0xFFFF));
        Words(Pattern + 64 * cell + 16, std::vector<uint16_t>(48, 0));
    }
    std::vector<uint16_t> table;
    for (const Sprite& s : sprites)
        table.insert(table.end(), {64, s.x, Pattern / 32, static_cast<uint16_t>(0x0080 | (s.wide ? 0x0100 : 0))});
    Words(Table, table);
    Put(VdcRegSpriteTable, Table);
    dac_write_hardware(2, 0x01);
    dac_write_hardware(3, 0x01);  // colour 257
    dac_write_hardware(4, 0xFF);
    dac_write_hardware(5, 0x01);
    sprite_table_copy_hardware();
}

// The sprites stand side by side without overlap, so the byte at an entry's X tells whether that
// entry was drawn.
TEST(HardwareSprites, SixteenCellsALineInTableOrderAWideSpriteTakingTwo) {
    struct Case {
        int narrow, wide;  // wide ones first in the table
        int drawn;         // entries drawn, from entry 0
        bool overflow;
    };
    // In the last case seven wide sprites use 14 cells and two narrow ones the remaining two; the
    // third narrow one is left out and raises the overflow, so 9 of 10 entries show.
    const Case cases[] = {
        {16, 0, 16, false},
        {17, 0, 16, true},
        {0, 8, 8, false},
        {0, 9, 8, true},
        {3, 7, 9, true},  // 14 cells wide, then two narrow
    };
    for (const Case& c : cases) {
        std::vector<Sprite> sprites;
        uint16_t x = FramePictureLeft;
        for (int i = 0; i < c.wide + c.narrow; ++i) {
            const bool wide = i < c.wide;
            sprites.push_back({x, wide});
            x = static_cast<uint16_t>(x + (wide ? 32 : 16));
        }
        LoadSprites(sprites);
        uint8_t line[FrameLineBytes] = {};
        const uint8_t events = sprite_line_hardware(0, line, nullptr);
        EXPECT_EQ(events, c.overflow ? VdcStatusOverflow : 0) << c.narrow << " narrow, " << c.wide << " wide";
        for (size_t i = 0; i < sprites.size(); ++i)
            EXPECT_EQ(line[sprites[i].x], static_cast<int>(i) < c.drawn ? White : 0)
                << "entry " << i << " of " << c.narrow << " narrow, " << c.wide << " wide";
    }
}

// A narrow sprite at 48 covers 48-63: one at 63 shares a single pixel with it, one at 64 none.
// Both orders are tried, with entry 0 on the left and on the right.
TEST(HardwareSprites, CollisionOnlyWhereEntryZeroCoversAnotherSprite) {
    struct Case {
        uint16_t x0, x1;
        uint8_t events;
    };
    const Case cases[] = {{48, 63, VdcStatusCollision}, {48, 64, 0}, {64, 49, VdcStatusCollision}, {64, 48, 0}};
    for (const Case& c : cases) {
        LoadSprites({{c.x0, false}, {c.x1, false}});
        // The events must be the same when there is no line to draw into.
        EXPECT_EQ(sprite_line_hardware(0, nullptr, nullptr), c.events) << c.x0 << ", " << c.x1;
        uint8_t line[FrameLineBytes] = {};
        EXPECT_EQ(sprite_line_hardware(0, line, nullptr), c.events) << c.x0 << ", " << c.x1;
    }
}

TEST(HardwareVdcPorts, FiveSelectBitsAndRegistersThatDoNotExistIgnored) {
    // 0x25 & 0x1F is 5.
    Put(0x25, 0x1234);  // the chip decodes five bits: register 5
    EXPECT_EQ(vdc.registers[5], 0x1234);
    for (uint8_t reg : {3, 4, 20, 31}) {
        Put(reg, 0xBEEF);
        EXPECT_EQ(vdc.registers[reg], 0) << int{reg};
    }
}

// The block is one word longer than the length register says, so 0 copies one word and the
// register ends at 0xFFFF.
TEST(HardwareVdcDma, LengthZeroCopiesOneWordAndTheRegistersEndPastTheBlock) {
    video_reset();
    Words(0x7FFF, {0xABCD});
    // Only the destination counts down: the source ends at 0x8000 and the destination at 0x00FF.
    // The length comes last because writing it starts the copy.
    Put(VdcRegDmaControl, VdcDmaDestinationDown);
    Put(VdcRegDmaSource, 0x7FFF);
    Put(VdcRegDmaDestination, 0x0100);
    Put(VdcRegDmaLength, 0);
    EXPECT_EQ(vdc.vram[0x0100], 0xABCD);
    // A second copied word would have landed here.
    EXPECT_EQ(vdc.vram[0x00FF], 0);
    EXPECT_EQ(vdc.registers[VdcRegDmaSource], 0x8000);
    EXPECT_EQ(vdc.registers[VdcRegDmaDestination], 0x00FF);
    EXPECT_EQ(vdc.registers[VdcRegDmaLength], 0xFFFF);
    EXPECT_EQ(vdcHw.events, VdcStatusVramDmaDone);
}

}  // namespace

// The VDC under the chip's rules (-hw): sprite cells a line, the sprite-0
// collision, registers that do not exist, and the VRAM copy's registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/fresh_console.h"
#include "video/frame_buffer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

using orbek_test::FreshConsole;

// Pattern is a VRAM word address; a table entry holds it divided by 32, here 0x180.
constexpr uint16_t Pattern = 0x3000, Table = 0x7F00;
constexpr uint8_t White = 0xFF;

// The high byte goes last, since it completes the word.
void Put(Console& con, uint8_t reg, uint16_t value) {
    vdc_select_hardware(con, reg);
    vdc_write_low_hardware(con, static_cast<uint8_t>(value));
    vdc_write_high_hardware(con, static_cast<uint8_t>(value >> 8));
}

void Words(Console& con, uint16_t address, const std::vector<uint16_t>& words) {
    Put(con, VdcRegWriteAddress, address);
    for (uint16_t w : words)
        Put(con, VdcRegData, w);
}

struct Sprite {
    uint16_t x;
    bool wide;
};

// From a cleared VRAM: two solid cells (colour 1) at Pattern; the sprites on
// display line 0 in table order; sprite colour 1 of palette 0 white.
void LoadSprites(Console& con, const std::vector<Sprite>& sprites) {
    // Each case reloads the same console. Without the reset, entries left over from a longer table
    // would still count on the line.
    video_reset(con);
    // A cell is four planes of 16 words. Only the first is set, so each pixel has colour 1.
    for (uint16_t cell = 0; cell < 2; ++cell) {
        Words(con, Pattern + 64 * cell, std::vector<uint16_t>(16, 0xFFFF));
        Words(con, Pattern + 64 * cell + 16, std::vector<uint16_t>(48, 0));
    }
    std::vector<uint16_t> table;
    for (const Sprite& s : sprites)
        table.insert(table.end(), {64, s.x, Pattern / 32, static_cast<uint16_t>(0x0080 | (s.wide ? 0x0100 : 0))});
    Words(con, Table, table);
    Put(con, VdcRegSpriteTable, Table);
    dac_write_hardware(con, 2, 0x01);
    dac_write_hardware(con, 3, 0x01);  // colour 257
    dac_write_hardware(con, 4, 0xFF);
    dac_write_hardware(con, 5, 0x01);
    // Drawing uses the copied table, not VRAM, so the copy comes after all the writes.
    sprite_table_copy_hardware(con);
}

// The limit counts cells, not sprites: 7 wide and 2 narrow fill 16, so the tenth entry is dropped
// and the overflow bit set.
TEST(HardwareSprites, SixteenCellsALineInTableOrderAWideSpriteTakingTwo) {
    FreshConsole fresh;
    Console& con = fresh.con;
    struct Case {
        int narrow, wide;  // wide ones first in the table
        int drawn;         // entries drawn, from entry 0
        bool overflow;
    };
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
            // The sprites stand side by side without overlapping, so the first byte of each shows
            // whether that entry was drawn, and entry 0 causes no collision.
            const bool wide = i < c.wide;
            sprites.push_back({x, wide});
            x = static_cast<uint16_t>(x + (wide ? 32 : 16));
        }
        LoadSprites(con, sprites);
        uint8_t line[FrameLineBytes] = {};
        const uint8_t events = sprite_line_hardware(con, 0, line, nullptr);
        EXPECT_EQ(events, c.overflow ? VdcStatusOverflow : 0) << c.narrow << " narrow, " << c.wide << " wide";
        for (size_t i = 0; i < sprites.size(); ++i)
            EXPECT_EQ(line[sprites[i].x], static_cast<int>(i) < c.drawn ? White : 0)
                << "entry " << i << " of " << c.narrow << " narrow, " << c.wide << " wide";
    }
}

TEST(HardwareSprites, CollisionOnlyWhereEntryZeroCoversAnotherSprite) {
    FreshConsole fresh;
    Console& con = fresh.con;
    struct Case {
        uint16_t x0, x1;
        uint8_t events;
    };
    // A sprite at 48 covers bytes 48-63: one at 63 shares a single pixel with it, one at 64 only
    // touches it. The last two cases test the same edge from the other side.
    const Case cases[] = {{48, 63, VdcStatusCollision}, {48, 64, 0}, {64, 49, VdcStatusCollision}, {64, 48, 0}};
    for (const Case& c : cases) {
        LoadSprites(con, {{c.x0, false}, {c.x1, false}});
        // Without a line to draw into, the events must come out the same as with one.
        EXPECT_EQ(sprite_line_hardware(con, 0, nullptr, nullptr), c.events) << c.x0 << ", " << c.x1;
        uint8_t line[FrameLineBytes] = {};
        EXPECT_EQ(sprite_line_hardware(con, 0, line, nullptr), c.events) << c.x0 << ", " << c.x1;
    }
}

TEST(HardwareVdcPorts, FiveSelectBitsAndRegistersThatDoNotExistIgnored) {
    FreshConsole fresh;
    Console& con = fresh.con;
    Put(con, 0x25, 0x1234);  // the chip decodes five bits: register 5
    EXPECT_EQ(con.vdc.registers[5], 0x1234);
    // A fresh console's registers are 0, so a value kept by mistake would show.
    for (uint8_t reg : {3, 4, 20, 31}) {
        Put(con, reg, 0xBEEF);
        EXPECT_EQ(con.vdc.registers[reg], 0) << int{reg};
    }
}

// The chip copies length + 1 words. The source counts up and, with the down bit set, the
// destination counts down, each ending one step past the block.
TEST(HardwareVdcDma, LengthZeroCopiesOneWordAndTheRegistersEndPastTheBlock) {
    FreshConsole fresh;
    Console& con = fresh.con;
    Words(con, 0x7FFF, {0xABCD});
    Put(con, VdcRegDmaControl, VdcDmaDestinationDown);
    Put(con, VdcRegDmaSource, 0x7FFF);
    Put(con, VdcRegDmaDestination, 0x0100);
    // Writing the length starts the copy, so control, source and destination must be set before
    // it.
    Put(con, VdcRegDmaLength, 0);
    EXPECT_EQ(con.vdc.vram[0x0100], 0xABCD);
    // A second word would have landed here.
    EXPECT_EQ(con.vdc.vram[0x00FF], 0);
    // The register runs on to 0x8000 and does not wrap at the end of VRAM.
    EXPECT_EQ(con.vdc.registers[VdcRegDmaSource], 0x8000);
    EXPECT_EQ(con.vdc.registers[VdcRegDmaDestination], 0x00FF);
    EXPECT_EQ(con.vdc.registers[VdcRegDmaLength], 0xFFFF);
    EXPECT_EQ(con.vdcHw.events, VdcStatusVramDmaDone);
}

}  // namespace

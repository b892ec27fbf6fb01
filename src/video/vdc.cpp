#include "video/vdc.h"

#include "core/console.h"

#include <cstdio>
#include <cstring>

#include "core/interrupts.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"

// Runs once at start-up, while the pixel bytes, pair tables and pattern cache
// are still all zero and so already agree with the cleared VRAM and colours.
void video_reset(Console& con) {
    std::memset(con.vdc.vram, 0, sizeof con.vdc.vram);
    std::memset(con.vdc.registers, 0, sizeof con.vdc.registers);
    con.vdc.line_counter = 0;
    con.vdc.increment = 1;
    std::memset(con.vce.colours, 0, sizeof con.vce.colours);
    // Copied from the cleared VRAM the table is all zero, and what the
    // drawing derives from it matches.
    sprite_table_copy(con);
}

void vdc_select(Console& con, uint8_t value) { con.vdc.selected = value % VdcSelectableRegisters; }

void vdc_write_low(Console& con, uint8_t value) {
    uint16_t& reg = con.vdc.registers[con.vdc.selected];
    reg = static_cast<uint16_t>((reg & 0xFF00) | value);
    switch (con.vdc.selected) {
    case VdcRegScrollY:
        con.vdc.bg_row_counter = static_cast<uint16_t>((con.vdc.bg_row_counter & 0xFF00) | value);
        break;
    case VdcRegScreenSize: {
        static constexpr uint16_t WidthShift[4] = {2, 3, 4, 4};
        con.vdc.bat_width_shift = WidthShift[(value >> 4) & 3];
        con.vdc.bat_width_mask = static_cast<uint16_t>((8 << con.vdc.bat_width_shift) - 1);
        con.vdc.bat_height_mask = (value & 0x40) ? 0x01F8 : 0x00F8;
        break;
    }
    default: break;
    }
}

void vdc_write_high(Console& con, uint8_t value) {
    uint16_t& reg = con.vdc.registers[con.vdc.selected];
    reg = static_cast<uint16_t>((reg & 0x00FF) | (value << 8));
    switch (con.vdc.selected) {
    case VdcRegData: {
        const uint16_t address = con.vdc.registers[VdcRegWriteAddress] & VramAddressMask;
        con.vdc.vram[address] = reg;
        pattern_cache_update(con, address);
        con.vdc.registers[VdcRegWriteAddress] =
            static_cast<uint16_t>(con.vdc.registers[VdcRegWriteAddress] + con.vdc.increment);
        break;
    }
    case VdcRegControl: {
        static constexpr uint16_t Increment[4] = {1, 32, 64, 128};
        con.vdc.increment = Increment[(value >> 3) & 3];
        break;
    }
    case VdcRegScrollY:
        // The line being drawn has already taken its row: the new scroll
        // shows from the next line, one row on.
        con.vdc.bg_row_counter = static_cast<uint16_t>((value << 8 | (con.vdc.bg_row_counter & 0xFF)) + 1);
        break;
    default: break;
    }
}

bool video_write(Console& con, uint16_t address, uint8_t value) {
    switch (address & 0xFF) {
    case 0: vdc_select(con, value); return true;
    case 2: vdc_write_low(con, value); return true;
    case 3: vdc_write_high(con, value); return true;
    default: return false;
    }
}

std::optional<uint8_t> video_read(Console& con, uint16_t address) {
    uint16_t& readAddress = con.vdc.registers[VdcRegReadAddress];
    switch (address & 0xFF) {
    case 0: return static_cast<uint8_t>(con.vdc.status);
    case 2: return static_cast<uint8_t>(con.vdc.vram[readAddress & VramAddressMask]);
    case 3: {
        // Reads always step by one word, whatever the write increment.
        const uint8_t high = static_cast<uint8_t>(con.vdc.vram[readAddress & VramAddressMask] >> 8);
        readAddress = static_cast<uint16_t>(readAddress + 1);
        return high;
    }
    default: return std::nullopt;
    }
}

void vdc_line_events(Console& con) {
    const uint32_t line = con.vdc.line_counter;
    const uint16_t control = con.vdc.registers[VdcRegControl];
    uint16_t status = line >= VblankLine ? VdcStatusVblank : 0;
    if ((control & VdcControlVblankIrq) && line == VblankLine)
        RequestInterrupt(con, IrqVdc);
    // The compare value counts from 64 at the top of the frame.
    if ((control & VdcControlRasterIrq) && con.vdc.registers[VdcRegRasterCompare] == line + 64) {
        status |= VdcStatusRaster;
        RequestInterrupt(con, IrqVdc);
    }
    con.vdc.status = status;
}

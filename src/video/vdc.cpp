#include "video/vdc.h"

#include <cstdio>
#include <cstring>

#include "core/interrupts.h"
#include "core/safe_file.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"

// Runs once at start-up, while the pixel bytes, pair tables and pattern cache
// are still all zero and so already agree with the cleared VRAM and colours.
void video_reset() {
    std::memset(vdc.vram, 0, sizeof vdc.vram);
    std::memset(vdc.registers, 0, sizeof vdc.registers);
    vdc.line_counter = 0;
    vdc.increment = 1;
    std::memset(vce.colours, 0, sizeof vce.colours);
    // Copied from the cleared VRAM the table is all zero, and what the
    // drawing derives from it matches.
    sprite_table_copy();
}

void vdc_select(uint8_t value) { vdc.selected = value % VdcSelectableRegisters; }

void vdc_write_low(uint8_t value) {
    uint16_t& reg = vdc.registers[vdc.selected];
    reg = static_cast<uint16_t>((reg & 0xFF00) | value);
    switch (vdc.selected) {
    case VdcRegScrollY:
        vdc.bg_row_counter = static_cast<uint16_t>((vdc.bg_row_counter & 0xFF00) | value);
        break;
    case VdcRegScreenSize: {
        static constexpr uint16_t WidthShift[4] = {2, 3, 4, 4};
        vdc.bat_width_shift = WidthShift[(value >> 4) & 3];
        vdc.bat_width_mask = static_cast<uint16_t>((8 << vdc.bat_width_shift) - 1);
        vdc.bat_height_mask = (value & 0x40) ? 0x01F8 : 0x00F8;
        break;
    }
    default: break;
    }
}

void vdc_write_high(uint8_t value) {
    uint16_t& reg = vdc.registers[vdc.selected];
    reg = static_cast<uint16_t>((reg & 0x00FF) | (value << 8));
    switch (vdc.selected) {
    case VdcRegData: {
        const uint16_t address = vdc.registers[VdcRegWriteAddress] & VramAddressMask;
        vdc.vram[address] = reg;
        pattern_cache_update(address);
        vdc.registers[VdcRegWriteAddress] =
            static_cast<uint16_t>(vdc.registers[VdcRegWriteAddress] + vdc.increment);
        break;
    }
    case VdcRegControl: {
        static constexpr uint16_t Increment[4] = {1, 32, 64, 128};
        vdc.increment = Increment[(value >> 3) & 3];
        break;
    }
    case VdcRegScrollY:
        // The line being drawn has already taken its row: the new scroll
        // shows from the next line, one row on.
        vdc.bg_row_counter = static_cast<uint16_t>((value << 8 | (vdc.bg_row_counter & 0xFF)) + 1);
        break;
    default: break;
    }
}

bool video_write(uint16_t address, uint8_t value) {
    switch (address & 0xFF) {
    case 0: vdc_select(value); return true;
    case 2: vdc_write_low(value); return true;
    case 3: vdc_write_high(value); return true;
    default: return false;
    }
}

std::optional<uint8_t> video_read(uint16_t address) {
    uint16_t& readAddress = vdc.registers[VdcRegReadAddress];
    switch (address & 0xFF) {
    case 0: return static_cast<uint8_t>(vdc.status);
    case 2: return static_cast<uint8_t>(vdc.vram[readAddress & VramAddressMask]);
    case 3: {
        // Reads always step by one word, whatever the write increment.
        const uint8_t high = static_cast<uint8_t>(vdc.vram[readAddress & VramAddressMask] >> 8);
        readAddress = static_cast<uint16_t>(readAddress + 1);
        return high;
    }
    default: return std::nullopt;
    }
}

void vdc_line_events() {
    const uint32_t line = vdc.line_counter;
    const uint16_t control = vdc.registers[VdcRegControl];
    uint16_t status = line >= VblankLine ? VdcStatusVblank : 0;
    if ((control & VdcControlVblankIrq) && line == VblankLine)
        RequestInterrupt(IrqVdc);
    // The compare value counts from 64 at the top of the frame.
    if ((control & VdcControlRasterIrq) && vdc.registers[VdcRegRasterCompare] == line + 64) {
        status |= VdcStatusRaster;
        RequestInterrupt(IrqVdc);
    }
    vdc.status = status;
}

void video_dump() {
    if (FILE* f = OpenDumpFile("vram.bin")) {
        // Words are stored as the host holds them; write them little-endian whatever the host.
        for (uint16_t word : vdc.vram) {
            std::fputc(word & 0xFF, f);
            std::fputc(word >> 8, f);
        }
        std::fclose(f);
    }
    // Text-mode lines of the original platform: CR-LF on every system.
    if (FILE* f = OpenDumpFile("vregs.bin")) {
        for (int r = 0; r < VdcDumpedRegisters; ++r)
            std::fprintf(f, "%2i %4.4X\r\n", r, static_cast<unsigned>(vdc.registers[r]));
        std::fclose(f);
    }
}

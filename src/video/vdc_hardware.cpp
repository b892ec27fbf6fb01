#include "video/vdc_hardware.h"

#include "core/interrupts.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

// Registers 3, 4 and 20-31 do not exist on the chip: writes to them go nowhere.
bool RegisterExists(uint16_t reg) { return reg <= VdcRegLastUsed && reg != 3 && reg != 4; }

void FillReadBuffer() { vdcHw.readBuffer = vdc.vram[vdc.registers[VdcRegReadAddress] & VramAddressMask]; }

// The whole block at once; the program sees it done from the line's events on.
void VramDma() {
    uint16_t* const regs = vdc.registers;
    const uint16_t control = regs[VdcRegDmaControl];
    const uint16_t sourceStep = (control & VdcDmaSourceDown) ? 0xFFFF : 1;
    const uint16_t destinationStep = (control & VdcDmaDestinationDown) ? 0xFFFF : 1;
    uint16_t& source = regs[VdcRegDmaSource];
    uint16_t& destination = regs[VdcRegDmaDestination];
    uint16_t& length = regs[VdcRegDmaLength];
    // LENR + 1 words: the register counts down through 0 to 0xFFFF.
    do {
        const uint16_t to = destination & VramAddressMask;
        vdc.vram[to] = vdc.vram[source & VramAddressMask];
        pattern_cache_update(to);
        source = static_cast<uint16_t>(source + sourceStep);
        destination = static_cast<uint16_t>(destination + destinationStep);
    } while (length-- != 0);
    vdcHw.events |= VdcStatusVramDmaDone;
}

}  // namespace

void vdc_hardware_reset() {
    vdcHw = {};
    vdc_frame_start_hardware();
}

void vdc_select_hardware(uint8_t value) { vdc.selected = value & 0x1F; }

void vdc_write_low_hardware(uint8_t value) {
    if (RegisterExists(vdc.selected))
        vdc_write_low(value);
}

void vdc_write_high_hardware(uint8_t value) {
    if (!RegisterExists(vdc.selected))
        return;
    vdc_write_high(value);
    switch (vdc.selected) {
    case VdcRegReadAddress: FillReadBuffer(); break;
    case VdcRegDmaLength: VramDma(); break;
    case VdcRegSpriteTable: vdcHw.satbPending = true; break;
    default: break;
    }
}

void video_write_hardware(uint16_t port, uint8_t value) {
    switch (port & 3) {
    case 0: vdc_select_hardware(value); return;
    case 2: vdc_write_low_hardware(value); return;
    case 3: vdc_write_high_hardware(value); return;
    default: return;  // the decoder answers port 1 itself
    }
}

uint8_t video_read_hardware(uint16_t port) {
    switch (port & 3) {
    case 0: {
        // Reading the status clears its event bits and takes back IRQ1.
        const uint8_t status = static_cast<uint8_t>(vdc.status);
        vdc.status &= static_cast<uint16_t>(~VdcStatusCleared);
        WithdrawInterrupt(IrqVdc);
        return status;
    }
    case 2: return static_cast<uint8_t>(vdcHw.readBuffer);
    case 3: {
        const uint8_t high = static_cast<uint8_t>(vdcHw.readBuffer >> 8);
        // Only a read of the data register moves on, by the write's increment.
        if (vdc.selected == VdcRegData) {
            uint16_t& address = vdc.registers[VdcRegReadAddress];
            address = static_cast<uint16_t>(address + vdc.increment);
            FillReadBuffer();
        }
        return high;
    }
    default: return 0;  // the decoder answers port 1 itself
    }
}

void vdc_frame_start_hardware() {
    vdcHw.frameLine = 0;
    vdcHw.frameLines = (vce.control & VceControlLongFrame) ? HwLongFrameLines : HwFrameLines;
    const uint16_t vertical = vdc.registers[VdcRegVerticalSync];
    const uint32_t start = (vertical & 0x1F) + (vertical >> 8) + 3;
    const uint32_t end = start + (vdc.registers[VdcRegVerticalDisplay] & 0x1FF) + 1;
    vdcHw.windowStart = static_cast<uint16_t>(start < vdcHw.frameLines ? start : vdcHw.frameLines);
    vdcHw.windowEnd = static_cast<uint16_t>(end < vdcHw.frameLines ? end : vdcHw.frameLines);
}

bool vdc_frame_line_hardware() {
    const uint16_t line = ++vdcHw.frameLine;
    vdcHw.raster = (vdcHw.raster + 1) & 0x3FF;  // a 10-bit counter
    if (line == vdcHw.windowStart) {
        vdcHw.raster = HwRasterTop;
        vdc.bg_row_counter = vdc.registers[VdcRegScrollY];
    }
    if (line == vdcHw.windowEnd) {
        vdcHw.events |= VdcStatusVblank;
        if (vdcHw.satbPending || (vdc.registers[VdcRegDmaControl] & VdcDmaSatbRepeat)) {
            vdcHw.satbPending = false;
            sprite_table_copy_hardware();
            vdcHw.events |= VdcStatusSatbDone;
        }
    }
    return line >= vdcHw.frameLines;
}

// A status bit is latched only while its interrupt is enabled, and then
// requests IRQ1 until the status is read.
void vdc_line_events_hardware() {
    const uint16_t control = vdc.registers[VdcRegControl];
    const uint16_t dma = vdc.registers[VdcRegDmaControl];
    uint8_t events = vdcHw.events;
    if ((vdc.registers[VdcRegRasterCompare] & 0x3FF) == vdcHw.raster)
        events |= VdcStatusRaster;
    // Control bits 0-2 enable status bits 0-2, bit 3 the blank's bit 5; DMA
    // control bits 0-1 enable bits 3-4.
    const uint8_t enabled =
        static_cast<uint8_t>((control & 0x07) | (control & 0x08) << 2 | (dma & 0x03) << 3);
    vdcHw.events = 0;
    if (const uint8_t latched = events & enabled) {
        vdc.status |= latched;
        LatchInterrupt(IrqVdc);
    }
}

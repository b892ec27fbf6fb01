#include "video/vdc_hardware.h"

#include "core/console.h"

#include "core/interrupts.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

// Registers 3, 4 and 20-31 do not exist on the chip: writes to them go nowhere.
bool RegisterExists(uint16_t reg) { return reg <= VdcRegLastUsed && reg != 3 && reg != 4; }

void FillReadBuffer(Console& con) { con.vdcHw.readBuffer = con.vdc.vram[con.vdc.registers[VdcRegReadAddress] & VramAddressMask]; }

// The whole block at once; the program sees it done from the line's events on.
void VramDma(Console& con) {
    uint16_t* const regs = con.vdc.registers;
    const uint16_t control = regs[VdcRegDmaControl];
    const uint16_t sourceStep = (control & VdcDmaSourceDown) ? 0xFFFF : 1;
    const uint16_t destinationStep = (control & VdcDmaDestinationDown) ? 0xFFFF : 1;
    uint16_t& source = regs[VdcRegDmaSource];
    uint16_t& destination = regs[VdcRegDmaDestination];
    uint16_t& length = regs[VdcRegDmaLength];
    // LENR + 1 words: the register counts down through 0 to 0xFFFF.
    do {
        const uint16_t to = destination & VramAddressMask;
        con.vdc.vram[to] = con.vdc.vram[source & VramAddressMask];
        pattern_cache_update(con, to);
        source = static_cast<uint16_t>(source + sourceStep);
        destination = static_cast<uint16_t>(destination + destinationStep);
    } while (length-- != 0);
    con.vdcHw.events |= VdcStatusVramDmaDone;
}

}  // namespace

void vdc_hardware_reset(Console& con) {
    con.vdcHw = {};
    vdc_frame_start_hardware(con);
    con.hwShape.shown = con.hwShape.width;
}

void vdc_select_hardware(Console& con, uint8_t value) { con.vdc.selected = value & 0x1F; }

void vdc_write_low_hardware(Console& con, uint8_t value) {
    if (RegisterExists(con.vdc.selected))
        vdc_write_low(con, value);
}

void vdc_write_high_hardware(Console& con, uint8_t value) {
    if (!RegisterExists(con.vdc.selected))
        return;
    vdc_write_high(con, value);
    switch (con.vdc.selected) {
    case VdcRegReadAddress: FillReadBuffer(con); break;
    case VdcRegDmaLength: VramDma(con); break;
    case VdcRegSpriteTable: con.vdcHw.satbPending = true; break;
    default: break;
    }
}

void video_write_hardware(Console& con, uint16_t port, uint8_t value) {
    switch (port & 3) {
    case 0: vdc_select_hardware(con, value); return;
    case 2: vdc_write_low_hardware(con, value); return;
    case 3: vdc_write_high_hardware(con, value); return;
    default: return;  // the decoder answers port 1 itself
    }
}

uint8_t video_read_hardware(Console& con, uint16_t port) {
    switch (port & 3) {
    case 0: {
        // Reading the status clears its event bits and takes back IRQ1.
        const uint8_t status = static_cast<uint8_t>(con.vdc.status);
        con.vdc.status &= static_cast<uint16_t>(~VdcStatusCleared);
        WithdrawInterrupt(con, IrqVdc);
        return status;
    }
    case 2: return static_cast<uint8_t>(con.vdcHw.readBuffer);
    case 3: {
        const uint8_t high = static_cast<uint8_t>(con.vdcHw.readBuffer >> 8);
        // Only a read of the data register moves on, by the write's increment.
        if (con.vdc.selected == VdcRegData) {
            uint16_t& address = con.vdc.registers[VdcRegReadAddress];
            address = static_cast<uint16_t>(address + con.vdc.increment);
            FillReadBuffer(con);
        }
        return high;
    }
    default: return 0;  // the decoder answers port 1 itself
    }
}

void vdc_picture_shape_hardware(Console& con) {
    // By dot clock: where the usual settings open the window, and the colour
    // encoder's line (1365 master clocks) in whole characters.
    static constexpr int16_t LeftDots[4] = {48, 64, 128, 128};
    static constexpr int16_t LineLimit[4] = {336, 448, 512, 512};
    // HSW 0 and HDS 0 open the window 16 dots after the sync.
    static_assert(16 - LeftDots[3] >= HwWindowLeftmost, "the earliest window fits left of the picture");
    const int clock = con.vce.control & VceControlDotClock;
    const int window = 8 * ((con.vdc.registers[VdcRegDisplayWidth] & 0x7F) + 1);
    const int limit = LineLimit[clock];
    con.hwShape.width = static_cast<int16_t>(window < HwPictureMinWidth ? HwPictureMinWidth : window > limit ? limit : window);
    con.hwShape.leftDots = LeftDots[clock];
}

void vdc_frame_start_hardware(Console& con) {
    vdc_picture_shape_hardware(con);
    con.vdcHw.frameLine = 0;
    con.vdcHw.frameLines = (con.vce.control & VceControlLongFrame) ? HwLongFrameLines : HwFrameLines;
    const uint16_t vertical = con.vdc.registers[VdcRegVerticalSync];
    const uint32_t start = (vertical & 0x1F) + (vertical >> 8) + 3;
    const uint32_t end = start + (con.vdc.registers[VdcRegVerticalDisplay] & 0x1FF) + 1;
    con.vdcHw.windowStart = static_cast<uint16_t>(start < con.vdcHw.frameLines ? start : con.vdcHw.frameLines);
    con.vdcHw.windowEnd = static_cast<uint16_t>(end < con.vdcHw.frameLines ? end : con.vdcHw.frameLines);
}

bool vdc_frame_line_hardware(Console& con) {
    const uint16_t line = ++con.vdcHw.frameLine;
    con.vdcHw.raster = (con.vdcHw.raster + 1) & 0x3FF;  // a 10-bit counter
    if (line == con.vdcHw.windowStart) {
        con.vdcHw.raster = HwRasterTop;
        con.vdc.bg_row_counter = con.vdc.registers[VdcRegScrollY];
    }
    if (line == con.vdcHw.windowEnd) {
        con.vdcHw.events |= VdcStatusVblank;
        if (con.vdcHw.satbPending || (con.vdc.registers[VdcRegDmaControl] & VdcDmaSatbRepeat)) {
            con.vdcHw.satbPending = false;
            sprite_table_copy_hardware(con);
            con.vdcHw.events |= VdcStatusSatbDone;
        }
    }
    return line >= con.vdcHw.frameLines;
}

// A status bit is latched only while its interrupt is enabled, and then
// requests IRQ1 until the status is read.
void vdc_line_events_hardware(Console& con) {
    const uint16_t control = con.vdc.registers[VdcRegControl];
    const uint16_t dma = con.vdc.registers[VdcRegDmaControl];
    uint8_t events = con.vdcHw.events;
    if ((con.vdc.registers[VdcRegRasterCompare] & 0x3FF) == con.vdcHw.raster)
        events |= VdcStatusRaster;
    // Control bits 0-2 enable status bits 0-2, bit 3 the blank's bit 5; DMA
    // control bits 0-1 enable bits 3-4.
    const uint8_t enabled =
        static_cast<uint8_t>((control & 0x07) | (control & 0x08) << 2 | (dma & 0x03) << 3);
    con.vdcHw.events = 0;
    if (const uint8_t latched = events & enabled) {
        con.vdc.status |= latched;
        LatchInterrupt(con, IrqVdc);
    }
}

// The video display controller (HuC6270) as the CPU sees it: VRAM, the register
// file behind a select port and a two-byte data port, the status port, the
// per-line status and interrupt events.
//
// The CPU reaches it two ways: through the I/O page (video_write, video_read,
// by the low address byte: 0 select/status, 2 data low, 3 data high) and
// directly from ST0/ST1/ST2 (vdc_select, vdc_write_low, vdc_write_high). The
// renderer reads the registers and advances the two counters; the scheduler
// calls vdc_line_events right after each render_line.
//
//   VdcState, vdc          VRAM, registers, derived screen-size fields, counters
//   VdcReg*, VdcControl*, VdcStatus*   register numbers, control and status bits
//   VblankLine             the line counter's value during the vertical blank
//
// vdc.cpp:
//   video_reset            clears VRAM, registers, colours, sprite table, line counter
//   vdc_select, vdc_write_low, vdc_write_high   the ports, also used by ST0/ST1/ST2
//   video_write, video_read                      the I/O page's entries
//   vdc_line_events        status word and IRQ1 after each line
#pragma once

#include <cstdint>

struct Console;
#include <optional>

inline constexpr int VramWords = 32768;
inline constexpr uint16_t VramAddressMask = VramWords - 1;
inline constexpr int VdcRegisters = 32;
inline constexpr int VdcSelectableRegisters = 31;
inline constexpr int VdcDumpedRegisters = 20;

// Lines per frame as the line counter sees them: 0-239 drawn, 240 the
// vertical blank that ends the frame.
inline constexpr uint32_t VblankLine = 240;

enum : uint8_t {
    VdcRegWriteAddress = 0,
    VdcRegReadAddress = 1,
    VdcRegData = 2,
    VdcRegControl = 5,
    VdcRegRasterCompare = 6,
    VdcRegScrollX = 7,
    VdcRegScrollY = 8,
    VdcRegScreenSize = 9,
    VdcRegDisplayWidth = 11,
    VdcRegSpriteTable = 19,
};

enum : uint16_t {
    VdcControlRasterIrq = 0x0004,
    VdcControlVblankIrq = 0x0008,
    VdcControlSprites = 0x0040,
    VdcControlBackground = 0x0080,
};

enum : uint16_t {
    VdcStatusRaster = 0x04,
    VdcStatusVblank = 0x20,
};

struct VdcState {
    uint16_t vram[VramWords];  // every access takes its address AND 0x7FFF
    uint16_t registers[VdcRegisters];
    uint16_t selected;   // 0-30
    uint16_t increment;  // added to the write address after each VRAM write

    // From the low byte of register 9; all 0 until it is first written.
    uint16_t bat_width_shift;  // log2(width in tiles) - 3: 2, 3 or 4
    uint16_t bat_width_mask;   // width in tiles - 1: 31, 63 or 127
    uint16_t bat_height_mask;  // 0x00F8 (32 tile rows) or 0x01F8 (64)

    uint16_t status;          // rewritten after every line
    uint16_t bg_row_counter;  // virtual-screen row of the next background line
    uint32_t line_counter;    // line the renderer handles next, 0-240
};

void video_reset(Console& con);
void vdc_select(Console& con, uint8_t value);
void vdc_write_low(Console& con, uint8_t value);
void vdc_write_high(Console& con, uint8_t value);
// False (nullopt) for an address that is no port; the I/O page reports it.
bool video_write(Console& con, uint16_t address, uint8_t value);
std::optional<uint8_t> video_read(Console& con, uint16_t address);
void vdc_line_events(Console& con);

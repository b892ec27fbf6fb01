// The video display controller (HuC6270) as the CPU sees it: VRAM, the register
// file behind a select port and a two-byte data port, the status port, the
// per-line status and interrupt events, and the dump files.
//
//   VdcState, vdc          VRAM, registers and counters
//   video_reset            clears VRAM, registers and the line counter
//   vdc_select, vdc_write_low, vdc_write_high   the ports, also used by ST0/ST1/ST2
//   video_write, video_read                      the I/O page's entries
//   vdc_line_events        status word and IRQ1 after each line
//   video_dump             "vram.bin" and "vregs.bin"
#pragma once

#include <cstdint>

inline constexpr int VramWords = 32768;
inline constexpr int VdcRegisters = 32;
inline constexpr int VdcDumpedRegisters = 20;

struct VdcState {
    uint16_t vram[VramWords];
    uint16_t registers[VdcRegisters];
    uint16_t selected;
    uint16_t increment;
    uint16_t bat_width_shift;
    uint16_t bat_width_mask;
    uint16_t bat_height_mask;
    uint16_t status;
    uint16_t bg_row_counter;
    uint32_t line_counter;
};
inline VdcState vdc;

void video_reset();
void vdc_select(uint8_t value);
void vdc_write_low(uint8_t value);
void vdc_write_high(uint8_t value);
void video_write(uint16_t address, uint8_t value);
uint8_t video_read(uint16_t address);
void vdc_line_events();
void video_dump();

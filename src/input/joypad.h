// The joypad port: one pad read as a nibble chosen by the select line.
//
//   PadState, pad          mode word, last nibble, read mask
//   pad_write, pad_read    the I/O page's entries
#pragma once

#include <cstdint>

struct PadState {
    // Bit 0: pad live. Bit 1: keyboard and joystick scanning allowed.
    uint16_t JoypadMode;
    uint16_t pad_nibble;  // 1 = released
    uint16_t pad_mask;
};
inline PadState pad;

void pad_write(uint16_t address, uint8_t value);
uint8_t pad_read(uint16_t address);

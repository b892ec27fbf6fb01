// The joypad port: one pad read as a 4-bit nibble chosen by the select line
// the program last wrote, with the region bits ORed in. The frame's pad
// record (Console::input, pushed by the host) is sampled when the program
// writes the port, never when it reads it.
//
//   PadState           mode word, last nibble, read mask, region bits
//   pad_write          samples the record; its wake request makes the pad live
//   pad_write_live     the chip's rules (-hw): live from the start
//   pad_read           (mask AND nibble) OR region; no side effect
//   pad_scan           the nibble for one select line, from the record
//
// Nibble bits, 0 = pressed:
//   select line 1:  0 Up        1 Right      2 Down    3 Left
//   select line 0:  0 Button I  1 Button II  2 Select  3 Run
#pragma once

#include <cstdint>

struct Console;

// JoypadMode bits
enum : uint16_t {
    PadLive = 0x01,    // host input is scanned
    PadAnalog = 0x02,  // keyboard and joystick scanning allowed ("-analog")
    PadModeHeld = 0x07,  // what a write during a wake request sets, for the rest of the run
};

struct PadState {
    uint16_t JoypadMode;
    uint16_t pad_nibble;  // low 4 bits, 1 = released
    uint16_t pad_mask;    // applied to pad_nibble on reads
    uint8_t region;       // 0x40 US, 0x00 Japan: set from the options at start-up
};

// joypad.cpp
void pad_write(Console& con, uint16_t address, uint8_t value);
void pad_write_live(Console& con, uint16_t address, uint8_t value);
uint8_t pad_read(Console& con, uint16_t address);
void pad_scan(Console& con, uint8_t value);
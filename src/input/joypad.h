// The joypad port: one pad read as a 4-bit nibble chosen by the select line
// the program last wrote, with the region bits ORed in. The host keyboard and
// the first joystick are sampled when the program writes the port, never when
// it reads it. Emulation thread only.
//
//   PadState, pad      mode word, last nibble, read mask, region bits
//   pad_write          samples the host input (the H key makes the pad live)
//   pad_write_live     the chip's rules (-hw): live from the start, H is a key like any other
//   pad_read           (mask AND nibble) OR region; no side effect
//   pad_scan           the nibble for one select line, from keys and joystick
//   joystick_poll      the first joystick as six bits
//
// Nibble bits, 0 = pressed:
//   select line 1:  0 Up        1 Right      2 Down    3 Left
//   select line 0:  0 Button I  1 Button II  2 Select  3 Run
// Keyboard: arrows; Shift = I, Control = II, Space = Select, Return = Run.
// Joystick: positions beyond 0x4000 / 0xC000; button 2 = I, button 1 = II.
#pragma once

#include <cstdint>

// JoypadMode bits
enum : uint16_t {
    PadLive = 0x01,    // host input is scanned
    PadAnalog = 0x02,  // keyboard and joystick scanning allowed ("-analog")
    PadModeHeld = 0x07,  // what holding H during a write sets, for the rest of the run
};

struct PadState {
    uint16_t JoypadMode;
    uint16_t pad_nibble;  // low 4 bits, 1 = released
    uint16_t pad_mask;    // applied to pad_nibble on reads
    uint8_t region;       // 0x40 US, 0x00 Japan: set from the options at start-up
};
inline PadState pad;

// joystick_poll bits
enum : uint8_t {
    JoyButton1 = 0x01,
    JoyButton2 = 0x02,
    JoyUp = 0x04,
    JoyDown = 0x08,
    JoyLeft = 0x10,
    JoyRight = 0x20,
};

// joypad.cpp
void pad_write(uint16_t address, uint8_t value);
void pad_write_live(uint16_t address, uint8_t value);
uint8_t pad_read(uint16_t address);
void pad_scan(uint8_t value);
uint8_t joystick_poll();

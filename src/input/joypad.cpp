#include "input/joypad.h"

#include "core/console.h"

namespace {

constexpr uint16_t Released = 0x000F;

}  // namespace

// Select line 1 reads the directions (Up, Right, Down, Left in bits 0-3),
// select line 0 the buttons (I, II, Select, Run): the high and low nibble of
// the frame's pad record.
void pad_scan(Console& con, uint8_t value) {
    const uint8_t held = (value & 1) ? con.input.pad >> 4 : con.input.pad & 0x0F;
    con.pad.pad_nibble = static_cast<uint16_t>(Released & ~held);
}

void pad_write(Console& con, uint16_t, uint8_t value) {
    if (con.input.wake) {
        // The mask is only set by writes while the pad is not live; a pad made
        // live by the very first write would otherwise read as every button
        // pressed for the rest of the run.
        if (!(con.pad.JoypadMode & PadLive))
            con.pad.pad_mask = Released;
        con.pad.JoypadMode = PadModeHeld;
    }
    if (con.pad.JoypadMode & PadLive) {
        if (con.pad.JoypadMode & PadAnalog)
            pad_scan(con, value);
        else
            con.pad.pad_nibble = Released;
    } else {
        con.pad.pad_nibble = Released;
        con.pad.pad_mask = Released;
    }
}

// "-noanalog" still turns the scanning off.
void pad_write_live(Console& con, uint16_t, uint8_t value) {
    con.pad.pad_mask = Released;
    if (con.pad.JoypadMode & PadAnalog)
        pad_scan(con, value);
    else
        con.pad.pad_nibble = Released;
}

uint8_t pad_read(Console& con, uint16_t) {
    return static_cast<uint8_t>((con.pad.pad_mask & con.pad.pad_nibble) | con.pad.region);
}

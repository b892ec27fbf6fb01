// The first joystick as the pad reads it: position on 0..0xFFFF and two buttons.
//
//   PadControls      what one reading of the device found
//   AxisPosition     an SDL axis value (-32768..32767) on the 0..0xFFFF scale
//   JoystickReading  the position and buttons, the D-pad (or hat) over the stick
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

struct PadControls {
    int16_t x, y;  // the stick, as SDL reports it (up and left negative)
    bool up, down, left, right;  // the D-pad, or the first hat
    bool button1, button2;
};

uint32_t AxisPosition(int16_t value);

// A D-pad direction held puts its axis at the end of the scale; with neither
// (or both) directions of an axis held, the stick decides.
JoystickPosition JoystickReading(const PadControls& controls);

}  // namespace platform::sdl

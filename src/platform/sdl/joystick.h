// The first joystick as the pad reads it: position on 0..0xFFFF and two buttons.
//
//   PadControls      what one reading of the device found
//   AxisPosition     an SDL axis value (-32768..32767) on the 0..0xFFFF scale
//   JoystickReading  the position and buttons, the D-pad (or hat) over the stick
//   AddControllerMappings  game-controller mappings from a file (SDL's database format)
#pragma once

#include <cstdint>
#include <string>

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

// Silent when the file is missing; anything else that keeps the mappings
// out (no regular file, larger than 1 MB, a line SDL refuses) is one line on
// standard error. Called when the joystick service starts.
void AddControllerMappings(const std::string& path);

}  // namespace platform::sdl

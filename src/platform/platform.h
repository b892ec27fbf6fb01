// The services the front end stands on. Each program links exactly one
// implementation (headless/, sdl/). Results: 0 success, negative failure.
//
//   keys       KeyHeld
//   joystick   JoystickCount, ReadJoystick
#pragma once

#include <cstdint>

#include "core/virtual_keys.h"

namespace platform {

// Is the key held at this moment (virtual-key codes of core/virtual_keys.h)?
bool KeyHeld(uint8_t virtualKey);

struct JoystickPosition {
    uint32_t x, y;     // 0..0xFFFF
    uint32_t buttons;  // bit 0 button 1, bit 1 button 2
};
int JoystickCount();
// The first joystick; negative when it cannot be read.
int ReadJoystick(JoystickPosition& position);

}  // namespace platform

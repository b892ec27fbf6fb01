// The services the front end stands on. Each program links exactly one
// implementation (headless/, sdl/). Results: 0 success, negative failure.
//
//   results    HResult and its codes
//   window     Window (opaque handle)
//   dialogs    MessageBox
//   keys       KeyHeld
//   joystick   JoystickCount, ReadJoystick
#pragma once

#include <cstdint>

#include "core/virtual_keys.h"

namespace platform {

// 0 success, negative failure, with the original platform's code values.
using HResult = int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005);

// The main window; null where no window exists.
struct Window;

enum : uint32_t {
    MB_OK = 0x00,
    MB_ICONINFORMATION = 0x40,
};
int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags);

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

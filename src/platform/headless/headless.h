// Control of the headless platform for tests and scripted runs.
//
//   SetKey, ReleaseAllKeys     key state seen by platform::KeyHeld
//   SetJoystick, UnplugJoystick the first joystick
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::headless {

void SetKey(uint8_t virtualKey, bool held);
void ReleaseAllKeys();

void SetJoystick(const JoystickPosition& position);
void UnplugJoystick();

}  // namespace platform::headless

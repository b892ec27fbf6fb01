// Control of the headless platform for tests and scripted runs.
//
//   SetKey, ReleaseAllKeys     key state seen by platform::KeyHeld
//   SetJoystick, UnplugJoystick the first joystick
//   MessageBoxes, ClearMessageBoxes   the message boxes shown so far
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

void SetKey(uint8_t virtualKey, bool held);
void ReleaseAllKeys();

void SetJoystick(const JoystickPosition& position);
void UnplugJoystick();

struct ShownMessageBox {
    std::string text;
    std::string caption;
    uint32_t flags;
};
const std::vector<ShownMessageBox>& MessageBoxes();
void ClearMessageBoxes();

}  // namespace platform::headless

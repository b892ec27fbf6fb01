#include "platform/headless/headless.h"

namespace {

bool keys[256];
bool joystickPresent;
platform::JoystickPosition joystick{0x8000, 0x8000, 0};

}  // namespace

namespace platform {

bool KeyHeld(uint8_t virtualKey) { return keys[virtualKey]; }

int JoystickCount() { return joystickPresent ? 1 : 0; }

int ReadJoystick(JoystickPosition& position) {
    if (!joystickPresent)
        return -1;
    position = joystick;
    return 0;
}

namespace headless {

void SetKey(uint8_t virtualKey, bool held) { keys[virtualKey] = held; }

void ReleaseAllKeys() {
    for (bool& k : keys)
        k = false;
}

void SetJoystick(const JoystickPosition& position) {
    joystick = position;
    joystickPresent = true;
}

void UnplugJoystick() { joystickPresent = false; }

}  // namespace headless
}  // namespace platform

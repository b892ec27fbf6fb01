// Keys, joystick and clock of the headless platform: whatever the control
// functions last set.
#include "platform/headless/headless.h"

namespace {

// One entry for each value of a uint8_t, so no key code can index outside it.
bool keys[256];
bool joystickPresent;
constexpr platform::JoystickPosition CentredJoystick{0x8000, 0x8000, 0};
platform::JoystickPosition joystick = CentredJoystick;
uint32_t clockMilliseconds;

}  // namespace

namespace platform {

bool KeyHeld(uint8_t virtualKey) { return keys[virtualKey]; }

int JoystickCount() { return joystickPresent ? 1 : 0; }

// Answers 0 for success and -1 without a joystick, when position is left untouched.
int ReadJoystick(JoystickPosition& position) {
    if (!joystickPresent)
        return -1;
    position = joystick;
    return 0;
}

uint32_t Milliseconds() { return clockMilliseconds; }

namespace headless {

void SetKey(uint8_t virtualKey, bool held) { keys[virtualKey] = held; }

void ReleaseAllKeys() {
    for (bool& k : keys)
        k = false;
}

// Plugs the joystick in as well; after UnplugJoystick this is the way to bring it back.
void SetJoystick(const JoystickPosition& position) {
    joystick = position;
    joystickPresent = true;
}

void UnplugJoystick() { joystickPresent = false; }

void SetClock(uint32_t milliseconds) { clockMilliseconds = milliseconds; }
// The clock moves only when told to. It wraps past 4294967295 to 0, so elapsed times should be
// taken as unsigned differences.
void AdvanceClock(uint32_t milliseconds) { clockMilliseconds += milliseconds; }

// Unlike UnplugJoystick, this also forgets the last position and centres the stick.
void ResetInput() {
    ReleaseAllKeys();
    joystickPresent = false;
    joystick = CentredJoystick;
    clockMilliseconds = 0;
}

}  // namespace headless
}  // namespace platform

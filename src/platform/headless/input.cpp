// Keys, joystick and clock of the headless platform: whatever the control
// functions last set.
#include <optional>

#include "platform/headless/headless.h"
#include "platform/headless/records.h"

namespace {

// 0x8000 is the middle of the 16-bit range 0 to 0xFFFF.
constexpr platform::JoystickPosition CentredJoystick{0x8000, 0x8000, 0};

struct InputRecords {
    bool keys[256]{};
    bool joystickPresent = false;
    platform::JoystickPosition joystick = CentredJoystick;
    uint32_t clockMilliseconds = 0;
};
std::optional<InputRecords>& records = *new std::optional<InputRecords>;  // never destroyed: see records.h

InputRecords& R() { return platform::headless::Live(records); }

}  // namespace

namespace platform {

// A uint8_t index covers exactly the 256 entries, so no range check is needed.
bool KeyHeld(uint8_t virtualKey) { return R().keys[virtualKey]; }

int JoystickCount() { return R().joystickPresent ? 1 : 0; }

int ReadJoystick(JoystickPosition& position) {
    // Without a joystick the answer is -1 and the caller's position is left unchanged.
    if (!R().joystickPresent)
        return -1;
    position = R().joystick;
    return 0;
}

uint32_t Milliseconds() { return R().clockMilliseconds; }

namespace headless {

void SetKey(uint8_t virtualKey, bool held) { R().keys[virtualKey] = held; }

void ReleaseAllKeys() {
    for (bool& k : R().keys)
        k = false;
}

void SetJoystick(const JoystickPosition& position) {
    // Setting a position also plugs the joystick in; no separate call does so.
    R().joystick = position;
    R().joystickPresent = true;
}

void UnplugJoystick() { R().joystickPresent = false; }

void SetClock(uint32_t milliseconds) { R().clockMilliseconds = milliseconds; }
// Unsigned addition wraps past 32 bits: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
void AdvanceClock(uint32_t milliseconds) { R().clockMilliseconds += milliseconds; }

// Starts with all keys up, no joystick and the clock at 0, replacing records that still exist.
void StartInput() { records.emplace(); }
void EndInput() { records.reset(); }

}  // namespace headless
}  // namespace platform

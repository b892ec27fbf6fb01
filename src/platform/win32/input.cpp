// Keys, joystick and clock of the win32 platform.
#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Polls the keyboard, the first joystick and the millisecond clock through Win32, keeping no state
// between calls.
static_assert(sizeof(JOYINFOEX) == 52);

// The top bit is the key's present state; the others are masked off.
bool KeyHeld(uint8_t virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

int JoystickCount() { return static_cast<int>(joyGetNumDevs()); }

int ReadJoystick(JoystickPosition& position) {
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
    // On failure position is left unchanged.
    if (joyGetPosEx(JOYSTICKID1, &info) != JOYERR_NOERROR)
        return -1;
    position = {info.dwXpos, info.dwYpos, info.dwButtons};
    return 0;
}

uint32_t Milliseconds() { return timeGetTime(); }

}  // namespace platform

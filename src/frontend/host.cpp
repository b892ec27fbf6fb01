// The console's requests, answered from the platform.
#include "core/host.h"

#include "platform/platform.h"

bool HostKeyDown(uint8_t virtualKey) { return platform::KeyHeld(virtualKey); }

bool HostJoystick(HostJoystickState& state) {
    platform::JoystickPosition p;
    if (platform::ReadJoystick(p) < 0)
        return false;
    state = {p.x, p.y, p.buttons};
    return true;
}

// Until the presenter exists every frame is drawn and handed over to nobody.
bool HostRenderEnabled() { return true; }
void PresentFrame() {}

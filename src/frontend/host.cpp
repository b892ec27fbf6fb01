// The console's requests, answered by the front end and its platform.
// PresentFrame is defined with the presenter (present.cpp).
#include "core/host.h"

#include "frontend/app_entry.h"
#include "frontend/debug_log.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/platform.h"

bool HostKeyDown(uint8_t virtualKey) { return platform::KeyHeld(virtualKey); }

bool HostJoystick(HostJoystickState& state) {
    if (!frontEndFlags.joystick_enabled)
        return false;
    platform::JoystickPosition p;
    if (platform::ReadJoystick(p) < 0)
        return false;
    state = {p.x, p.y, p.buttons};
    return true;
}

bool HostRenderEnabled() { return presentState.render_enabled != 0; }

void HostDebugLog(const char* text) { DebugLog("%s", text); }

void HostReportError(const char* text) {
    platform::MessageBox(presentState.window, text, AppTitle, platform::MB_OK | platform::MB_ICONERROR);
}

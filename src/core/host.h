// What the console asks of the program around it. The console links no answer:
// each program links one, the front end's (frontend/host.cpp and PresentFrame
// in frontend/present.cpp). The console never includes a front-end or
// platform header.
//
//   HostKeyDown          is a key held at this moment (virtual-key codes)
//   HostJoystick         the first joystick's position and buttons, if enabled
//   HostRenderEnabled    whether the renderer draws the current frame
//   PresentFrame         hands over a finished frame and pumps the window
//   HostDebugLog         one finished line of text for the debug log ("debug.txt")
//   HostReportError      a failure the user must hear of, such as lost saved games
#pragma once

#include <cstdint>

#include "core/virtual_keys.h"

bool HostKeyDown(uint8_t virtualKey);

struct HostJoystickState {
    uint32_t x, y;     // 0..0xFFFF
    uint32_t buttons;  // bit 0 button 1, bit 1 button 2
};
// False when the joystick is switched off in the menu or cannot be read.
bool HostJoystick(HostJoystickState& state);

bool HostRenderEnabled();

void PresentFrame();

void HostDebugLog(const char* text);

// The text is one sentence without a line end; the console has already
// printed it on standard error.
void HostReportError(const char* text);

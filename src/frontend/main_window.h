// The main window's procedure: presentation objects with the window's life,
// the layout with its size, the palette, the cursor in full screen, the
// one-second frame-rate timer, and the menu's pop-ups and commands.
//
//   FrameRateTimer, FrameRateTimerPeriod   timer 1, once a second
//   MainClientWidth, MainClientHeight      the client area made at creation
//   MainWindowProc                         one case per message
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t FrameRateTimer = 1;
inline constexpr uint32_t FrameRateTimerPeriod = 1000;
inline constexpr int32_t MainClientWidth = 320;
inline constexpr int32_t MainClientHeight = 240;

// ---- main_window.cpp ----
intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t first, intptr_t second);

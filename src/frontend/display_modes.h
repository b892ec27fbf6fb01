// Full-screen display modes: the 8-bit modes of the display service as items
// of the "Display &Mode" submenu, and entering and leaving full screen.
//
//   DisplayModeEntry, DisplayModeTable   the modes offered (the front end's displayModes)
//   AddDisplayMode            the enumeration callback, one mode per call
//   FindDisplayMode           the entry of a command number, or null
//   DisplayModeFits           whether the 320x240 picture fits the mode
//   EnterFullScreen, LeaveFullScreen, ReleaseFullScreenObjects
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t DisplayModeFirstCommand = 32700;
inline constexpr int DisplayModeCapacity = 100;

struct DisplayModeEntry {
    uint32_t command;          // DisplayModeFirstCommand + index
    platform::DisplayMode mode;  // the description the service gave, whole
};

struct DisplayModeTable {
    DisplayModeEntry entries[DisplayModeCapacity];
    int count;
    int first_position;  // position of the first mode item in the submenu
};

// ---- display_modes.cpp ----
// Always asks for the next mode; modes past the table's capacity are ignored.
bool AddDisplayMode(const platform::DisplayMode& mode, void* submenu);
const DisplayModeEntry* FindDisplayMode(uint32_t command);
bool DisplayModeFits(const platform::DisplayMode& mode);
// A mode the picture does not fit is never entered; where the screen does not
// end up with 8-bit pixels, the program stays in (or goes back to) its window.
void EnterFullScreen(platform::Window* window, const DisplayModeEntry& entry);
void LeaveFullScreen(platform::Window* window);
void ReleaseFullScreenObjects();

// The program's entry: front-end settings, the display service, the window
// class, the font, the main window, the argument vector (the command-line
// words, or the cartridge chosen in the open-file dialog, then "-run"), one
// RunEmulator call, and the shut-down in a fixed order.
//
//   AppTitle, MainWindowClass, IconResource, ArgumentCapacity
//   EmulatorEntry, emulatorEntry   what WinMain runs (RunEmulator)
//   WinMain                        called from each program's main
#pragma once

#include <cstddef>

#include "platform/platform.h"

inline constexpr const char* AppTitle = "Orbek/Win32";
inline constexpr const char* MainWindowClass = "Orbek Window";
inline constexpr int IconResource = 102;
inline constexpr int ArgumentCapacity = 16;  // "-run" included
inline constexpr size_t ChosenPathSize = 260;

// The emulator run; tests put a recorder in its place to see the vector.
using EmulatorEntry = int (*)(int argc, const char* const* argv);
extern EmulatorEntry emulatorEntry;

// ---- app_entry.cpp ----
int WinMain(int showCommand);
// The open-file dialog for a cartridge, as WinMain offers it; true when one was chosen.
bool ChooseCartridge(platform::Window* owner, char* path, size_t size);

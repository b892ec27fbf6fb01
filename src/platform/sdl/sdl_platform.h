// What the pieces of the SDL platform tell each other (not seen by the front
// end, which knows only platform/platform.h and platform/wave_out.h).
//
//   life      Platform: the records of the pieces below exist while one lives
//   program   StartProgram (the command line, the desktop-entry start)
//   video     StartVideo (SDL's video and events, until StopServices)
//   joystick  JoystickEvent (device events the message pump hands over),
//             PadKeyHeld (the pad's Select and Run for KeyHeld), StopJoysticks
//   dialogs   SetChooserFolder, ChooserFolder (where the file chooser opens)
//   screen    ImGuiWindowsHook, SetImGuiWindowsHook, ImGuiWindowsOpen (the
//             player's windows over the picture), ToggleDesktopFullScreen,
//             DesktopFullScreen
//   window    EscapeHook, SetEscapeHook (Escape closes a window over the picture)
//   screen    OverlayFont, PictureArea (the player's words over the picture)
// The pad mapping and turbo rate are set through key_map.h, the scaling of
// the picture through picture_scaling.h.
#pragma once

#include <SDL.h>

#include <string>

struct ImFont;

#include "platform/sdl/key_map.h"
#include "platform/sdl/picture_scaling.h"

namespace platform::sdl {

// The window and its message queue, timers and hooks, the pad mapping and
// turbo rate, the picture's scaling, the command keys and dropped-file
// handler, the chooser's folder, the joystick, the command line: each belongs
// to a Platform (the screen's and the menu loop's state to the window). The
// program makes one before its first platform call (a test case one of its
// own), with every setting at its default; whatever is still open when it
// goes (the window, the wave device, SDL's services) goes with it. It stands
// for the desktop's one session, so one lives at a time; a call with none
// alive stops the program and says so.
class Platform {
public:
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};

// The program's start: keeps argc/argv for CommandLineWords (words as given, not re-split), and,
// when the first word after the program is "--desktop-entry", drops it and makes $XDG_DATA_HOME/orbek
// (~/.local/share/orbek by default, created when missing) the working directory.
void StartProgram(int argc, char** argv);

// SDL's video and events, started on first use until StopServices; false (after a line on standard error) when
// there is no display.
bool StartVideo();

// Joystick and game-controller device events the pump hands over (defined by the joystick service).
void JoystickEvent(const SDL_Event& event);

// Closes the device and SDL's joysticks, started again on the next use (with
// the mappings of the config folder read again); StopServices calls it.
void StopJoysticks();

// Select and Run of a game controller, as its last reading found them (false
// when the pad has not been read for a while, as while the joystick is off).
bool PadKeyHeld(PadKey key);

// The folder the file chooser opens in when the current folder holds no file
// of the kind asked for; a choice makes it the chosen file's folder.
void SetChooserFolder(const std::string& folder);
const std::string& ChooserFolder();

// Extra Dear ImGui windows, drawn in every presentation after the menu bar
// (between NewFrame and Render). The hook answers whether one is open: while
// one is, the emulation waits as for an open menu and KeyHeld reports no key.
using ImGuiWindowsHook = bool (*)();
void SetImGuiWindowsHook(ImGuiWindowsHook hook);
bool ImGuiWindowsOpen();  // the hook's last answer

// Escape pressed while no menu is open: the hook answers whether it closed
// one of its windows (the key then ends nothing). Escape closes an open menu
// before any of this.
using EscapeHook = bool (*)();
void SetEscapeHook(EscapeHook hook);

// For words over the picture: a monospaced font of 15 pixels at scale 1
// (DejaVu Sans Mono, or ImGui's own 13-pixel font where it is not installed),
// rasterised at each whole scale up to OverlayScaleMax so that it stays crisp;
// made again, before the next presentation, when another scale is asked for.
// Only between ImGui's NewFrame and Render.
inline constexpr int OverlayScaleMax = 6;
ImFont* OverlayFont(int scale);
// The window rectangle the last picture was shown in (the window below the
// menu bar when none was).
SDL_Rect PictureArea();

// The window over the whole desktop at its resolution, or back; nothing while
// the picture is in one of the display modes of the menu.
void ToggleDesktopFullScreen();
bool DesktopFullScreen();

}  // namespace platform::sdl

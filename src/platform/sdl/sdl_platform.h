// What the pieces of the SDL platform tell each other (not seen by the front
// end, which knows only platform/platform.h and platform/wave_out.h).
//
//   program   StartProgram (the command line, the desktop-entry start)
//   video     StartVideo (SDL's video and events, once)
//   joystick  JoystickEvent (device events the message pump hands over)
#pragma once

#include <SDL.h>

namespace platform::sdl {

// The program's start: keeps argc/argv for CommandLineWords (words as given, not re-split), and,
// when the first word after the program is "--desktop-entry", drops it and makes $XDG_DATA_HOME/orbek
// (~/.local/share/orbek by default, created when missing) the working directory.
void StartProgram(int argc, char** argv);

// SDL's video and events, started once on first use; false (after a line on standard error) when there is no display.
bool StartVideo();

// Joystick and game-controller device events the pump hands over (defined by the joystick service).
void JoystickEvent(const SDL_Event& event);

}  // namespace platform::sdl

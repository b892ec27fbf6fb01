// The virtual-key codes the program polls, read from SDL's keyboard state.
//
//   KeyScancodes    the one or two physical keys behind a virtual-key code
//   VirtualKeyDown  whether any of them is down in a keyboard-state array
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace platform::sdl {

// SDL_SCANCODE_UNKNOWN where there is no (second) key.
std::array<SDL_Scancode, 2> KeyScancodes(uint8_t virtualKey);

// state: SDL_GetKeyboardState's array of count entries.
bool VirtualKeyDown(uint8_t virtualKey, const uint8_t* state, int count);

}  // namespace platform::sdl

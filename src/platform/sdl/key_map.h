// The virtual-key codes the program polls, read from SDL's keyboard state,
// with the pad's keys and buttons as the player set them.
//
//   PadKey                   the pad inputs, in the order the mapping keeps them
//   PadMapping               the keys and game-controller button of each input
//   DefaultPadMapping        the console's own keys; B (I), A (II), Back, Start and the D-pad
//   SetPadMapping, CurrentPadMapping, SetTurboRate, TurboRate   the mapping in force
//   TurboPressed             whether a held turbo button is down at a moment
//   PadKeyOf                 the pad input behind a virtual-key code
//   KeyScancodes             the one or two physical keys behind a virtual-key code
//   VirtualKeyDown           whether any of them is down in a keyboard-state array
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace platform::sdl {

enum PadKey : uint8_t {
    PadKeyI,
    PadKeyII,
    PadKeySelect,
    PadKeyRun,
    PadKeyUp,
    PadKeyDown,
    PadKeyLeft,
    PadKeyRight,
    PadKeyTurboI,
    PadKeyTurboII,
    PadKeyCount,
    PadKeyNone = PadKeyCount
};

struct PadMapping {
    std::array<std::array<SDL_Scancode, 2>, PadKeyCount> keys;  // SDL_SCANCODE_UNKNOWN: none
    std::array<SDL_GameControllerButton, PadKeyCount> buttons;  // SDL_CONTROLLER_BUTTON_INVALID: none
};

PadMapping DefaultPadMapping();
void SetPadMapping(const PadMapping& mapping);
const PadMapping& CurrentPadMapping();

inline constexpr int TurboRateDefault = 15;
// Presses per second, 10..30 (outside values are brought inside).
void SetTurboRate(int pressesPerSecond);
int TurboRate();

// Half of each press period down, half up, counted from millisecond 0.
bool TurboPressed(uint64_t milliseconds, int pressesPerSecond);

// PadKeyNone for the keys that are not the pad's.
PadKey PadKeyOf(uint8_t virtualKey);

// SDL_SCANCODE_UNKNOWN where there is no (second) key.
std::array<SDL_Scancode, 2> KeyScancodes(uint8_t virtualKey);

// state: SDL_GetKeyboardState's array of count entries. Button I and II are
// also down while their turbo key is held and the turbo is in its down half
// at `milliseconds`.
bool VirtualKeyDown(uint8_t virtualKey, const uint8_t* state, int count, uint64_t milliseconds = 0);

}  // namespace platform::sdl

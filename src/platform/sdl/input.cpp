// Keys and clock of the SDL platform: the keyboard state SDL keeps from the
// events the pump handles, and a monotonic millisecond clock.
#include <algorithm>

#include "platform/sdl/command_keys.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

// Keys typed into a window over the picture are not the game's, nor is a
// key held since it sent a menu command.
bool KeyHeld(uint8_t virtualKey) {
    if (sdl::ImGuiWindowsOpen())
        return false;
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    uint8_t game[SDL_NUM_SCANCODES] = {};
    count = state ? std::min(count, static_cast<int>(SDL_NUM_SCANCODES)) : 0;
    for (int i = 0; i < count; ++i)
        game[i] = state[i] && !sdl::SendsCommand(static_cast<SDL_Scancode>(i));
    if (sdl::VirtualKeyDown(virtualKey, game, count, Milliseconds()))
        return true;
    const sdl::PadKey pad = sdl::PadKeyOf(virtualKey);
    return (pad == sdl::PadKeySelect || pad == sdl::PadKeyRun) && sdl::PadKeyHeld(pad);
}

uint32_t Milliseconds() { return static_cast<uint32_t>(sdl::MonotonicNanoseconds() / 1'000'000); }

}  // namespace platform

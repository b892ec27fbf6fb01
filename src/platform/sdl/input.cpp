// Keys and clock of the SDL platform: the keyboard state SDL keeps from the
// events the pump handles, and a monotonic millisecond clock.
#include "platform/sdl/key_map.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

// Keys typed into a window over the picture are not the game's.
bool KeyHeld(uint8_t virtualKey) {
    if (sdl::ImGuiWindowsOpen())
        return false;
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    if (state && sdl::VirtualKeyDown(virtualKey, state, count, Milliseconds()))
        return true;
    const sdl::PadKey pad = sdl::PadKeyOf(virtualKey);
    return (pad == sdl::PadKeySelect || pad == sdl::PadKeyRun) && sdl::PadKeyHeld(pad);
}

uint32_t Milliseconds() { return static_cast<uint32_t>(sdl::MonotonicNanoseconds() / 1'000'000); }

}  // namespace platform

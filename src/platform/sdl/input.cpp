// Keys and clock of the SDL platform: the keyboard state SDL keeps from the
// events the pump handles, and a monotonic millisecond clock.
#include "platform/sdl/key_map.h"
#include "platform/sdl/screen.h"

namespace platform {

bool KeyHeld(uint8_t virtualKey) {
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    return state && sdl::VirtualKeyDown(virtualKey, state, count);
}

uint32_t Milliseconds() { return static_cast<uint32_t>(sdl::MonotonicNanoseconds() / 1'000'000); }

}  // namespace platform

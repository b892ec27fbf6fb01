#include "platform/sdl/key_map.h"

#include "core/virtual_keys.h"

namespace platform::sdl {

std::array<SDL_Scancode, 2> KeyScancodes(uint8_t virtualKey) {
    constexpr SDL_Scancode none = SDL_SCANCODE_UNKNOWN;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A')), none};
    // SDL puts 0 after 9; the virtual keys go 0..9.
    if (virtualKey == '0')
        return {SDL_SCANCODE_0, none};
    if (virtualKey >= '1' && virtualKey <= '9')
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1')), none};
    switch (virtualKey) {
    case VK_TAB: return {SDL_SCANCODE_TAB, none};
    case VK_RETURN: return {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    case VK_SHIFT: return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    case VK_CONTROL: return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    case VK_ESCAPE: return {SDL_SCANCODE_ESCAPE, none};
    case VK_SPACE: return {SDL_SCANCODE_SPACE, none};
    case VK_PRIOR: return {SDL_SCANCODE_PAGEUP, none};
    case VK_NEXT: return {SDL_SCANCODE_PAGEDOWN, none};
    case VK_LEFT: return {SDL_SCANCODE_LEFT, none};
    case VK_UP: return {SDL_SCANCODE_UP, none};
    case VK_RIGHT: return {SDL_SCANCODE_RIGHT, none};
    case VK_DOWN: return {SDL_SCANCODE_DOWN, none};
    default: return {none, none};
    }
}

bool VirtualKeyDown(uint8_t virtualKey, const uint8_t* state, int count) {
    for (const SDL_Scancode code : KeyScancodes(virtualKey))
        if (code != SDL_SCANCODE_UNKNOWN && code < count && state[code])
            return true;
    return false;
}

}  // namespace platform::sdl

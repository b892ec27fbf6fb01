// Key codes the console and the front end poll, with the values the original
// platform's virtual-key codes have.
#pragma once

#include <cstdint>

enum VirtualKey : uint8_t {
    VK_TAB = 0x09,  // held: run unpaced (fast-forward)
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // PageUp
    VK_NEXT = 0x22,   // PageDown
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_H = 0x48,
    VK_P = 0x50,
};

// The picture as palette-index bytes (GGGRRRBB), one line of 576 bytes per
// displayed line; picture column 0 is byte 32, so sprites and scrolled tiles
// may overhang on both sides without a bounds test.
//
//   FrameBuffer, frameBuffer   240 lines of 576 bytes
//   DisplayWidth               pixels shown per line, from VDC register 11
#pragma once

#include <cstdint>

inline constexpr int FrameLines = 240;
inline constexpr int FrameLineBytes = 576;
inline constexpr int FramePictureLeft = 32;
inline constexpr int MaxDisplayWidth = 320;

struct FrameBuffer {
    uint8_t lines[FrameLines][FrameLineBytes];
};

// 8 x (n + 1) for n = low byte of register 11 below 40, else 320.
inline int DisplayWidth(uint16_t register11) {
    const int n = register11 & 0xFF;
    return n < 40 ? 8 * (n + 1) : MaxDisplayWidth;
}

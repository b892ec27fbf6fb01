// The picture as palette-index bytes (GGGRRRBB), one line per displayed line.
// Under the described rules a line is drawn in its first 576 bytes and
// picture column 0 is byte 32, so sprites and scrolled tiles may overhang on
// both sides without a bounds test. Under the chip's rules (-hw) the picture
// is up to 512 pixels wide, and the display window's 576-byte line is drawn
// into it wherever the chip places it inside the picture; a window that
// starts left of the picture is drawn apart and its visible part copied.
//
//   FrameBuffer, frameBuffer   240 lines of FrameLineStride bytes
//   DisplayWidth               pixels shown per line, from VDC register 11
//   HwPictureMaxWidth          the chip's widest picture
#pragma once

#include <cstdint>

inline constexpr int FrameLines = 240;
inline constexpr int FrameLineBytes = 576;
inline constexpr int FramePictureLeft = 32;
inline constexpr int MaxDisplayWidth = 320;

inline constexpr int HwPictureMaxWidth = 512;
// A window line starting in the picture's last column still fits.
inline constexpr int FrameLineStride = HwPictureMaxWidth - 1 + FrameLineBytes + 1;

struct FrameBuffer {
    uint8_t lines[FrameLines][FrameLineStride];
};

// 8 x (n + 1) for n = low byte of register 11 below 40, else 320.
inline int DisplayWidth(uint16_t register11) {
    const int n = register11 & 0xFF;
    return n < 40 ? 8 * (n + 1) : MaxDisplayWidth;
}

// The picture as palette-index bytes (GGGRRRBB), one line per displayed line.
// Under the described rules a line is drawn in its first 576 bytes and
// picture column 0 is byte 32, so sprites and scrolled tiles may overhang on
// both sides without a bounds test. Under the chip's rules (-hw) the picture
// is up to 512 pixels wide, and the display window's 576-byte line is drawn
// wherever the chip places it, from HwWindowLeftmost pixels left of the
// picture to its last column: left of a line lie the unshown bytes at the
// end of the line before (or, for line 0, the buffer's margin).
//
//   FrameBuffer, frameBuffer   240 lines of FrameLineStride bytes
//   DisplayWidth               pixels shown per line, from VDC register 11
//   HwPictureMaxWidth          the chip's widest picture
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int FrameLines = 240;
inline constexpr int FrameLineBytes = 576;
inline constexpr int FramePictureLeft = 32;
inline constexpr int MaxDisplayWidth = 320;

inline constexpr int HwPictureMaxWidth = 512;
inline constexpr int HwWindowLeftmost = -128;
// A window line starting in the picture's last column still fits.
inline constexpr int FrameLineStride = HwPictureMaxWidth - 1 + FrameLineBytes + 1;
static_assert(FrameLineStride + HwWindowLeftmost >= FramePictureLeft + HwPictureMaxWidth,
              "a window line left of the picture reaches only the line before's unshown bytes");

struct FrameBuffer {
    uint8_t margin[-HwWindowLeftmost];  // before line 0: a window line left of its picture
    uint8_t lines[FrameLines][FrameLineStride];
};

// Byte `offset` of line `line`, counted over the whole buffer: the offset may
// be negative (down to HwWindowLeftmost) or pass the line's end.
inline uint8_t* FrameBytes(FrameBuffer& buffer, int line, int offset) {
    return reinterpret_cast<uint8_t*>(&buffer) + sizeof buffer.margin + static_cast<ptrdiff_t>(line) * FrameLineStride + offset;
}

// 8 x (n + 1) for n = low byte of register 11 below 40, else 320.
inline int DisplayWidth(uint16_t register11) {
    const int n = register11 & 0xFF;
    return n < 40 ? 8 * (n + 1) : MaxDisplayWidth;
}

// The picture as palette-index bytes (GGGRRRBB), one line per displayed line.
// Under the described rules a line is 576 bytes, drawn whole, and picture
// column 0 is byte 32, so sprites and scrolled tiles may overhang on both
// sides without a bounds test. Under the chip's rules (-hw) the same storage
// holds longer lines (hw): the picture is up to 512 pixels wide, and the
// display window's 576-byte line is drawn wherever the chip places it, from
// HwWindowLeftmost pixels left of the picture to its last column: left of a
// line lie the unshown bytes at the end of the line before (or, for line 0,
// the margin). Each set of rules keeps its own spacing, so the described
// lines stay as close together as ever.
//
//   FrameBuffer, frameBuffer   240 lines of 576 bytes, or hw: 240 of HwLineStride
//   FrameBytes                 a byte of the chip's lines, by line and offset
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
inline constexpr int HwLineStride = HwPictureMaxWidth - 1 + FrameLineBytes + 1;
static_assert(HwLineStride + HwWindowLeftmost >= FramePictureLeft + HwPictureMaxWidth,
              "a window line left of the picture reaches only the line before's unshown bytes");

struct HwPictureLines {
    uint8_t margin[-HwWindowLeftmost];  // before line 0: a window line left of its picture
    uint8_t lines[FrameLines][HwLineStride];
};

struct alignas(64) FrameBuffer {
    union {
        uint8_t lines[FrameLines][FrameLineBytes];  // the described rules'
        HwPictureLines hw;                          // the chip's
    };
};

// Byte `offset` of the chip's line `line`, counted over the whole buffer: the
// offset may be negative (down to HwWindowLeftmost) or pass the line's end.
inline uint8_t* FrameBytes(FrameBuffer& buffer, int line, int offset) {
    return reinterpret_cast<uint8_t*>(&buffer.hw) + sizeof buffer.hw.margin + static_cast<ptrdiff_t>(line) * HwLineStride +
           offset;
}

// 8 x (n + 1) for n = low byte of register 11 below 40, else 320.
inline int DisplayWidth(uint16_t register11) {
    const int n = register11 & 0xFF;
    return n < 40 ? 8 * (n + 1) : MaxDisplayWidth;
}

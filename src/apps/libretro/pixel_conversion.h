// The console's pixel bytes (GGGRRRBB, 3-3-2) as libretro's XRGB8888 words:
// each level scaled to 0-255 (r = R * 255 / 7, g = G * 255 / 7, b = B * 255 / 3).
//
//   XrgbFromPixel     one pixel byte
//   ConvertToXrgb     a line of them; 32 at a time with AVX2 where the CPU has it
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t XrgbFromPixel(uint8_t pixel) {
    const uint32_t r = ((pixel >> 2) & 7) * 255 / 7, g = ((pixel >> 5) & 7) * 255 / 7, b = (pixel & 3) * 255 / 3;
    return (r << 16) | (g << 8) | b;
}

void ConvertToXrgb(const uint8_t* pixels, uint32_t* out, size_t count);

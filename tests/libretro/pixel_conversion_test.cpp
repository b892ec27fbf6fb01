// The core's conversion of pixel bytes into XRGB8888 words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "apps/libretro/pixel_conversion.h"

namespace {

TEST(PixelConversion, ScalesEachLevelToTheFullRange) {
    struct Case {
        uint8_t pixel;
        uint32_t xrgb;
    };
    const Case cases[] = {
        {0x00, 0x000000}, {0x1C, 0xFF0000}, {0xE0, 0x00FF00}, {0x03, 0x0000FF}, {0xFF, 0xFFFFFF},
        {0x04, 0x240000}, {0x20, 0x002400}, {0x01, 0x000055}, {0x02, 0x0000AA}, {0x6D, 0x6D6D55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XrgbFromPixel(c.pixel), c.xrgb) << int(c.pixel);
        uint32_t out = 0xDEADBEEF;
        ConvertToXrgb(&c.pixel, &out, 1);
        EXPECT_EQ(out, c.xrgb) << int(c.pixel);
    }
}

// Every byte at every position of lines whose lengths and starts do and do
// not fall on the 16-pixel steps; nothing past the line is written.
TEST(PixelConversion, ALineOfAnyLengthConvertsEveryPixel) {
    std::vector<uint8_t> pixels(256 + 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 256);
    for (size_t start : {0, 1, 5, 16}) {
        for (size_t length : {0, 1, 8, 15, 16, 17, 31, 256, 263}) {
            std::vector<uint32_t> out(length + 1, 0xDEADBEEF);
            ConvertToXrgb(pixels.data() + start, out.data(), length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(out[i], XrgbFromPixel(pixels[start + i]))
                    << "start " << start << " length " << length << " at " << i;
            EXPECT_EQ(out[length], 0xDEADBEEF);
        }
    }
}

}  // namespace

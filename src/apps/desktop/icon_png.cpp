// Writes the program icon, resource 102, as a PNG for the desktop's icon
// theme, so the installed icon is the one the window shows.
//
// icon_png OUTPUT.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/platform.h"

namespace {

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_png OUTPUT.png\n");
        return 2;
    }
    const platform::ResourceData icon = platform::FindResource(102);
    platform::BitmapImage image;
    if (platform::DecodeBmp8(icon.bytes, icon.size, image) < 0) {
        std::fprintf(stderr, "icon_png: icon 102 is not an 8-bit bitmap\n");
        return 1;
    }
    // The colour table follows the info header: blue, green, red, reserved.
    const uint32_t tableStart = 14 + Read32(icon.bytes + 14);
    const uint32_t tableEnd = Read32(icon.bytes + 10);
    const size_t colours = tableEnd > tableStart ? (tableEnd - tableStart) / 4 : 0;
    std::vector<uint8_t> rgb;
    for (int32_t y = image.height - 1; y >= 0; --y)  // rows are stored bottom-up
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t index = image.memory[static_cast<size_t>(y * image.bytesPerRow + x)];
            if (index >= colours) {
                std::fprintf(stderr, "icon_png: pixel %i,%i outside the colour table\n", x, y);
                return 1;
            }
            const uint8_t* entry = icon.bytes + tableStart + 4 * index;
            rgb.insert(rgb.end(), {entry[2], entry[1], entry[0]});
        }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, argv[1], 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_png: cannot write %s: %s\n", argv[1], png.message);
        return 1;
    }
    return 0;
}

/*
 * Builds 256-entry colour tables and uses them to turn rows of 8-bit indices into 32-bit pixels,
 * one lookup per pixel.
 */
#include "platform/sdl/palette_conversion.h"

#include <cstring>

namespace platform::sdl {

namespace {

// Alpha is full even for black, so no filled entry is 0; CreatePrimarySurface relies on this to
// tell an unfilled table.
constexpr uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

}  // namespace

// Entries at or past count are not read.
void FillColourTable(ColourTable& table, const PaletteEntry* entries, int count) {
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] =
            i < count ? Argb(entries[i].red, entries[i].green, entries[i].blue) : Argb(0, 0, 0);
}

// Index 0x25 has green 1, red 1 and blue 1, giving 36, 36 and 85, or 0xFF242455.
void FillColourTable332(ColourTable& table) {
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = Argb(static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                             static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7),
                                             static_cast<uint8_t>((i & 3) * 255 / 3));
}

void ConvertPicture(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                    const ColourTable& table, uint8_t* destination, int32_t destinationPitch) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<ptrdiff_t>(y) * sourcePitch;
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationPitch;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t colour = table[in[x]];
            // Copied bytewise because destination need not be aligned for uint32_t.
            std::memcpy(out + static_cast<ptrdiff_t>(x) * 4, &colour, 4);
        }
    }
}

}  // namespace platform::sdl

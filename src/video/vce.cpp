#include "video/vce.h"

#include "core/console.h"

#include <cstring>

#include "video/pattern_cache.h"

namespace {

template <void (*Rebuild)(Console&, uint16_t)>
void SetColour(Console& con, uint16_t colour) {
    const uint16_t entry = con.vce.colour_address & VceAddressMask;
    con.vce.colours[entry] = colour;
    con.vce.colour_index[entry] = static_cast<uint8_t>(colour >> 1);
    Rebuild(con, entry);
}

void StepAddress(Console& con) { con.vce.colour_address = (con.vce.colour_address + 1) & VceAddressMask; }

// Ports 2-5, shared by both sets of rules; false for any other port.
template <void (*Rebuild)(Console&, uint16_t)>
bool ColourPortWrite(Console& con, uint16_t port, uint8_t value) {
    const uint16_t colour = con.vce.colours[con.vce.colour_address & VceAddressMask];
    switch (port) {
    case 2: con.vce.colour_address = static_cast<uint16_t>((con.vce.colour_address & 0x100) | value); return true;
    case 3: con.vce.colour_address = static_cast<uint16_t>((con.vce.colour_address & 0x0FF) | (value & 1) << 8); return true;
    case 4: SetColour<Rebuild>(con, static_cast<uint16_t>((colour & 0xFF00) | value)); return true;
    case 5:
        SetColour<Rebuild>(con, static_cast<uint16_t>((colour & 0x00FF) | value << 8));
        StepAddress(con);
        return true;
    default: return false;
    }
}

void RebuildPairs(Console& con, int palette, uint8_t colour0) {
    uint8_t pixel[VcePaletteColours];
    std::memcpy(pixel, &con.vce.colour_index[palette * VcePaletteColours], sizeof pixel);
    pixel[0] = colour0;
    std::memcpy(con.vce.palette_pixels[palette], pixel, sizeof pixel);
    background_lines_palette(con, palette);
    uint16_t* pairs = con.vce.palette_pairs[palette];
    for (int b = 0; b < 256; ++b)
        pairs[b] = static_cast<uint16_t>(pixel[b & 15] << 8 | pixel[b >> 4]);
}

// One colour number's pixel in a pair table: the 16 pairs with it on the
// right (high byte) and the 16 with it on the left (low byte).
void SetPairPixel(Console& con, int palette, int number, uint8_t pixel) {
    con.vce.palette_pixels[palette][number] = pixel;
    background_lines_palette(con, palette);
    uint16_t* pairs = con.vce.palette_pairs[palette];
    for (int k = 0; k < VcePaletteColours; ++k) {
        uint16_t& right = pairs[k * VcePaletteColours + number];
        right = static_cast<uint16_t>((right & 0x00FF) | pixel << 8);
        uint16_t& left = pairs[number * VcePaletteColours + k];
        left = static_cast<uint16_t>((left & 0xFF00) | pixel);
    }
}

}  // namespace

bool dac_write(Console& con, uint16_t address, uint8_t value) {
    if ((address & 0xFF) == 0)
        return true;  // dot clock and colour burst: nothing to emulate here
    return ColourPortWrite<palette_pairs_rebuild>(con, address & 0xFF, value);
}

void dac_write_hardware(Console& con, uint16_t port, uint8_t value) {
    if (port == 0)
        con.vce.control = value;
    else
        ColourPortWrite<palette_pairs_rebuild_hardware>(con, port, value);
}

std::optional<uint8_t> dac_read(Console& con, uint16_t address) {
    const uint16_t colour = con.vce.colours[con.vce.colour_address & VceAddressMask];
    switch (address & 0xFF) {
    case 2: return static_cast<uint8_t>(con.vce.colour_address);
    case 3: return static_cast<uint8_t>(con.vce.colour_address >> 8);
    case 4: return static_cast<uint8_t>(colour);
    case 5: StepAddress(con); return static_cast<uint8_t>(colour >> 8);
    default: return std::nullopt;
    }
}

// The tables are whole from the start on, so a write changes only the pairs
// holding the colour written.
void palette_pairs_rebuild(Console& con, uint16_t entry) {
    // Sprites look their pixels up one at a time in colour_index.
    if (entry < VceSpritePalettes)
        SetPairPixel(con, entry / VcePaletteColours, entry % VcePaletteColours, con.vce.colour_index[entry]);
}

// The tables are whole since palette_pairs_rebuild_all, so a write changes
// only the pairs holding the colour written.
void palette_pairs_rebuild_hardware(Console& con, uint16_t entry) {
    if (entry == 0) {
        for (int p = 0; p < VceBackgroundPalettes; ++p)
            SetPairPixel(con, p, 0, con.vce.colour_index[0]);
    } else if (entry < VceSpritePalettes && entry % VcePaletteColours != 0) {
        // Colour 0 of the other palettes is never shown by the background.
        SetPairPixel(con, entry / VcePaletteColours, entry % VcePaletteColours, con.vce.colour_index[entry]);
    }
}

void palette_pairs_rebuild_all(Console& con, bool hardware) {
    for (int p = 0; p < VceBackgroundPalettes; ++p)
        RebuildPairs(con, p, con.vce.colour_index[hardware ? 0 : p * VcePaletteColours]);
}

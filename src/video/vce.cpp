#include "video/vce.h"

#include "core/io_page.h"

namespace {

void SetColour(uint16_t colour) {
    const uint16_t entry = vce.colour_address & VceAddressMask;
    vce.colours[entry] = colour;
    vce.colour_index[entry] = static_cast<uint8_t>(colour >> 1);
    palette_pairs_rebuild(entry);
}

void StepAddress() { vce.colour_address = (vce.colour_address + 1) & VceAddressMask; }

}  // namespace

void dac_write(uint16_t address, uint8_t value) {
    const uint16_t colour = vce.colours[vce.colour_address & VceAddressMask];
    switch (address & 0xFF) {
    case 0: return;  // dot clock and colour burst: nothing to emulate here
    case 2: vce.colour_address = static_cast<uint16_t>((vce.colour_address & 0x100) | value); return;
    case 3: vce.colour_address = static_cast<uint16_t>((vce.colour_address & 0x0FF) | (value & 1) << 8); return;
    case 4: SetColour(static_cast<uint16_t>((colour & 0xFF00) | value)); return;
    case 5:
        SetColour(static_cast<uint16_t>((colour & 0x00FF) | value << 8));
        StepAddress();
        return;
    default: ReportIoError("DAC-write-error at %4.4X", address); return;
    }
}

uint8_t dac_read(uint16_t address) {
    const uint16_t colour = vce.colours[vce.colour_address & VceAddressMask];
    switch (address & 0xFF) {
    case 2: return static_cast<uint8_t>(vce.colour_address);
    case 3: return static_cast<uint8_t>(vce.colour_address >> 8);
    case 4: return static_cast<uint8_t>(colour);
    case 5: StepAddress(); return static_cast<uint8_t>(colour >> 8);
    default: ReportIoError("DAC-read-error at %4.4X", address); return 0;
    }
}

void palette_pairs_rebuild(uint16_t entry) {
    // Sprites look their pixels up one at a time in colour_index.
    if (entry >= VceSpritePalettes)
        return;
    const int palette = entry / VcePaletteColours;
    const uint8_t* pixel = &vce.colour_index[palette * VcePaletteColours];
    uint16_t* pairs = vce.palette_pairs[palette];
    for (int b = 0; b < 256; ++b)
        pairs[b] = static_cast<uint16_t>(pixel[b & 15] << 8 | pixel[b >> 4]);
}

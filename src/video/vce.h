// The video colour encoder (HuC6260): 512 nine-bit colours behind an address
// port and a two-byte data port. Every colour written is converted at once
// into the frame buffer's pixel byte, and each background palette keeps a
// table that turns a byte of two 4-bit colour numbers into two finished
// pixels, so the renderer never converts colours. Messages call it the "DAC".
//
// Ports, by the low address byte: 0 control (ignored), 2/3 address low/high,
// 4/5 colour low/high (the high write moves the address on).
//
// Colour word: green bits 8-6, red 5-3, blue 2-0. Pixel byte GGGRRRBB: the
// colour word shifted right by one, so blue keeps its two high bits.
//
//   VceState, vce            address, colours as written, pixel bytes, pair tables
//   VcePaletteColours, VceSpritePalettes   the layout of the colour table
//
// vce.cpp:
//   dac_write, dac_read      the I/O page's entries
//   palette_pairs_rebuild    refreshes the pair table of one background palette
//
// Under the chip's rules (-hw) the control byte is kept (bit 2: 263-line
// frames) and colour 0 of every background palette is the shared backdrop,
// entry 0, so the pair tables take their colour 0 from there:
//   dac_write_hardware              the I/O decoder's write entry
//   palette_pairs_rebuild_hardware  what a colour write refreshes then
//   palette_pairs_rebuild_all       every pair table, by the rules chosen
#pragma once

#include <cstdint>

struct Console;
#include <optional>

inline constexpr int VceColours = 512;
inline constexpr int VcePaletteColours = 16;
inline constexpr int VceBackgroundPalettes = 16;
inline constexpr int VceSpritePalettes = 256;  // first colour of the sprite palettes
inline constexpr uint16_t VceAddressMask = VceColours - 1;

struct VceState {
    uint8_t control;                     // kept under the chip's rules only
    uint16_t colour_address;             // 0-511
    uint16_t colours[VceColours];        // high byte kept with all eight bits as written
    uint8_t colour_index[VceColours];    // pixel byte of each colour
    // [p][b]: low byte the pixel of colour (b >> 4), high byte that of (b & 15),
    // both from background palette p: stored low byte first, left pixel first.
    alignas(64) uint16_t palette_pairs[VceBackgroundPalettes][256];
};

// False (nullopt) for an address that is no port; the I/O page reports it.
bool dac_write(Console& con, uint16_t address, uint8_t value);
std::optional<uint8_t> dac_read(Console& con, uint16_t address);
void palette_pairs_rebuild(Console& con, uint16_t entry);

void dac_write_hardware(Console& con, uint16_t port, uint8_t value);
void palette_pairs_rebuild_hardware(Console& con, uint16_t entry);
void palette_pairs_rebuild_all(Console& con, bool hardware);

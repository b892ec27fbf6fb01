// Sprites: a private copy of the 64-entry sprite attribute table, taken from
// VRAM once per frame, and the per-line drawing of every sprite over the
// background. Patterns are read straight from VRAM (they are not cached).
//
// A table entry in VRAM is four words: Y (bits 0-9; top row on line Y - 65),
// X (the byte offset in the frame-buffer line; 32 is picture column 0),
// pattern (VRAM word address / 32) and attributes: bits 0-3 palette (colours
// 256 + 16 x palette on), bit 8 32 pixels wide, bit 11 horizontal flip, bits
// 12-13 height (16, 32, 64, 64 rows), bit 15 vertical flip. A 16x16 cell is
// 64 words, planes 0-3 of rows 0-15 at +0, +16, +32, +48, bit 15 leftmost; the
// right half of a wide sprite is the next cell, each further 16-row band two
// cells on. Colour number 0 is transparent; sprites are always in front.
//
//   SpriteTable, spriteTable   the copy; index i holds entry 63 - i
//   SpriteAttr*                attribute bits
//   spriteShuffles             the drawing method in use
//
// sprites.cpp:
//   sprite_table_copy          takes the copy from VRAM at register 19
//   sprites_reset              everything here as at program start
//   sprite_lines_rebuild       works out again what drawing takes from the copy
//   render_sprites             draws every sprite's row of one line
//   SpriteShufflesAvailable    whether the SSSE3 drawing can run here
//
// Under the chip's rules (-hw) the copy is the table DMA, Y and X are 10 bits
// (top row on display line Y - 64), the pattern number is bits 1-10 with the
// cell bits a larger sprite spans cleared, a line shows the first 16 cells
// (a 32-pixel sprite takes two) by table entry, and a sprite whose bit 7 is
// clear shows only where the background has colour 0. The topmost sprite
// pixel is chosen first, then the background decides:
//   SpriteAttrFront, HwDisplayLines
//   sprite_table_copy_hardware     the DMA's copy, and each display line's sprites
//   sprite_lines_rebuild_hardware  each display line's sprites again, from the copy
//   sprite_line_hardware           one display line: its status events, its pixels
#pragma once

#include <cstdint>

#include "video/frame_buffer.h"

struct Console;

inline constexpr int SpriteCount = 64;

// X from here on would overhang the 576-byte line: such sprites are not drawn.
inline constexpr uint16_t SpriteXLimit = 544;

enum : uint16_t {
    SpriteAttrPalette = 0x000F,
    SpriteAttrFront = 0x0080,
    SpriteAttrWide = 0x0100,
    SpriteAttrFlipX = 0x0800,
    SpriteAttrHeight = 0x3000,  // 0: 16 rows, 1: 32, 2 and 3: 64
    SpriteAttrFlipY = 0x8000,
};

// The arrays run from the last table entry to the first, so that drawing them
// in order leaves entry 0 on top.
struct SpriteTable {
    uint16_t sprite_y[SpriteCount];
    uint16_t sprite_x[SpriteCount];
    uint16_t sprite_pattern[SpriteCount];
    uint16_t sprite_attr[SpriteCount];
};

// Display lines the chip's sprite data covers: a window never exceeds a frame.
inline constexpr int HwDisplayLines = 263;

// What drawing takes from each copied entry, worked out once per copy: a
// line shows 0 to 64 sprites and each of them needs only this.
struct SpriteDraw {
    int32_t top;         // line of row 0
    uint32_t rowFlip;    // XORed into the row: the height mask when vertically mirrored
    uint16_t address;    // pattern address, with the right cell first when mirrored
    uint16_t x;
    uint16_t colours;    // first colour of the palette
    bool wide, flipX;
};
struct SpriteLines {
    SpriteDraw draw[SpriteCount];
    uint64_t onLine[FrameLines];  // bit i: array index i has a row on the line and is drawn
};

struct HwSpriteDraw {
    int32_t top;       // display line of row 0
    uint32_t rowFlip;  // XORed into the row: the height mask when vertically mirrored
    uint16_t address;  // pattern address, with the right cell first when mirrored
    uint16_t x;        // 10 bits
    uint16_t colours;  // first colour of the palette
    uint8_t kind;      // PixelBehind or PixelFront
    bool wide, flipX;
};
struct HwSpriteLines {
    HwSpriteDraw draw[SpriteCount];
    uint64_t shown[HwDisplayLines];  // bit i: array index i is drawn on the line
    bool overflow[HwDisplayLines];   // the line wanted more than 16 cells
    // One line's sprites, the topmost pixel of each column: its byte and kind.
    // kind is PixelNone outside the sprites' span between lines.
    uint8_t colour[FrameLineBytes];
    uint8_t kind[FrameLineBytes];
};

// The copy also works out which sprites each line shows and where their rows
// are, so a line never looks at the sprites it does not show; render_sprites
// draws from that, so the arrays change only through the copy.
void sprite_table_copy(Console& con);
// The copy, what is derived from it and the drawing method, as at program start.
void sprites_reset(Console& con);
// After the copy was put back from outside (a save state): VRAM may differ
// from what it was copied from.
void sprite_lines_rebuild(Console& con);
void render_sprites(Console& con, uint32_t line);  // line 0-239

// Where the CPU has SSSE3, render_sprites blends 16 pixels at a time with byte
// shuffles; elsewhere, or with this cleared, in 64-bit words, to the same bytes.
bool SpriteShufflesAvailable();


void sprite_table_copy_hardware(Console& con);
void sprite_lines_rebuild_hardware(Console& con);
// The background's colour numbers for bytes from-to of the line being drawn,
// in a line of FrameLineBytes; only that span need be right.
using BackgroundNumbers = const uint8_t* (*)(Console& con, int from, int to);
// Returns the overflow and sprite-0 collision status bits of the line; with
// out, also draws its sprites there over the background whose colour numbers
// bgNumbers gives (nullptr: colour 0 throughout). displayLine below HwDisplayLines.
uint8_t sprite_line_hardware(Console& con, uint32_t displayLine, uint8_t* out, BackgroundNumbers bgNumbers);
inline bool spriteShuffles = SpriteShufflesAvailable();


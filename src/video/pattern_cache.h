// Every 8-pixel row of every background tile in VRAM, already turned from
// four bit planes into eight colour numbers, so the background renderer
// fetches one 64-bit word per tile and turns it into pixels with one palette
// shuffle (or four pair lookups).
//
// Tile t is VRAM words 16t to 16t+15: word 16t+r holds planes 0 (low byte) and
// 1 (high byte) of row r, word 16t+8+r planes 2 and 3; bit 7 of a plane byte
// is the leftmost pixel. A cached row holds pixel i's colour number (0-15) in
// bits 8i to 8i+7, so on a little-endian host its bytes are the pixels in order.
//
//   PatternCache, patternCache   8 rows x 2048 tiles, indexed row x 2048 + tile:
//                                one line's rows of all tiles lie together; and
//                                every VRAM word read as a BAT entry, its tile
//                                number and its palette's offset apart, so the
//                                renderer loads them instead of working them out
//   BackgroundLines              whole background lines (every tile of one BAT
//                                row at one fine row, in its palettes) kept for
//                                reuse while what they were drawn from holds
//
// pattern_cache.cpp:
//   pattern_cache_update         re-decodes the row a VRAM word belongs to, and the word as an entry
//   pattern_cache_rebuild        re-decodes everything, for VRAM put back whole
//   background_lines_palette     drops the kept lines a palette's change shows in
#pragma once

#include <cstdint>
#include <memory>

#include "video/frame_buffer.h"
#include "video/vdc.h"

struct Console;

inline constexpr int PatternTiles = 2048;
inline constexpr int PatternTileRows = 8;

inline constexpr int BackgroundLineCount = 64 * PatternTileRows;  // the tallest BAT's lines
inline constexpr int BackgroundLineWidest = 128 * 8;
// A line holds the first bytes again after its end, as many as a line
// copies, so that one copy takes it from any column.
inline constexpr int BackgroundLineBytes = BackgroundLineWidest + FrameLineBytes;

// The lines' bytes, held apart from the console: inside it, 1.6 MB between
// the video state and the frame buffer made every frame slower.
struct KeptLineBytes {
    alignas(64) uint8_t pixels[BackgroundLineCount][BackgroundLineBytes];
    alignas(64) uint8_t numbers[BackgroundLineCount][BackgroundLineBytes];  // colour numbers
};

// A line is drawn whole when it is asked for a second time with nothing it
// depends on changed in between; one that changes every frame goes on being
// drawn tile by tile. A line is kept while its generation is the current one:
// a change to a BAT word or a tile row clears the lines holding it, one to a
// used palette or the BAT's size ends the generation.
struct BackgroundLines {
    bool current;             // false: the next use starts a new generation
    bool tilesMarked;         // rowsOfTile has bits set
    uint16_t widthShift, widthMask, heightMask;  // the BAT size they were drawn for
    uint16_t palettes;        // bit p: palette p shown by a kept line
    uint64_t generation;
    // Each line's: 2 x generation + 1 drawn whole in it, 2 x generation asked
    // for in it and not there, anything else neither.
    uint64_t state[BackgroundLineCount];
    // Bit r: the tile shown by a line of BAT row r kept in this generation.
    // The bits outlive the lines, so a change to the tile goes on clearing
    // the row's lines asked for: a row that changes keeps being drawn tile by
    // tile rather than drawn whole again and again.
    uint64_t rowsOfTile[PatternTiles];
    // Read only where state says a line was drawn whole: never cleared.
    std::unique_ptr<KeptLineBytes> bytes = std::make_unique_for_overwrite<KeptLineBytes>();
};

struct PatternCache {
    alignas(64) uint64_t rows[PatternTileRows * PatternTiles];
    alignas(64) uint16_t entryTile[VramWords];     // bits 0-10
    alignas(64) uint16_t entryPalette[VramWords];  // bits 12-15 x 16, a byte offset into palette_pixels
    BackgroundLines lines;
};

// Called after every VRAM word write, whatever the word is used for.
void pattern_cache_update(Console& con, uint16_t wordAddress);
void pattern_cache_rebuild(Console& con);
// Called after every change to background palette 0-15's pixels.
void background_lines_palette(Console& con, int palette);

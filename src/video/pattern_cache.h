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
//
// pattern_cache.cpp:
//   pattern_cache_update         re-decodes the row a VRAM word belongs to, and the word as an entry
//   pattern_cache_rebuild        re-decodes everything, for VRAM put back whole
#pragma once

#include <cstdint>

#include "video/vdc.h"

struct Console;

inline constexpr int PatternTiles = 2048;
inline constexpr int PatternTileRows = 8;

struct PatternCache {
    alignas(64) uint64_t rows[PatternTileRows * PatternTiles];
    alignas(64) uint16_t entryTile[VramWords];     // bits 0-10
    alignas(64) uint16_t entryPalette[VramWords];  // bits 12-15 x 16, a byte offset into palette_pixels
};

// Called after every VRAM word write, whatever the word is used for.
void pattern_cache_update(Console& con, uint16_t wordAddress);
void pattern_cache_rebuild(Console& con);

// Every 8-pixel row of every background tile in VRAM, already turned from
// four bit planes into packed 4-bit colour numbers, so the background renderer
// fetches one word per tile and looks up two pixels per byte of it.
//
// Tile t is VRAM words 16t to 16t+15: word 16t+r holds planes 0 (low byte) and
// 1 (high byte) of row r, word 16t+8+r planes 2 and 3; bit 7 of a plane byte
// is the leftmost pixel. A cached row word holds pixels 0-3 in bits 15-0 and
// pixels 4-7 in bits 31-16, each half with its first pixel in the top nibble:
// read as bytes from the lowest, the pairs (2,3) (0,1) (6,7) (4,5), each with
// the left pixel in the high nibble, as palette_pairs takes them.
//
//   PatternCache, patternCache   2048 tiles x 8 rows, indexed tile x 8 + row
//
// pattern_cache.cpp:
//   pattern_cache_update         re-decodes the row a VRAM word belongs to
//   pattern_cache_rebuild        re-decodes every row, for VRAM put back whole
#pragma once

#include <cstdint>

struct Console;

inline constexpr int PatternTiles = 2048;
inline constexpr int PatternTileRows = 8;

struct PatternCache {
    alignas(64) uint32_t rows[PatternTiles * PatternTileRows];
};

// Called after every VRAM word write, whatever the word is used for.
void pattern_cache_update(Console& con, uint16_t wordAddress);
void pattern_cache_rebuild(Console& con);

// The HuCard image: a row of 8 KB ROM pages mapped into the low banks.
//
//   CartridgeImage, cartridge   the pages, their count and CRC32; page 0 holds the vectors
//   MaxCartridgePages           the most pages that fit below the backup RAM bank
//   LoadCartridge               reads a .pce/.rom file, maps and mirrors it
//   FreeCartridge               releases the pages
#pragma once

#include <cstdint>

struct CartridgeImage {
    int32_t pageCount;
    uint8_t* pages;  // pageCount * 8192 bytes
    uint32_t crc32;  // of the pages, worked out once by LoadCartridge: save states name it
};
inline CartridgeImage cartridge;

// Banks 0xF7 and up are backup RAM, RAM and I/O: a larger image would cover them.
inline constexpr int32_t MaxCartridgePages = 0xF7;

// Prints progress and errors to standard output; false when nothing was mapped.
bool LoadCartridge(const char* path);
void FreeCartridge();

// The HuCard image: a row of 8 KB ROM pages mapped into the low banks.
//
// Under the chip's rules (-hw) the loader also takes images as people have
// them: a 3-megabit card (384 KB) is mapped as the card wires its 256 KB and
// 128 KB parts, each mirrored over the 1 MB the console sees; a card larger
// than 2 MB keeps its first 512 KB in banks 0x00-0x3F and shows one of the
// following 512 KB parts in banks 0x40-0x7F, chosen by a write to offset
// 0x1FF0-0x1FF3 of bank 0x00; and a US card dumped with its data bits
// reversed (its reset vector and first instruction read right only
// reversed) is turned back on loading. Every other image is mapped as under
// the described rules.
//
//   CartridgeImage            the pages, their count and CRC32; page 0 holds the vectors
//   CardLayout                how the chip's loader maps the pages
//   MaxCartridgePages         the most pages that fit below the backup RAM bank
//   MaxSwitchedPages          the most a card larger than 2 MB can switch in
//   PageLimit                 the most pages an image may have, by the rules
//   ImageLayout, LayoutOf     where the pages start in an image file, and how many there are
//   LoadCartridge             takes an image's bytes, maps and mirrors its pages
//   FreeCartridge             releases the pages
//   cartridge_write           a write to bank 0x00 of a switching card (-hw)
//   SelectSwitchedPart        which 512 KB part banks 0x40-0x7F show (a save state's)
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/machine_state.h"

struct Console;

enum class CardLayout : uint8_t {
    AsFound,       // pages in bank order (the described rules' only layout)
    ThreeMegabit,  // 48 pages: 0-31 and 32-47, each mirrored
    Switched,      // more than 256 pages: banks 0x40-0x7F switched
};

struct CartridgeImage {
    int32_t pageCount;
    uint8_t* pages;  // pageCount * 8192 bytes
    uint32_t crc32;  // of the pages, worked out once by LoadCartridge: save states name it
    CardLayout layout;
    bool bitsReversed;   // the image was a bit-reversed dump, turned back
    uint8_t switchedIn;  // Switched: the 512 KB part after the first that banks 0x40-0x7F show, 0-3
};

// Banks 0xF7 and up are backup RAM, RAM and I/O: a larger image would cover them.
inline constexpr int32_t MaxCartridgePages = 0xF7;
inline constexpr int32_t SwitchedAbovePages = 256;             // cards larger than 2 MB
inline constexpr int32_t MaxSwitchedPages = 64 + 4 * 64;       // the first 512 KB and four parts after it
inline constexpr int32_t ThreeMegabitPages = 48;
inline constexpr uint32_t CartridgeHeaderSize = 512;
// The largest image file LoadCartridge can take: a header and every page.
inline constexpr uint64_t MaxCartridgeFileSize = CartridgeHeaderSize + uint64_t{MaxCartridgePages} * 0x2000;

// A copier header is recognised by the size alone: its first byte holds the
// number of pages after it. A file shorter than its header claims reads as
// zeros past its end.
struct ImageLayout {
    uint32_t start;      // 0, or CartridgeHeaderSize
    uint64_t pageCount;  // may exceed MaxCartridgePages
};
ImageLayout LayoutOf(uint64_t fileSize, uint8_t firstByte);
int32_t PageLimit(Rules rules, uint64_t pageCount);

enum class CartridgeProblem { None, NoPage, TooManyPages, NoMemory };
// The whole file's bytes. On a problem nothing is mapped and the console keeps
// what it had.
CartridgeProblem LoadCartridge(Console& con, std::span<const uint8_t> file);
void FreeCartridge(Console& con);
void cartridge_write(Console& con, uint16_t address, uint8_t value);
void SelectSwitchedPart(Console& con, uint8_t part);  // part 0-3; nothing for other cards

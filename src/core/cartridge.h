// The HuCard image: a row of 8 KB ROM pages mapped into the low banks.
//
//   CartridgeImage            the pages, their count and CRC32; page 0 holds the vectors
//   MaxCartridgePages         the most pages that fit below the backup RAM bank
//   ImageLayout, LayoutOf     where the pages start in an image file, and how many there are
//   LoadCartridge             takes an image's bytes, maps and mirrors its pages
//   FreeCartridge             releases the pages
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct Console;

struct CartridgeImage {
    int32_t pageCount;
    uint8_t* pages;  // pageCount * 8192 bytes
    uint32_t crc32;  // of the pages, worked out once by LoadCartridge: save states name it
};

// Banks 0xF7 and up are backup RAM, RAM and I/O: a larger image would cover them.
inline constexpr int32_t MaxCartridgePages = 0xF7;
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

enum class CartridgeProblem { None, NoPage, TooManyPages, NoMemory };
// The whole file's bytes. On a problem nothing is mapped and the console keeps
// what it had.
CartridgeProblem LoadCartridge(Console& con, std::span<const uint8_t> file);
void FreeCartridge(Console& con);

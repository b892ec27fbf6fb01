// 8-bit pictures turned into the 32-bit pixels SDL textures take.
//
//   ColourTable         256 ARGB8888 colours, one per palette index
//   FillColourTable     from palette entries (missing entries black)
//   FillColourTable332  the colours of the picture's indices without a palette:
//                       green in bits 5-7, red in 2-4, blue in 0-1
//   ConvertPicture      a rectangle of indices through a table into ARGB8888
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

using ColourTable = std::array<uint32_t, 256>;

void FillColourTable(ColourTable& table, const PaletteEntry* entries, int count);
void FillColourTable332(ColourTable& table);

// Converts width x height indices, starting at source (rows sourcePitch bytes
// apart), into destination (rows destinationPitch bytes apart).
void ConvertPicture(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                    const ColourTable& table, uint8_t* destination, int32_t destinationPitch);

}  // namespace platform::sdl

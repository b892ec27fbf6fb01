// Reading 8-bit BMP files (uncompressed, with a colour table), as the program's
// bitmap resources are stored. Shared by the platform implementations.
//
//   DecodeBmp8   checks the headers and copies the rows out, bottom row first
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

// E_INVALIDARG for anything but a complete 8-bit uncompressed BMP.
HResult DecodeBmp8(const uint8_t* bytes, size_t size, BitmapImage& image);

}  // namespace platform

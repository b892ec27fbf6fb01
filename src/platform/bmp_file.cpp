/*
 * Decodes an uncompressed 8-bit BMP from memory into index bytes with the rows stored bottom-up;
 * the file's colour table is not read. All checks come before the first write to the image, so a
 * rejected file leaves it unchanged.
 */
#include "platform/bmp_file.h"

#include <cstring>

namespace platform {
namespace {

// Assembles little-endian values byte by byte, so host byte order and alignment do not matter. The
// top byte is cast first to keep its shift out of the sign bit.
uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

}  // namespace

HResult DecodeBmp8(const uint8_t* bytes, size_t size, BitmapImage& image) {
    if (!bytes || size < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return E_INVALIDARG;
    const uint32_t pixelOffset = Read32(bytes + 10);
    const uint8_t* info = bytes + FileHeaderSize;
    const uint32_t infoSize = Read32(info);
    const int32_t width = static_cast<int32_t>(Read32(info + 4));
    const int32_t signedHeight = static_cast<int32_t>(Read32(info + 8));
    const uint16_t planes = Read16(info + 12);
    const uint16_t bits = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    if (infoSize < InfoHeaderSize || planes != 1 || bits != 8 || compression != 0)
        return E_INVALIDARG;
    // Bounds keep every size computation below far from overflow.
    if (width <= 0 || width > 65536 || signedHeight == 0 || signedHeight < -65536 || signedHeight > 65536)
        return E_INVALIDARG;
    const bool topDown = signedHeight < 0;
    const int32_t height = topDown ? -signedHeight : signedHeight;
    // BMP rows are padded to a multiple of four bytes: width 5 takes 8.
    const int32_t bytesPerRow = (width + 3) & ~3;
    const size_t pixelBytes = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height);
    // The offset is compared with size before the subtraction, which therefore cannot wrap.
    if (pixelOffset < FileHeaderSize + infoSize || pixelOffset > size || size - pixelOffset < pixelBytes)
        return E_INVALIDARG;

    image.width = width;
    image.height = height;
    image.bytesPerRow = bytesPerRow;
    image.bitsPerPixel = bits;
    image.memory.resize(pixelBytes);
    const uint8_t* rows = bytes + pixelOffset;
    for (int32_t r = 0; r < height; ++r) {
        // A top-down file is flipped: with 5 rows, memory row 0 comes from file row 4. BuildFont
        // relies on this order.
        const int32_t from = topDown ? height - 1 - r : r;
        std::memcpy(image.memory.data() + static_cast<size_t>(r) * bytesPerRow,
                    rows + static_cast<size_t>(from) * bytesPerRow, static_cast<size_t>(bytesPerRow));
    }
    return S_OK;
}

}  // namespace platform

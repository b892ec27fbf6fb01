/*
 * Turns RGB pictures into PNG bytes and back with libpng, in memory or through files, and makes
 * smaller copies by averaging pixels. The file functions wrap the in-memory ones: writing encodes
 * everything before the disk is touched, and reading loads the whole file before decoding. Inside,
 * Encode and Decode drive libpng, which reaches the byte buffers through callbacks given an Output
 * or Input. Both work on malloc'd memory, which the public functions copy into vectors and free.
 */
#include "platform/png_file.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/safe_file.h"

// libpng reports errors by longjmp: the functions that call it hold only C
// objects (malloc'd memory, libpng's structures), freed on every way out, as
// a longjmp skips C++ destructors.

namespace {

// Larger files are no picture of ours; the limit keeps a hostile header from
// asking for gigabytes.
constexpr png_uint_32 MaxSide = 4096;
// The largest picture at that size needs far less even when stored raw.
constexpr size_t MaxFileBytes = 64u << 20;

// Starts zeroed and grows as libpng writes; size never exceeds capacity.
struct Output {
    unsigned char* data;
    size_t size;
    size_t capacity;
};

void Append(png_structp png, png_bytep bytes, png_size_t length) {
    Output* out = static_cast<Output*>(png_get_io_ptr(png));
    if (out->size + length > out->capacity) {
        // Doubling keeps the number of reallocations low, while the second term covers a write
        // larger than that: a full buffer of 8 taking 13 more bytes grows to max(16, 21) = 21.
        const size_t capacity = std::max(out->capacity * 2, out->size + length);
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(out->data, capacity));
        // realloc leaves the old block alive on failure and out->data still points to it, so
        // Encode frees it after the jump.
        if (!grown)
            png_error(png, "out of memory");
        out->data = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, bytes, length);
    out->size += length;
}

// Memory needs no flushing, but libpng replaces a null callback with its own, which would treat
// the Output as a FILE.
void Flush(png_structp) {}

// The PNG file's bytes in *out (malloc'd; the caller frees them), or false.
bool Encode(const Picture& picture, Output* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A png_error in any later call, Append's included, comes back here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(out->data);
        *out = {};
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned char* pixels = picture.rgb.data();
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Input {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void Take(png_structp png, png_bytep bytes, png_size_t length) {
    Input* in = static_cast<Input*>(png_get_io_ptr(png));
    // Compared with what is left, because offset + length could wrap; offset never passes size, so
    // the subtraction cannot.
    if (length > in->size - in->offset)
        png_error(png, "the file ends early");
    std::memcpy(bytes, in->data + in->offset, length);
    in->offset += length;
}

struct Decoded {
    int width;
    int height;
    unsigned char* rgb;  // malloc'd; width * height * 3
};

bool Decode(Input* in, Decoded* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Set after setjmp and freed after a longjmp: volatile, so their values are known there.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(pixels);
        std::free(rows);
        return false;
    }
    png_set_read_fn(png, in, Take);
    // Must precede png_read_info, which checks the header against these limits. They bound the
    // pixel block below to 4096 * 4096 * 3 = 50331648 bytes.
    png_set_user_limits(png, MaxSide, MaxSide);
    png_read_info(png, info);
    // Whatever the file holds, 8-bit RGB comes out.
    png_set_expand(png);
    png_set_strip_16(png);
    // Transparency is dropped, not blended: a transparent pixel keeps the colour stored for it.
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    // The rows are laid out at this stride, so a longer row from libpng would run into the next
    // one and, at the last, past the block.
    if (png_get_rowbytes(png, info) != stride)
        png_error(png, "unexpected row layout");
    pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + y * stride;
    // Goes over the rows once per pass for an interlaced file, which is why it needs all of them
    // at once.
    png_read_image(png, rows);
    // Reads on to the end of the file's chunks, so data cut off after the last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    *out = {static_cast<int>(width), static_cast<int>(height), pixels};
    return true;
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>& bytes) {
    // Encode reads rows by width and height alone, so the vector must match them exactly: 2 x 2
    // needs 12 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3)
        return false;
    Output out{};
    if (!Encode(picture, &out))
        return false;
    bytes.assign(out.data, out.data + out.size);
    std::free(out.data);
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, Picture& picture) {
    Input in{data, size, 0};
    Decoded decoded{};
    if (!Decode(&in, &decoded))
        return false;
    const size_t length = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height) * 3;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.rgb.assign(decoded.rgb, decoded.rgb + length);
    std::free(decoded.rgb);
    return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!EncodePng(picture, bytes)) {
        error = picture.rgb.empty() ? "no picture to write" : "cannot make the PNG picture";
        return false;
    }
    // Zero means success; any other value is an error code that FileErrorText words.
    if (const int failure = WriteFileDurably(path.c_str(), bytes.data(), bytes.size())) {
        error = "cannot write " + path + ": " + FileErrorText(failure);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
    std::vector<uint8_t> bytes;
    if (const int failure = ReadRegularFile(path.c_str(), MaxFileBytes, bytes)) {
        error = "cannot open " + path + ": " + FileErrorText(failure);
        return false;
    }
    if (!DecodePng(bytes.data(), bytes.size(), picture)) {
        error = path + " is not a readable PNG file";
        return false;
    }
    return true;
}

// Box filter in whole numbers. When shrinking, each span ends where the next begins, so every
// source pixel counts once: 5 columns into 2 gives 0..2 and 2..5, ends excluded. When enlarging,
// spans would be empty, and the minimum of one repeats pixels instead.
Picture ScalePicture(const Picture& picture, int width, int height) {
    Picture scaled;
    scaled.width = width < 1 ? 1 : width;
    scaled.height = height < 1 ? 1 : height;
    scaled.rgb.resize(static_cast<size_t>(scaled.width) * static_cast<size_t>(scaled.height) * 3);
    const int64_t sw = picture.width, sh = picture.height;
    uint8_t* out = scaled.rgb.data();
    for (int64_t y = 0; y < scaled.height; ++y) {
        // The source rows and columns whose span the target pixel covers, at least one.
        const int64_t y0 = y * sh / scaled.height;
        const int64_t y1 = std::max(y0 + 1, (y + 1) * sh / scaled.height);
        for (int64_t x = 0; x < scaled.width; ++x) {
            const int64_t x0 = x * sw / scaled.width;
            const int64_t x1 = std::max(x0 + 1, (x + 1) * sw / scaled.width);
            // 32 bits hold even a 4096 x 4096 picture averaged into one pixel: 16777216 * 255 =
            // 4278190080, with room for the rounding term.
            uint32_t sum[3] = {};
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += picture.rgb[static_cast<size_t>((sy * sw + sx) * 3 + k)];
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2
            // = 3.
            for (uint32_t s : sum)
                *out++ = static_cast<uint8_t>((s + count / 2) / count);
        }
    }
    return scaled;
}

// Compares each byte with the same channel of the first pixel; a picture of one pixel or none
// counts as one colour.
bool IsOneColour(const Picture& picture) {
    for (size_t i = 3; i < picture.rgb.size(); ++i)
        if (picture.rgb[i] != picture.rgb[i % 3])
            return false;
    return true;
}

// Fits the width first, then the height if that is still too tall: 256 x 224 into 100 x 50 gives
// 100 x 88, then 57 x 50. Both sides of the picture are divisors and must not be zero. A very flat
// picture can round to height 0, which ScalePicture raises to 1.
Picture ScaleToFit(const Picture& picture, int maxWidth, int maxHeight) {
    int width = std::min(maxWidth, picture.width);
    int height = static_cast<int>((static_cast<int64_t>(width) * picture.height + picture.width / 2) / picture.width);
    if (height > maxHeight) {
        height = maxHeight;
        width = static_cast<int>((static_cast<int64_t>(height) * picture.width + picture.height / 2) / picture.height);
    }
    return ScalePicture(picture, width, height);
}

/*
 * Moves 8-bit RGB pixels between memory and PNG files through libpng, and resamples them in
 * memory. Reader and writer share one shape: open the file, create libpng's two structs, set the
 * setjmp point that its errors return to, then make the libpng calls in order. ScaleToFit only
 * works out a size and leaves the pixels to ScalePicture.
 */
#include "platform/png_file.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Larger files are no picture of ours; the limit keeps a hostile header from
// asking for gigabytes.
constexpr png_uint_32 MaxSide = 4096;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    // Tested before fopen, whose "wb" would empty an existing file. A 4 by 2 picture must hold
    // exactly 24 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3) {
        error = "no picture to write";
        return false;
    }
    File file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot start the PNG writer";
        return false;
    }
    // A libpng call that fails below jumps back here with a nonzero result, so this must come
    // before them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Output is buffered, so a full disk may show only at this flush.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "cannot start the PNG reader";
        return false;
    }
    // Filled here and moved out at the end, so a failed read leaves the caller's picture as it
    // was.
    Picture read;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " is not a readable PNG file";
        return false;
    }
    png_init_io(png, file.get());
    // Has to precede png_read_info, which checks the header against these limits.
    png_set_user_limits(png, MaxSide, MaxSide);
    png_read_info(png, info);
    // Whatever the file holds, 8-bit RGB comes out.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Brings info up to date with the conversions requested above, so the row size tested below is
    // that of the output.
    png_read_update_info(png, info);
    read.width = static_cast<int>(png_get_image_width(png, info));
    read.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<size_t>(read.width) * 3)
        png_error(png, "unexpected row layout");
    read.rgb.resize(static_cast<size_t>(read.width) * static_cast<size_t>(read.height) * 3);
    // An interlaced file fills its rows over several passes, so libpng gets all the row addresses
    // at once.
    std::vector<png_bytep> rows(static_cast<size_t>(read.height));
    for (int y = 0; y < read.height; ++y)
        rows[static_cast<size_t>(y)] = read.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(read.width) * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    picture = std::move(read);
    return true;
}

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
        // Shrinking 5 rows to 2 gives the spans 0-1 and 2-4, with no row skipped or used twice.
        // Enlarging 2 to 4 would leave some spans empty; y0 + 1 keeps one row in them, so count
        // below is never 0.
        const int64_t y1 = std::max(y0 + 1, (y + 1) * sh / scaled.height);
        for (int64_t x = 0; x < scaled.width; ++x) {
            const int64_t x0 = x * sw / scaled.width;
            const int64_t x1 = std::max(x0 + 1, (x + 1) * sw / scaled.width);
            uint32_t sum[3] = {};
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += picture.rgb[static_cast<size_t>((sy * sw + sx) * 3 + k)];
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            // Half of count rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
            for (uint32_t s : sum)
                *out++ = static_cast<uint8_t>((s + count / 2) / count);
        }
    }
    return scaled;
}

bool IsOneColour(const Picture& picture) {
    // Each byte is held against the same channel of the first pixel; an empty picture counts as
    // one colour.
    for (size_t i = 3; i < picture.rgb.size(); ++i)
        if (picture.rgb[i] != picture.rgb[i % 3])
            return false;
    return true;
}

Picture ScaleToFit(const Picture& picture, int maxWidth, int maxHeight) {
    int width = std::min(maxWidth, picture.width);
    // 4000 by 3000 into 160 by 100 first gives height 120, too tall, so height becomes 100 and
    // width 133. The divisor means the picture must not be empty.
    int height = static_cast<int>((static_cast<int64_t>(width) * picture.height + picture.width / 2) / picture.width);
    if (height > maxHeight) {
        height = maxHeight;
        width = static_cast<int>((static_cast<int64_t>(height) * picture.width + picture.height / 2) / picture.height);
    }
    return ScalePicture(picture, width, height);
}

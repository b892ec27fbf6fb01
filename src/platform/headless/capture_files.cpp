#include "platform/headless/capture_files.h"

#include <png.h>
#include <sndfile.h>

#include <cstdio>
#include <memory>

namespace platform::headless {

bool WritePicturePng(const std::string& path, const WindowPicture& picture, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < static_cast<size_t>(picture.bytesPerRow) *
                                                                                 static_cast<size_t>(picture.height)) {
        error = "no window picture to write";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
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
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* from = picture.pixels.data() + static_cast<size_t>(y) * picture.bytesPerRow;
        for (int32_t x = 0; x < picture.width; ++x) {
            const PaletteEntry& c = picture.palette[from[x]];
            row[static_cast<size_t>(3 * x)] = c.red;
            row[static_cast<size_t>(3 * x + 1)] = c.green;
            row[static_cast<size_t>(3 * x + 2)] = c.blue;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteWave(const std::string& path, const std::vector<uint8_t>& samples, std::string& error) {
    SF_INFO format{};
    format.samplerate = 11025;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The device's bytes are already unsigned 8-bit samples: written as they are.
    const sf_count_t written =
        samples.empty() ? 0 : sf_write_raw(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool complete = written == static_cast<sf_count_t>(samples.size());
    if (sf_close(file) != 0 || !complete) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace platform::headless

/*
 * Saves what a headless run captured: the window picture as a PNG and the played sound as WAV
 * files. The picture's palette indexes are turned into RGB triples row by row and handed to the
 * PNG writer, while each sound buffer goes to libsndfile in a single write between open and close.
 * The functions share no state and can be called in any order; each reports failure by returning
 * false with a message in error.
 */
#include "platform/headless/capture_files.h"

#include <sndfile.h>

#include "platform/png_file.h"

namespace platform::headless {

bool WritePicturePng(const std::string& path, const WindowPicture& picture, std::string& error) {
    // A default WindowPicture has zero sizes and stops here. The buffer must hold height full rows
    // of bytesPerRow, because the loop below indexes it unchecked.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < static_cast<size_t>(picture.bytesPerRow) *
                                                                                 static_cast<size_t>(picture.height)) {
        error = "no window picture to write";
        return false;
    }
    Picture rgb;
    rgb.width = picture.width;
    rgb.height = picture.height;
    rgb.rgb.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        // Rows lie bytesPerRow apart, which can exceed the width: 5 pixels stored in 8-byte rows
        // put row 2 at byte 16, and the 3 padding bytes are skipped.
        const uint8_t* from = picture.pixels.data() + static_cast<size_t>(y) * picture.bytesPerRow;
        for (int32_t x = 0; x < picture.width; ++x) {
            const PaletteEntry& c = picture.palette[from[x]];
            rgb.rgb.insert(rgb.rgb.end(), {c.red, c.green, c.blue});
        }
    }
    return WritePng(path, rgb, error);
}

bool WriteWave(const std::string& path, const std::vector<uint8_t>& samples, std::string& error) {
    SF_INFO format{};
    format.samplerate = 11025;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!file) {
        // No handle exists after a failed open, so the null argument asks libsndfile for the error
        // of that open.
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The device's bytes are already unsigned 8-bit samples: written as they are.
    const sf_count_t written =
        samples.empty() ? 0 : sf_write_raw(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool complete = written == static_cast<sf_count_t>(samples.size());
    // sf_close stands first in the condition so that the file is closed even after a short write.
    if (sf_close(file) != 0 || !complete) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteStereoWave(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, std::string& error) {
    SF_INFO format{};
    format.samplerate = static_cast<int>(rate);
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // sf_write_short counts single values, not left-right pairs, so the total is compared with
    // samples.size(); an odd count is refused by the library.
    const sf_count_t written =
        samples.empty() ? 0 : sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool complete = written == static_cast<sf_count_t>(samples.size());
    if (sf_close(file) != 0 || !complete) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace platform::headless

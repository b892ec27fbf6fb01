// Files orbek-headless leaves behind: the window picture as PNG, the played
// sound as WAV.
//
//   WritePicturePng   the bitmap through its palette, 8-bit RGB
//   WriteWave         11025 Hz, 8-bit unsigned, mono
//   WriteStereoWave   16-bit signed stereo, interleaved left, right
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace platform::headless {

// False with a message when the file cannot be written.
bool WritePicturePng(const std::string& path, const WindowPicture& picture, std::string& error);
bool WriteWave(const std::string& path, const std::vector<uint8_t>& samples, std::string& error);
bool WriteStereoWave(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, std::string& error);

}  // namespace platform::headless

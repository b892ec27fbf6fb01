// Any bytes through the PNG reader, as a slot's thumbnail is read: a picture
// it accepts has the pixels its size says, within the limit, and goes out
// and back in unchanged. The leak checker sees every error path.
#include <vector>

#include "fuzz_support.h"
#include "platform/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Picture picture;
    if (!DecodePng(data, size, picture))
        return 0;
    Check(picture.width > 0 && picture.height > 0 && picture.width <= 4096 && picture.height <= 4096,
          "a size outside the limit");
    Check(picture.rgb.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3,
          "the pixels do not fill the picture");
    std::vector<uint8_t> bytes;
    Check(EncodePng(picture, bytes), "an accepted picture cannot be written");
    Picture back;
    Check(DecodePng(bytes.data(), bytes.size(), back), "a written picture cannot be read");
    Check(back.width == picture.width && back.height == picture.height && back.rgb == picture.rgb,
          "the picture changed on its way through a file");
    return 0;
}

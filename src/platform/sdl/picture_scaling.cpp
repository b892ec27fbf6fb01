/*
 * Computes the rectangle a picture fills in the client area; the calculation takes its mode as an
 * argument and never reads the stored setting, which exists only between StartPictureScaling and
 * EndPictureScaling.
 */
#include "platform/sdl/picture_scaling.h"

#include <algorithm>
#include <optional>

#include "platform/sdl/records.h"

namespace platform::sdl {

namespace {

std::optional<PictureScaling>& scaling = *new std::optional<PictureScaling>;  // never destroyed: see records.h

// An odd leftover pixel goes to the right or bottom, since the halves round down.
Rect Centred(int32_t clientWidth, int32_t clientHeight, int32_t width, int32_t height) {
    const int32_t left = (clientWidth - width) / 2, top = (clientHeight - height) / 2;
    return {left, top, left + width, top + height};
}

}  // namespace

void SetPictureScalingMode(PictureScaling mode) { Live(scaling) = mode; }

PictureScaling PictureScalingMode() { return Live(scaling); }

void StartPictureScaling() { scaling.emplace(PictureScaling::Integer); }
void EndPictureScaling() { scaling.reset(); }

bool ScalePicture(PictureScaling mode, int32_t clientWidth, int32_t clientHeight, int32_t width, int32_t height,
                  Rect& destination) {
    // Also keeps the divisions below from a zero divisor and the whole multiple at 1 or more.
    if (width <= 0 || height <= 0 || clientWidth < width || clientHeight < height)
        return false;
    switch (mode) {
    case PictureScaling::Integer: {
        // The tighter axis decides: 320x240 in 1000x700 gives min(3, 2) = 2, so 640x480 at (180,
        // 110).
        const int32_t times = std::min(clientWidth / width, clientHeight / height);
        destination = Centred(clientWidth, clientHeight, width * times, height * times);
        return true;
    }
    case PictureScaling::Stretch: destination = {0, 0, clientWidth, clientHeight}; return true;
    case PictureScaling::Aspect4x3: {
        // 64-bit: the products of two sizes pass 2^31 on large screens.
        const int64_t w = clientWidth, h = clientHeight;
        // 1920x1080 is wider than 4:3 (5760 > 4320), so the height stays and the width becomes
        // 1440.
        const int32_t fitWidth = w * 3 <= h * 4 ? clientWidth : static_cast<int32_t>(h * 4 / 3);
        const int32_t fitHeight = w * 3 <= h * 4 ? static_cast<int32_t>(w * 3 / 4) : clientHeight;
        destination = Centred(clientWidth, clientHeight, fitWidth, fitHeight);
        return true;
    }
    }
    return false;
}

}  // namespace platform::sdl

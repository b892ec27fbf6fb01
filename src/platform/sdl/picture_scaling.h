// How the window shows the picture when its client area is not the picture's
// size: the player's scaling setting.
//
//   PictureScaling                             integer multiple, stretch, 4:3
//   SetPictureScalingMode, PictureScalingMode  the setting in force (integer at start)
//   ScalePicture                               the destination rectangle in the client area
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

enum class PictureScaling : uint8_t {
    Integer,    // the largest whole multiple that fits, centred, black around
    Stretch,    // the whole client area
    Aspect4x3,  // the largest 4:3 rectangle that fits, centred
};

void SetPictureScalingMode(PictureScaling mode);
PictureScaling PictureScalingMode();

// False (destination untouched) when the client area cannot hold the whole
// width x height picture once.
bool ScalePicture(PictureScaling mode, int32_t clientWidth, int32_t clientHeight, int32_t width, int32_t height,
                  Rect& destination);

}  // namespace platform::sdl

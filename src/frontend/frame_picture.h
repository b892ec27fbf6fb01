// The console's last finished frame as an RGB picture, for screenshots, save
// states' thumbnails and the headless program's thumbnails.
//
//   CapturePicture   the frame at its native size through the 3-3-2 palette
#pragma once

#include "platform/png_file.h"

// The frame buffer's shown width (from the VDC's register 11) by 240 lines.
struct Console;

void CapturePicture(const Console& con, Picture& picture);

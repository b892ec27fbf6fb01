/*
 * Turns the last finished frame's palette indices into packed RGB bytes, row by row from the top.
 */
#include "frontend/frame_picture.h"

#include "core/console.h"
#include "frontend/present.h"

void CapturePicture(const Console& con, Picture& picture) {
    platform::PaletteEntry palette[256];
    BuildPalette332(palette);
    const FramePicture frame = LastFrame(con);
    picture.width = frame.width;
    picture.height = frame.lines;
    // Room is made for FrameLines rows even when frame.lines is smaller; rows past height are not
    // written here.
    picture.rgb.resize(static_cast<size_t>(picture.width) * FrameLines * 3);
    uint8_t* out = picture.rgb.data();
    for (int y = 0; y < frame.lines; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const platform::PaletteEntry& c = palette[frame.pixels[y * frame.pitch + x]];
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
}

/*
 * Turns the shown part of the frame buffer into packed RGB, three bytes per pixel with no padding
 * between lines.
 */
#include "frontend/frame_picture.h"

#include "frontend/present.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

void CapturePicture(Picture& picture) {
    platform::PaletteEntry palette[256];
    BuildPalette332(palette);
    picture.width = DisplayWidth(vdc.registers[VdcRegDisplayWidth]);
    picture.height = FrameLines;
    picture.rgb.resize(static_cast<size_t>(picture.width) * FrameLines * 3);
    uint8_t* out = picture.rgb.data();
    for (const auto& line : frameBuffer.lines)
        for (int x = 0; x < picture.width; ++x) {
            // Each stored byte is a palette index; the shown columns begin at FramePictureLeft.
            const platform::PaletteEntry& c = palette[line[FramePictureLeft + x]];
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
}

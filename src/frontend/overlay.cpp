/*
 * Turns a font bitmap into a table of four-byte glyph rows and copies them into the picture lines
 * of the running console, so runningConsole must be set before anything is drawn. The frame rate
 * passes through shared state: one call measures it from the frame counter and the clock, another
 * formats the stored tenths.
 */
#include "frontend/overlay.h"

#include "core/console.h"
#include "frontend/emulator_run.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/present.h"
#include "platform/platform.h"
#include "video/frame_buffer.h"

void BuildFont() {
    platform::BitmapImage image;
    if (platform::LoadBitmapResource(FontResource, image) < 0 || image.height < GlyphRows)
        return;  // the table stays zero: the text draws black on black
    // Glyphs stand side by side, four bytes each: a width of 400 gives 100 glyphs, and the table
    // entries past them stay zero.
    int glyphs = image.width / GlyphWidth;
    if (glyphs > GlyphCount)
        glyphs = GlyphCount;
    for (int i = 0; i < glyphs; ++i) {
        for (int r = 0; r < GlyphRows; ++r) {
            // Memory rows run bottom-up: screen row r is memory row 4 - r.
            const uint8_t* p = image.memory.data() + static_cast<size_t>(GlyphRows - 1 - r) * image.bytesPerRow +
                               GlyphWidth * i;
            std::memcpy(&fontGlyphs.rows[i][r], p, 4);
        }
    }
}

void DrawOverlayText(int x, int y, const char* format, ...) {
    char text[OverlayTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Picture coordinates to buffer bytes: column 0 is byte FramePictureLeft.
    int column = x + FramePictureLeft;
    for (const char* c = text; *c; ++c, column += GlyphWidth) {
        const int code = static_cast<signed char>(*c);
        if (code < 0 || code >= GlyphCount)
            continue;
        for (int r = 0; r < GlyphRows; ++r) {
            const int line = y + r;
            if (line < 0 || line >= FrameLines)
                continue;
            // column already includes the left margin, so the row pointer is moved back to the
            // start of the buffer line.
            uint8_t* row = PictureRow(*runningConsole, line) - FramePictureLeft;
            if (column >= 0 && column + GlyphWidth <= FrameLineBytes) {
                std::memcpy(row + column, &fontGlyphs.rows[code][r], 4);
                continue;
            }
            // A glyph across an edge goes byte by byte: at column -2 only its last two pixels are
            // written.
            uint8_t bytes[4];
            std::memcpy(bytes, &fontGlyphs.rows[code][r], 4);
            for (int b = 0; b < GlyphWidth; ++b)
                if (column + b >= 0 && column + b < FrameLineBytes)
                    row[column + b] = bytes[b];
        }
    }
}

int32_t MultiplyDivide(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    // Widened before multiplying, since the product of two 32-bit values can need 64 bits.
    const int64_t product = static_cast<int64_t>(a) * b;
    // Round half away from zero.
    const int64_t magnitude = ((product < 0 ? -product : product) + (c < 0 ? -static_cast<int64_t>(c) : c) / 2) /
                              (c < 0 ? -static_cast<int64_t>(c) : c);
    const int64_t result = (product < 0) != (c < 0) ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int32_t>(result);
}

void UpdateFrameRate() {
    const uint32_t now = platform::Milliseconds();
    // Frames times 10000 over milliseconds gives tenths: 60 frames in 1001 ms make 600500 / 1001 =
    // 599.
    frameRate.fps_tenths = MultiplyDivide(presentState.frame_counter - frameRate.frames_at_last_tick, 10000,
                                          static_cast<int32_t>(now - frameRate.time_at_last_tick));
    frameRate.time_at_last_tick = now;
    frameRate.frames_at_last_tick = presentState.frame_counter;
}

void DrawFrameRate() { DrawOverlayText(0, 0, "%02i.%01i fps", frameRate.fps_tenths / 10, frameRate.fps_tenths % 10); }

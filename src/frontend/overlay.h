// On-screen text: the built-in 4x5 font of bitmap 104, text drawn straight
// into the frame buffer as palette indices, and the once-a-second frame-rate
// measurement shown in the top-left corner.
//
//   FontGlyphs                   five row words per glyph, from bitmap 104
//   FrameRateState               the last measurement
//   BuildFont                    reads bitmap 104 into the glyph table
//   DrawOverlayText              printf-style text at a picture position
//   MultiplyDivide               a * b / c rounded, -1 on zero or overflow
//   UpdateFrameRate              the timer's measurement
//   DrawFrameRate                "%02i.%01i fps" at column 0, line 0
#pragma once

#include <cstdint>

inline constexpr int FontResource = 104;
inline constexpr int GlyphCount = 148;
inline constexpr int GlyphRows = 5;
inline constexpr int GlyphWidth = 4;
inline constexpr int OverlayTextSize = 512;

struct FontGlyphs {
    // Each word holds the row's four palette-index bytes in screen order
    // (first byte = leftmost pixel, the lowest address).
    uint32_t rows[GlyphCount][GlyphRows];
};

struct FrameRateState {
    int32_t fps_tenths;           // 599 means 59.9
    int32_t frames_at_last_tick;  // frame_counter then
    uint32_t time_at_last_tick;   // milliseconds then
};

// ---- overlay.cpp ----
void BuildFont();
// Characters without a glyph (codes outside 0-147) draw nothing but take
// their place; the text is clipped to the frame buffer and cut at 511 bytes.
void DrawOverlayText(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t MultiplyDivide(int32_t a, int32_t b, int32_t c);
void UpdateFrameRate();
void DrawFrameRate();

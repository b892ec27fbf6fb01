// The per-line entry of the video subsystem, called by the scheduler after
// every CPU line: draws one line of the background and the sprites into the
// frame buffer, advances the VDC's line and row counters, copies the sprite
// table at line 240 and says when the frame is finished.
//
// A frame is 241 calls: line counter 0-239 draw lines 0-239 (only while the
// front end wants the frame drawn), 240 draws nothing and ends the frame.
//
// The background: a virtual screen of 32, 64 or 128 x 32 or 64 tiles whose
// attribute table (BAT) starts at VRAM word 0, one word per tile: palette in
// bits 12-15, tile number in bits 0-11 (modulo 2048). Register 7 scrolls it
// horizontally, the row counter (register 8 at frame start) vertically; the
// low byte of register 11 + 2 tiles are drawn from byte 32 - (scroll X AND 7),
// clipped at the end of the line.
//
// renderer.cpp:
//   render_line   one line and the counters; true when it ended the frame
//   frame_start   the counters of the next frame, once the finished one is handed over
//   draw_line     the pixels of one line from the registers as they are
//   BackgroundShufflesAvailable, backgroundShuffles   the drawing method
//   backgroundLinesKept   whether unchanged lines are copied from kept ones
//   render_line_hardware   one line of the chip's frame (-hw): the display
//                 window's lines drawn, the others the backdrop (entry 0);
//                 true when it ended the frame (vdc_frame_start_hardware follows)
#pragma once

#include <cstdint>

struct Console;

bool render_line(Console& con);
void frame_start(Console& con);

// Background (black while it is off), then sprites, of line 0-239: every
// tile asked for, clipped at the line's end. render_line draws the lines of
// the frames the front end wants the same way but no more tiles than a
// 320-pixel picture shows; render_line_hardware only those over the part
// of the display window that the picture shows.
void draw_line(Console& con, uint32_t line);

bool render_line_hardware(Console& con);

// Where the CPU has SSSE3 the background is drawn with byte shuffles, one
// palette lookup per tile; elsewhere, or with this cleared, from the pair
// tables, to the same bytes.
bool BackgroundShufflesAvailable();
inline bool backgroundShuffles = BackgroundShufflesAvailable();

// Background lines are drawn whole once and copied while they stay the same
// (see BackgroundLines); cleared, every line is drawn tile by tile.
inline bool backgroundLinesKept = true;

// The video display controller under the chip's rules (-hw): the frame of
// 262 lines (263 while bit 2 of the colour encoder's control is set) with a
// display window placed by the vertical registers, the latched status that a
// read clears, the read buffer, and the two DMA transfers.
//
// The frame starts with the vertical sync. The window opens VSW + VDS + 3
// lines later (register 12: VSW bits 0-4, VDS bits 8-15) and holds VDW + 1
// lines (register 13, bits 0-8); the vertical blank starts on the line after
// it. The VDC's own end period (VCR, register 14) is cut short by the next
// sync, so the colour encoder's line count ends every frame. The raster
// counter is 64 on the window's first line and counts every line after it,
// through the blank, so a compare value can match any line. Frame-buffer line
// 0 shows frame line HwPictureTop, the top of the window that the usual
// vertical settings (VSW 2, VDS 15) give; lines outside the window show the
// overscan colour.
//
// Horizontally the VDC's line starts with the sync: HSW + 1 character times
// (register 10 bits 0-4), then HDS + 1 (bits 8-14) before the display window,
// which holds HDW + 1 characters (register 11 bits 0-6), 8 dots each at the
// colour encoder's dot clock (control bits 0-1: 5.37, 7.16 or 10.74 MHz). The
// picture is as wide as the window, 256 to 512 pixels (and no wider than the
// colour encoder's line), and starts a fixed number of dots after the sync
// for each dot clock: where the usual settings of that clock open the window
// (5.37 MHz: HSW 2, HDS 2). The width and the dot clock are taken at the
// start of each frame; the window's place and width on each line from the
// registers as they are then. Outside the window the line shows the overscan
// colour, entry 0x100 of the colour table; inside it, with the background
// off, the backdrop (entry 0).
//
//   VdcRegVertical*, VdcRegDma*, VdcDma*   the registers and bits used here
//   VdcStatus*, VdcControl*Irq             the further status and enable bits
//   VdcHardware, vdcHw                     frame position, read buffer, events
//   HwPictureShape, hwShape, HwWindow      the picture's width, the window on a line
//
// vdc_hardware.cpp:
//   vdc_hardware_reset          the frame's start, nothing pending
//   vdc_select_hardware, vdc_write_low_hardware, vdc_write_high_hardware
//                               the ports, also for ST0/ST1/ST2 under these rules
//   video_write_hardware, video_read_hardware   the I/O decoder's entries
//   vdc_frame_start_hardware    a frame's length and window, from the registers as they are
//   vdc_picture_shape_hardware  the picture's width and left edge, from the registers as they are
//                               (a frame's start; a save state's, which also takes it as shown)
//
// renderer.cpp:
//   vdc_window_hardware         where the display window lies on the line being drawn
//   vdc_frame_line_hardware     moves the frame on by one line (render side)
//   vdc_line_events_hardware    latches the line's status bits and IRQ1
#pragma once

#include <cstdint>

struct Console;

inline constexpr uint16_t HwFrameLines = 262;
inline constexpr uint16_t HwLongFrameLines = 263;  // VCE control bit 2
inline constexpr uint8_t VceControlLongFrame = 0x04;
inline constexpr uint16_t HwPictureTop = 20;
inline constexpr uint16_t HwRasterTop = 64;

enum : uint8_t {
    VdcRegHorizontalSync = 10,   // HSW bits 0-4, HDS bits 8-14
    VdcRegVerticalSync = 12,     // VSW bits 0-4, VDS bits 8-15
    VdcRegVerticalDisplay = 13,  // VDW bits 0-8
    VdcRegVerticalEnd = 14,      // VCR bits 0-7
    VdcRegDmaControl = 15,
    VdcRegDmaSource = 16,
    VdcRegDmaDestination = 17,
    VdcRegDmaLength = 18,
    VdcRegLastUsed = 19,
};

enum : uint16_t {
    VdcDmaSatbIrq = 0x01,
    VdcDmaVramIrq = 0x02,
    VdcDmaSourceDown = 0x04,
    VdcDmaDestinationDown = 0x08,
    VdcDmaSatbRepeat = 0x10,
};

enum : uint16_t {
    VdcControlCollisionIrq = 0x0001,
    VdcControlOverflowIrq = 0x0002,
};

enum : uint8_t {
    VdcStatusCollision = 0x01,
    VdcStatusOverflow = 0x02,
    VdcStatusSatbDone = 0x08,
    VdcStatusVramDmaDone = 0x10,
    VdcStatusCleared = 0x3F,  // what a status read clears
};

struct VdcHardware {
    uint16_t frameLine;    // line the renderer handles next, 0 = the sync
    uint16_t frameLines;   // of this frame: 262 or 263
    uint16_t windowStart;  // first frame line of the display window
    uint16_t windowEnd;    // frame line after its last; the blank starts here
    uint16_t raster;       // raster counter of the line handled next
    uint16_t readBuffer;   // VRAM word at the read address, filled ahead
    uint8_t events;        // status bits seen since the last line's events
    bool satbPending;      // register 19 written since the last table DMA
};

inline constexpr int HwPictureMinWidth = 256;
inline constexpr uint16_t VceOverscanColour = 0x100;
inline constexpr uint8_t VceControlDotClock = 0x03;

struct HwPictureShape {
    int16_t width;     // pixels per line of this frame's picture
    int16_t leftDots;  // dots from the start of the sync to the picture's column 0
    int16_t shown;     // the width of the last frame drawn: what the frame buffer holds
};

// The window on one line, in picture columns: it may start left of the
// picture (HwWindowLeftmost at most) or beyond its right edge.
struct HwWindow {
    int left;
    int width;
};

void vdc_hardware_reset(Console& con);
void vdc_select_hardware(Console& con, uint8_t value);
void vdc_write_low_hardware(Console& con, uint8_t value);
void vdc_write_high_hardware(Console& con, uint8_t value);
void video_write_hardware(Console& con, uint16_t port, uint8_t value);
uint8_t video_read_hardware(Console& con, uint16_t port);

// Called by render_line_hardware after it has handled vdcHw.frameLine: counts
// the line, opens the window, starts the blank (with the table DMA) and ends
// the frame. Returns true when the frame is over; the caller presents it and
// then starts the next with vdc_frame_start_hardware.
bool vdc_frame_line_hardware(Console& con);
void vdc_frame_start_hardware(Console& con);
void vdc_picture_shape_hardware(Console& con);
HwWindow vdc_window_hardware(const Console& con);

void vdc_line_events_hardware(Console& con);

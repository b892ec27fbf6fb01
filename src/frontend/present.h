// Frame presentation: each finished frame goes into the 320x240 window bitmap
// (stretched into the client area) or, in full screen, straight into the
// display surface; on the way the presenter polls the P and pan keys, pumps
// the window messages, decides frame skipping and draws the frame-rate text.
//
//   PresentState, presentState    the presentation record
//   DibSection, dib               the window bitmap
//   FramePresenterHook            a call at the start of every PresentFrame
//   PresentFrame                  the run's hand-over of each finished frame
//   ComputeLayout                 source and destination rectangles
//   BuildPalette332               the 3-3-2 palette entries
//   OpenWindowPresentation, CloseWindowPresentation   window-side objects
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr int BitmapWidth = 320;
inline constexpr int BitmapHeight = 240;

struct PresentState {
    int32_t render_enabled;  // the renderer draws lines while set; 0 for the first frame
    int32_t frame_counter;   // PresentFrame calls so far, shown or not
    int32_t frame_skip;      // 1 all frames, 4 one in four, 0 none drawn
    int32_t vsync_enabled;
    int32_t zoom;  // 1 or 2
    int32_t full_screen;
    int32_t menu_active;  // P held or a menu open
    platform::Rect src_rect;  // part of the bitmap shown, row 0 at the top
    platform::Rect dst_rect;  // where it goes in the client area
    int32_t pan_offset;       // lines; follows src_rect, kept across layouts

    platform::Window* window;  // drawing surface of the window, for its life
    platform::Palette* window_palette;
    platform::Display* display;                  // absent without a display service
    platform::Surface* primary_surface;          // present in full screen only
    platform::DisplayPalette* full_screen_palette;  // full screen on a palettised screen
};
inline PresentState presentState;

// The window's picture: a 256-colour, 8-bit, top-down bitmap.
class DibSection {
public:
    DibSection() = default;
    ~DibSection() { Free(); }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // S_OK, E_OUTOFMEMORY or E_FAIL; on failure the object keeps what it held.
    platform::HResult Create(platform::Window* window, int colours, int width, int height);
    int Free();

    platform::Bitmap* bitmap() const { return bitmap_; }
    const platform::BitmapDescription& description() const { return description_; }
    const platform::BitmapHeader* header() const { return header_; }
    uint8_t* pixels() const { return pixels_; }

private:
    platform::Bitmap* bitmap_ = nullptr;
    platform::BitmapDescription description_{};
    platform::BitmapHeader* header_ = nullptr;
    uint8_t* pixels_ = nullptr;
};
inline DibSection dib;

// Called first thing in every PresentFrame when set; orbek-headless drives its
// scripts and virtual clock from here.
using FramePresenterHook = void (*)();
inline FramePresenterHook framePresenterHook = nullptr;

// ---- present.cpp ----
void PresentFrame();
void ComputeLayout(int32_t clientWidth, int32_t clientHeight);
void BuildPalette332(platform::PaletteEntry entries[256]);
// False after the "Unable to create bitmap" box.
bool OpenWindowPresentation(platform::Window* window);
void CloseWindowPresentation(platform::Window* window);

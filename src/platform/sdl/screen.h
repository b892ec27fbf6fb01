// The one SDL window and its renderer: the last picture shown (kept in a
// streaming texture, so the menu can be drawn over it again at any time), the
// menu bar over it, and presentation.
//
//   OpenScreen, CloseScreen, ScreenWindow   the SDL window and the ImGui context
//   SetScreenMenu                           the window and menu the bar shows
//   MenuBarHeight                           pixels above the client area
//   ShowPicture                             converts a picture and presents it
//   PresentScreen                           presents the last picture again
//   SetFullScreenPicture, FullScreenPicture, ShowMenuOverPicture
//                                           full screen: the bar over the
//                                           picture only when asked for
//   FitX11Window                            the X window to the size SDL gave it
//   PointerAt, PointerLeft                  where the mouse is, for the menu bar
//   ScreenPresentedAt                       when the last presentation was
//   MonotonicNanoseconds                    the platform's clock
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/platform.h"

#include "platform/sdl/palette_conversion.h"

namespace platform::sdl {

// width x height is the whole SDL window, menu bar included.
bool OpenScreen(const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
void CloseScreen();
SDL_Window* ScreenWindow();  // null when closed

void SetScreenMenu(Window* window, Menu* bar);
int32_t MenuBarHeight();

// The source rectangle of a width x height 8-bit picture through the colours,
// onto the destination rectangle of the window (nearest-neighbour scaling).
void ShowPicture(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, const Rect& source,
                 const ColourTable& colours, const SDL_Rect& destination);
void PresentScreen();

// After entering or leaving full screen: without a window manager nobody
// resizes the X window, while SDL takes it to be the new size (x11_window.cpp).
void FitX11Window(SDL_Window* window);

void SetFullScreenPicture(bool fullScreen);
bool FullScreenPicture();
void ShowMenuOverPicture(bool shown);

// From the window's own mouse events, in window coordinates.
void PointerAt(int32_t x, int32_t y);
void PointerLeft();

int64_t ScreenPresentedAt();
int64_t MonotonicNanoseconds();

}  // namespace platform::sdl

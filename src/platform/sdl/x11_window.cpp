// The X window behind SDL's, for what SDL leaves to a window manager: apart
// from the rest, as Xlib's names (None, Status, ...) would clash with ours.
#include <SDL_syswm.h>

#include "platform/sdl/screen.h"

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

void FitX11Window(SDL_Window* sdlWindow) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    XWindowAttributes attributes;
    if (width <= 0 || height <= 0 || !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
        (attributes.width == width && attributes.height == height))
        return;
    if (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN)
        x = y = 0;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(info.info.x11.display);
#else
    (void)sdlWindow;
#endif
}

}  // namespace platform::sdl

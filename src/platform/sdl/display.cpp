// The display service of the SDL platform: the display's resolutions offered
// as 8-bit modes, a mode entered by making the window full screen at that
// resolution, and an 8-bit primary surface in memory that is converted
// through its palette (or the picture's own colours) whenever it is unlocked.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sdl/palette_conversion.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

struct Display {
    bool fullScreen;
    DisplayMode mode;                  // the full-screen mode while fullScreen
    int32_t windowWidth, windowHeight;  // the window's size before
};

struct DisplayPalette {
    sdl::ColourTable colours;
};

struct Surface {
    int32_t width, height;
    std::vector<uint8_t> pixels;  // pitch = width
    DisplayPalette* palette;
    bool locked;
};

namespace {

constexpr int32_t SurfaceBits = 8;
constexpr int DefaultRefresh = 60;

std::unique_ptr<Display> display;
Surface* primary;
sdl::ColourTable pictureColours;  // for a surface without a palette

// Each distinct resolution of the first display, in SDL's order (largest first).
template <typename Visit>
void ForEachResolution(Visit visit) {
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) {
            SDL_DisplayMode earlier{};
            seen = SDL_GetDisplayMode(0, j, &earlier) == 0 && earlier.w == mode.w && earlier.h == mode.h;
        }
        if (!seen && !visit(mode))
            return;
    }
}

bool FindResolution(int32_t width, int32_t height, SDL_DisplayMode& found) {
    bool known = false;
    ForEachResolution([&](const SDL_DisplayMode& mode) {
        if (mode.w == width && mode.h == height) {
            found = mode;
            known = true;
            return false;
        }
        return true;
    });
    return known;
}

// The program copies its 320x240 window picture into the surface's top left
// and fills the rest: the screen shows that corner scaled as the picture
// scaling setting says, on black, whatever the mode's size.
constexpr int32_t PictureWidth = 320, PictureHeight = 240;

void ShowSurface(const Surface& surface) {
    const sdl::ColourTable& colours = surface.palette ? surface.palette->colours : pictureColours;
    const int32_t width = std::min(surface.width, PictureWidth), height = std::min(surface.height, PictureHeight);
    int screenWidth = surface.width, screenHeight = surface.height;
    if (SDL_Window* window = sdl::ScreenWindow())
        SDL_GetWindowSize(window, &screenWidth, &screenHeight);
    Rect shown{0, 0, width, height};
    sdl::ScalePicture(sdl::PictureScalingMode(), screenWidth, screenHeight, width, height, shown);
    sdl::ShowPicture(surface.pixels.data(), surface.width, surface.width, surface.height, {0, 0, width, height},
                     colours, {shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top});
}

}  // namespace

HResult CreateDisplay(Display** out) {
    *out = nullptr;
    if (!sdl::StartVideo())
        return DDERR_NODIRECTDRAWHW;
    if (display)
        return E_FAIL;  // one display object at a time
    display = std::make_unique<Display>();
    *out = display.get();
    return S_OK;
}

HResult InitializeDisplay(Display* d) { return d && d == display.get() && SDL_GetNumVideoDisplays() > 0 ? S_OK : E_FAIL; }

void ReleaseDisplay(Display* d) {
    if (d && d == display.get()) {
        RestoreDisplayMode(d);
        display.reset();
    }
}

HResult EnumDisplayModes(Display*, DisplayModeCallback callback, void* context) {
    ForEachResolution([&](const SDL_DisplayMode& mode) { return callback({mode.w, mode.h, SurfaceBits, 0}, context); });
    return S_OK;
}

HResult GetDisplayMode(Display* d, DisplayMode& mode) {
    if (d && d->fullScreen) {
        mode = d->mode;
        return S_OK;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return E_FAIL;
    mode = {desktop.w, desktop.h, static_cast<int32_t>(SDL_BYTESPERPIXEL(desktop.format) * 8), 0};
    return S_OK;
}

// Whatever the level, the window is the one full-screen window; nothing else
// to arrange.
HResult SetCooperativeLevel(Display*, Window* window, uint32_t) { return window ? S_OK : E_INVALIDARG; }

HResult SetDisplayMode(Display* d, int32_t width, int32_t height, int32_t bitsPerPixel) {
    SDL_Window* window = sdl::ScreenWindow();
    SDL_DisplayMode mode{};
    if (!d || !window || bitsPerPixel != SurfaceBits || !FindResolution(width, height, mode))
        return E_INVALIDARG;
    if (!d->fullScreen)
        SDL_GetWindowSize(window, &d->windowWidth, &d->windowHeight);
    if (SDL_SetWindowDisplayMode(window, &mode) != 0 || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        return E_FAIL;
    }
    sdl::FitX11Window(window);
    d->fullScreen = true;
    d->mode = {width, height, SurfaceBits, 0};
    sdl::SetFullScreenPicture(true);
    return S_OK;
}

HResult RestoreDisplayMode(Display* d) {
    if (!d || !d->fullScreen)
        return S_OK;
    d->fullScreen = false;
    sdl::SetFullScreenPicture(false);
    if (SDL_Window* window = sdl::ScreenWindow()) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, d->windowWidth, d->windowHeight);
        sdl::FitX11Window(window);
    }
    return S_OK;
}

// Sleeps to the next multiple of the display's refresh period.
HResult WaitForVerticalBlank(Display*) {
    SDL_DisplayMode current{};
    const int refresh =
        SDL_GetCurrentDisplayMode(0, &current) == 0 && current.refresh_rate > 0 ? current.refresh_rate : DefaultRefresh;
    const int64_t period = 1'000'000'000 / refresh;
    const int64_t now = sdl::MonotonicNanoseconds();
    std::this_thread::sleep_for(std::chrono::nanoseconds(period - now % period));
    return S_OK;
}

HResult FlipToDesktopSurface(Display*) {
    sdl::ShowMenuOverPicture(true);
    return S_OK;
}

bool ScreenIsPalettised() { return false; }

HResult CreateDisplayPalette(Display*, const PaletteEntry* entries, DisplayPalette** palette) {
    *palette = new DisplayPalette{};
    sdl::FillColourTable((*palette)->colours, entries, 256);
    return S_OK;
}

void ReleaseDisplayPalette(DisplayPalette* palette) {
    if (primary && primary->palette == palette)
        primary->palette = nullptr;
    delete palette;
}

HResult CreatePrimarySurface(Display* d, Surface** surface) {
    *surface = nullptr;
    if (primary)
        return E_FAIL;  // one primary surface at a time
    DisplayMode mode{};
    if (GetDisplayMode(d, mode) < 0 || mode.width <= 0 || mode.height <= 0)
        return E_FAIL;
    if (pictureColours[0] == 0)
        sdl::FillColourTable332(pictureColours);
    primary = new Surface{mode.width, mode.height, {}, nullptr, false};
    primary->pixels.assign(static_cast<size_t>(mode.width) * static_cast<size_t>(mode.height), 0);
    *surface = primary;
    return S_OK;
}

HResult DescribeSurface(Surface* surface, SurfaceDescription& description) {
    description = {surface->width, surface->height, SurfaceBits};
    return S_OK;
}

HResult FillSurface(Surface* surface, const Rect& r, uint8_t colour) {
    if (r.left < 0 || r.top < 0 || r.right > surface->width || r.bottom > surface->height || r.left > r.right ||
        r.top > r.bottom)
        return E_INVALIDARG;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memset(surface->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface->width) + r.left,
                    colour, static_cast<size_t>(r.right - r.left));
    if (!surface->locked)
        ShowSurface(*surface);
    return S_OK;
}

HResult AttachPalette(Surface* surface, DisplayPalette* palette) {
    surface->palette = palette;
    return S_OK;
}

HResult LockSurface(Surface* surface, SurfaceLock& lock) {
    if (surface->locked)
        return DDERR_SURFACEBUSY;
    surface->locked = true;
    lock = {surface->pixels.data(), surface->width, surface->width, surface->height};
    return S_OK;
}

HResult UnlockSurface(Surface* surface, uint8_t* pixels) {
    if (!surface->locked || pixels != surface->pixels.data())
        return E_INVALIDARG;
    surface->locked = false;
    ShowSurface(*surface);
    return S_OK;
}

// The surface lives in memory and is never lost.
HResult RestoreSurface(Surface*) { return S_OK; }

void ReleaseSurface(Surface* surface) {
    if (surface == primary)
        primary = nullptr;
    delete surface;
}

}  // namespace platform

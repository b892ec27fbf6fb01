// The display service of the win32 platform: DirectDraw, created through COM.
// Display is the IDirectDraw object, Surface the primary IDirectDrawSurface,
// DisplayPalette the IDirectDrawPalette.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace platform {

// DirectDraw recognises a structure by its dwSize, so a header with another packing or pointer
// size must fail the build. Both structures hold pointers: 108 and 100 bytes are their 32-bit
// sizes.
static_assert(sizeof(DDSURFACEDESC) == 108);
static_assert(sizeof(DDBLTFX) == 100);
// CreateDisplayPalette copies entries as raw bytes, which needs equal sizes and also the same
// order of fields.
static_assert(sizeof(PaletteEntry) == sizeof(PALETTEENTRY));

namespace {

// The opaque pointer is the COM interface pointer itself, so there is no wrapper to free and the
// reference count is the object's own.
IDirectDraw* DirectDrawOf(Display* display) { return reinterpret_cast<IDirectDraw*>(display); }
IDirectDrawSurface* SurfaceOf(Surface* surface) { return reinterpret_cast<IDirectDrawSurface*>(surface); }

DisplayMode ModeOf(const DDSURFACEDESC& description) {
    return {static_cast<int32_t>(description.dwWidth), static_cast<int32_t>(description.dwHeight),
            static_cast<int32_t>(description.ddpfPixelFormat.dwRGBBitCount), description.ddsCaps.dwCaps};
}

// Carries the callback and its context through the single context pointer DirectDraw passes on.
struct Enumeration {
    DisplayModeCallback callback;
    void* context;
};

// Called by DirectDraw: the stack aligned to 16 bytes on entry, as the
// program's code assumes.
[[gnu::force_align_arg_pointer]] HRESULT WINAPI EnumerateMode(DDSURFACEDESC* description, void* context) {
    const auto* e = static_cast<const Enumeration*>(context);
    // True from the callback asks for the next mode, false ends the enumeration.
    return e->callback(ModeOf(*description), e->context) ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

}  // namespace

// CoCreateInstance needs COM initialised on this thread. The object it makes is not yet bound to a
// driver: InitializeDisplay has to succeed before the other calls can work.
HResult CreateDisplay(Display** display) {
    IDirectDraw* object = nullptr;
    const HRESULT result = CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw,
                                            reinterpret_cast<void**>(&object));
    *display = result < 0 ? nullptr : reinterpret_cast<Display*>(object);
    return result;
}

// A null GUID selects the active display driver.
HResult InitializeDisplay(Display* display) { return DirectDrawOf(display)->Initialize(nullptr); }

void ReleaseDisplay(Display* display) {
    if (display)
        DirectDrawOf(display)->Release();
}

HResult EnumDisplayModes(Display* display, DisplayModeCallback callback, void* context) {
    Enumeration e{callback, context};
    // Without flags or a description to match, no mode is filtered out by the request. The
    // enumeration runs inside this call, so e may live on the stack.
    return DirectDrawOf(display)->EnumDisplayModes(0, nullptr, &e, EnumerateMode);
}

HResult GetDisplayMode(Display* display, DisplayMode& mode) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    const HRESULT result = DirectDrawOf(display)->GetDisplayMode(&description);
    // On failure mode keeps the caller's values.
    if (result >= 0)
        mode = ModeOf(description);
    return result;
}

HResult SetCooperativeLevel(Display* display, Window* window, uint32_t flags) {
    return DirectDrawOf(display)->SetCooperativeLevel(win32::WindowHandle(window), flags);
}

HResult SetDisplayMode(Display* display, int32_t width, int32_t height, int32_t bitsPerPixel) {
    return DirectDrawOf(display)->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                                 static_cast<DWORD>(bitsPerPixel));
}

HResult RestoreDisplayMode(Display* display) { return DirectDrawOf(display)->RestoreDisplayMode(); }

HResult WaitForVerticalBlank(Display* display) {
    // Blocks the calling thread until the vertical blank begins; no event is used.
    return DirectDrawOf(display)->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
}

// Brings the surface GDI draws on to the front, so that menus and dialogs can be seen.
HResult FlipToDesktopSurface(Display* display) { return DirectDrawOf(display)->FlipToGDISurface(); }

bool ScreenIsPalettised() {
    HDC screen = GetDC(nullptr);
    const bool palettised = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    return palettised;
}

HResult CreateDisplayPalette(Display* display, const PaletteEntry* entries, DisplayPalette** palette) {
    // The caller must supply a full 256 entries, since the copy takes 256 * 4 = 1024 bytes
    // whatever the source holds. CreatePalette wants a non-const pointer, hence the local array.
    PALETTEENTRY colours[256];
    std::memcpy(colours, entries, sizeof colours);
    IDirectDrawPalette* object = nullptr;
    const HRESULT result = DirectDrawOf(display)->CreatePalette(DDPCAPS_8BIT, colours, &object, nullptr);
    *palette = result < 0 ? nullptr : reinterpret_cast<DisplayPalette*>(object);
    return result;
}

void ReleaseDisplayPalette(DisplayPalette* palette) {
    if (palette)
        reinterpret_cast<IDirectDrawPalette*>(palette)->Release();
}

HResult CreatePrimarySurface(Display* display, Surface** surface) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    // Only the capabilities are marked valid: a primary surface takes its size and pixel format
    // from the display mode.
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* object = nullptr;
    const HRESULT result = DirectDrawOf(display)->CreateSurface(&description, &object, nullptr);
    *surface = result < 0 ? nullptr : reinterpret_cast<Surface*>(object);
    return result;
}

HResult DescribeSurface(Surface* surface, SurfaceDescription& description) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    const HRESULT result = SurfaceOf(surface)->GetSurfaceDesc(&d);
    // The bit count is read only if DirectDraw marked the pixel format valid; otherwise it is
    // reported as 0. A failed call leaves description untouched.
    if (result >= 0)
        description = {static_cast<int32_t>(d.dwWidth), static_cast<int32_t>(d.dwHeight),
                       (d.dwFlags & DDSD_PIXELFORMAT) ? static_cast<int32_t>(d.ddpfPixelFormat.dwRGBBitCount) : 0};
    return result;
}

HResult FillSurface(Surface* surface, const Rect& rect, uint8_t colour) {
    DDBLTFX effects{};
    effects.dwSize = sizeof effects;
    // The fill value is a raw pixel value, not an RGB colour: on an 8-bit surface it is a palette
    // index.
    effects.dwFillColor = colour;
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    // Right and bottom are exclusive: 0, 0, 640, 480 fills 640 by 480 pixels. Without DDBLT_WAIT a
    // busy blitter is returned as an error instead of being waited for.
    return SurfaceOf(surface)->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &effects);
}

// The surface takes its own reference to the palette, so the caller's reference is still released
// separately.
HResult AttachPalette(Surface* surface, DisplayPalette* palette) {
    return SurfaceOf(surface)->SetPalette(reinterpret_cast<IDirectDrawPalette*>(palette));
}

HResult LockSurface(Surface* surface, SurfaceLock& lock) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    // Locks the whole surface and waits while it is busy. Write-only means the old pixels must not
    // be relied on; rows lie lPitch bytes apart, which can be more than the width.
    const HRESULT result = SurfaceOf(surface)->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (result >= 0)
        lock = {static_cast<uint8_t*>(d.lpSurface), static_cast<int32_t>(d.lPitch), static_cast<int32_t>(d.dwWidth),
                static_cast<int32_t>(d.dwHeight)};
    return result;
}

// Takes the pixel pointer that LockSurface returned.
HResult UnlockSurface(Surface* surface, uint8_t* pixels) { return SurfaceOf(surface)->Unlock(pixels); }
// Gives a lost surface its memory back but not its contents, which have to be drawn again.
HResult RestoreSurface(Surface* surface) { return SurfaceOf(surface)->Restore(); }

void ReleaseSurface(Surface* surface) {
    if (surface)
        SurfaceOf(surface)->Release();
}

}  // namespace platform

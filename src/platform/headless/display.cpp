// The display service of the headless platform: a list of modes, a current
// mode, and a primary surface in memory whose rows are wider than the mode
// (pitch > width), as display memory often is.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/headless/headless.h"

namespace platform {

// Has no contents: only its address matters, as the handle that ReleaseDisplay compares.
struct Display {};

struct DisplayPalette {
    PaletteEntry entries[256];
};

// The pixels belong to the surface; the palette does not. It is only pointed to, and is freed by
// ReleaseDisplayPalette.
struct Surface {
    int32_t width, height, pitch;
    int32_t bitsPerPixel;  // what DescribeSurface reports; the pixels are bytes whatever it says
    std::vector<uint8_t> pixels;
    DisplayPalette* palette;
    bool lost;
    bool locked;
    uint32_t locks, unlocks, restores, fills;
};

namespace {

constexpr int32_t PitchPadding = 32;

HResult createResult = S_OK;
HResult initializeResult = S_OK;
std::unique_ptr<Display> display;
// Must stay above modes, which is initialised from it: globals in one file are initialised in the
// order they are declared. The same holds for desktop and current.
const std::vector<DisplayMode> DefaultModes{
    {640, 480, 8, 0}, {320, 240, 8, DDSCAPS_MODEX}, {800, 600, 8, 0}, {640, 480, 16, 0}};
constexpr DisplayMode DefaultDesktop{1024, 768, 32, 0};
std::vector<DisplayMode> modes = DefaultModes;
DisplayMode desktop = DefaultDesktop;
DisplayMode current = desktop;
bool palettised;
uint32_t cooperativeLevel;
uint32_t verticalBlankWaits;
uint32_t flipsToDesktop;
int palettesAlive;
// Fails each creation until it is set back to S_OK, unlike nextLockFailure, which is used up by
// one lock.
HResult surfaceFailure = S_OK;
int32_t surfaceBits;  // 0: the current mode's
HResult nextLockFailure = S_OK;
Surface* primary;  // the one primary surface, while it exists
headless::SurfaceState released;  // the last primary surface, as it was when released

std::string ModeText(int32_t w, int32_t h, int32_t bits) {
    // Room for the longest text: three numbers of up to 11 characters, two separators and the
    // terminator make 36.
    char text[48];
    std::snprintf(text, sizeof text, "%ix%ix%i", w, h, bits);
    return text;
}

// One buffer shared by all calls, so a result must be copied before Hex is called again; the
// callers append it to a string at once.
char hexText[16];
const char* Hex(HResult r) {
    std::snprintf(hexText, sizeof hexText, "%08X", static_cast<uint32_t>(r));
    return hexText;
}

// Copies pixels and palette entries, so the result outlives the surface. Without a palette the
// entries stay zero and paletteAttached is false.
headless::SurfaceState Snapshot(const Surface& s) {
    headless::SurfaceState state;
    state.exists = true;
    state.width = s.width;
    state.height = s.height;
    state.pitch = s.pitch;
    state.pixels = s.pixels;
    state.paletteAttached = s.palette != nullptr;
    if (s.palette)
        std::memcpy(state.palette, s.palette->entries, sizeof state.palette);
    state.locks = s.locks;
    state.unlocks = s.unlocks;
    state.restores = s.restores;
    state.fills = s.fills;
    return state;
}

}  // namespace

// On failure the caller gets a null display, and one created earlier stays alive. On success an
// earlier one is destroyed and its pointer becomes invalid.
HResult CreateDisplay(Display** out) {
    headless::Journalize(std::string("CreateDisplay ") + Hex(createResult));
    *out = nullptr;
    if (createResult < 0)
        return createResult;
    display = std::make_unique<Display>();
    *out = display.get();
    return S_OK;
}

HResult InitializeDisplay(Display*) {
    headless::Journalize(std::string("InitializeDisplay ") + Hex(initializeResult));
    return initializeResult;
}

void ReleaseDisplay(Display* d) {
    // Null or a pointer other than the current display is ignored and leaves no journal entry.
    if (d && d == display.get()) {
        headless::Journalize("ReleaseDisplay");
        display.reset();
    }
}

// A callback that returns false ends the enumeration early, which still counts as success. The
// callback must not change the mode list, as the loop is running over it.
HResult EnumDisplayModes(Display*, DisplayModeCallback callback, void* context) {
    for (const DisplayMode& m : modes)
        if (!callback(m, context))
            break;
    return S_OK;
}

HResult GetDisplayMode(Display*, DisplayMode& mode) {
    mode = current;
    return S_OK;
}

HResult SetCooperativeLevel(Display*, Window* window, uint32_t flags) {
    headless::Journalize("SetCooperativeLevel " + std::to_string(flags));
    // A missing window is refused after the journal entry is made, and the level set before stays
    // in force.
    if (!window)
        return E_INVALIDARG;
    cooperativeLevel = flags;
    return S_OK;
}

HResult SetDisplayMode(Display*, int32_t width, int32_t height, int32_t bits) {
    headless::Journalize("SetDisplayMode " + ModeText(width, height, bits));
    // The first mode matching in size and depth wins, and its remaining field comes along: asking
    // for 320x240x8 in the default list selects the DDSCAPS_MODEX entry. With no match the current
    // mode stays. An existing primary surface keeps its size either way.
    for (const DisplayMode& m : modes) {
        if (m.width == width && m.height == height && m.bitsPerPixel == bits) {
            current = m;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HResult RestoreDisplayMode(Display*) {
    headless::Journalize("RestoreDisplayMode");
    current = desktop;
    return S_OK;
}

HResult WaitForVerticalBlank(Display*) {
    ++verticalBlankWaits;
    return S_OK;
}

HResult FlipToDesktopSurface(Display*) {
    ++flipsToDesktop;
    return S_OK;
}

bool ScreenIsPalettised() { return palettised; }

// entries must hold 256 colours, as the whole table is copied. The caller owns the palette and
// gives it back through ReleaseDisplayPalette.
HResult CreateDisplayPalette(Display*, const PaletteEntry* entries, DisplayPalette** palette) {
    headless::Journalize("CreateDisplayPalette");
    auto* p = new DisplayPalette{};
    std::memcpy(p->entries, entries, sizeof p->entries);
    ++palettesAlive;
    *palette = p;
    return S_OK;
}

void ReleaseDisplayPalette(DisplayPalette* palette) {
    if (!palette)
        return;
    headless::Journalize("ReleaseDisplayPalette");
    // Detached before it is deleted, or a later Snapshot of the primary surface would read freed
    // memory.
    if (primary && primary->palette == palette)
        primary->palette = nullptr;
    --palettesAlive;
    delete palette;
}

// Takes its size from the mode current at this moment, so the mode has to be set first. Both
// failures leave the caller's pointer null.
HResult CreatePrimarySurface(Display*, Surface** surface) {
    headless::Journalize("CreatePrimarySurface");
    *surface = nullptr;
    if (surfaceFailure < 0)
        return surfaceFailure;
    if (primary)
        return E_FAIL;  // one primary surface at a time
    primary = new Surface{};
    primary->width = current.width;
    primary->height = current.height;
    // In a 640x480 mode the pitch is 672, and the surface takes 672 * 480 = 322560 bytes. Code
    // that steps by width instead of pitch lands in the wrong place from row 1 on.
    primary->pitch = current.width + PitchPadding;
    primary->bitsPerPixel = surfaceBits != 0 ? surfaceBits : current.bitsPerPixel;
    primary->pixels.assign(static_cast<size_t>(primary->pitch) * static_cast<size_t>(primary->height), 0);
    *surface = primary;
    return S_OK;
}

HResult DescribeSurface(Surface* surface, SurfaceDescription& description) {
    description = {surface->width, surface->height, surface->bitsPerPixel};
    return S_OK;
}

HResult FillSurface(Surface* surface, const Rect& r, uint8_t colour) {
    headless::Journalize("FillSurface " + std::to_string(colour));
    // Right and bottom are exclusive, so they may equal the surface's size. An empty rectangle
    // passes and is counted as a fill, but a refused one is not. No lock is needed.
    if (r.left < 0 || r.top < 0 || r.right > surface->width || r.bottom > surface->height || r.left > r.right ||
        r.top > r.bottom)
        return E_INVALIDARG;
    // Filled row by row to keep the padding untouched: with pitch 672, a rectangle from left 10
    // starts row 2 at byte 1354.
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memset(surface->pixels.data() + static_cast<size_t>(y) * surface->pitch + r.left, colour,
                    static_cast<size_t>(r.right - r.left));
    ++surface->fills;
    return S_OK;
}

HResult AttachPalette(Surface* surface, DisplayPalette* palette) {
    headless::Journalize("AttachPalette");
    surface->palette = palette;
    return S_OK;
}

HResult LockSurface(Surface* surface, SurfaceLock& lock) {
    // Counts attempts, failed ones included, while unlocks counts successes only; the two can
    // differ without a lock being held.
    ++surface->locks;
    // Tested before the requested failure, so a failure set with FailNextLock waits until the
    // surface has been restored.
    if (surface->lost)
        return DDERR_SURFACELOST;
    if (nextLockFailure < 0) {
        const HResult result = nextLockFailure;
        nextLockFailure = S_OK;
        // A requested loss lasts: later locks fail as well until RestoreSurface. Other results
        // affect this one lock only.
        if (result == DDERR_SURFACELOST)
            surface->lost = true;
        return result;
    }
    if (surface->locked)
        return DDERR_SURFACEBUSY;
    surface->locked = true;
    lock = {surface->pixels.data(), surface->pitch, surface->width, surface->height};
    return S_OK;
}

HResult UnlockSurface(Surface* surface, uint8_t* pixels) {
    // Only the pointer handed out by LockSurface ends the lock; any other leaves it held.
    if (!surface->locked || pixels != surface->pixels.data())
        return E_INVALIDARG;
    surface->locked = false;
    ++surface->unlocks;
    return S_OK;
}

// Clears the loss only. Pixels, palette and a lock still held stay as they were.
HResult RestoreSurface(Surface* surface) {
    ++surface->restores;
    surface->lost = false;
    return S_OK;
}

void ReleaseSurface(Surface* surface) {
    if (!surface)
        return;
    headless::Journalize("ReleaseSurface");
    if (surface == primary) {
        // The record is taken before the delete, so that PrimarySurfaceState can still show the
        // last pixels and counters, with exists false.
        released = Snapshot(*surface);
        released.exists = false;
        primary = nullptr;
    }
    delete surface;
}

namespace headless {

void SetDisplayCreation(HResult create, HResult initialize) {
    createResult = create;
    initializeResult = initialize;
}

void SetDisplayModes(const std::vector<DisplayMode>& list) { modes = list; }

// Changes the current mode too, so a mode set earlier with SetDisplayMode is dropped.
void SetDesktopMode(const DisplayMode& mode) {
    desktop = mode;
    current = mode;
}

void SetPalettised(bool value) { palettised = value; }
void FailSurfaceCreation(HResult result) { surfaceFailure = result; }
void SetPrimarySurfaceBits(int32_t bits) { surfaceBits = bits; }
void FailNextLock(HResult result) { nextLockFailure = result; }

void LoseSurface() {
    if (primary)
        primary->lost = true;
}

void ResetDisplay() {
    createResult = S_OK;
    initializeResult = S_OK;
    display.reset();
    modes = DefaultModes;
    desktop = DefaultDesktop;
    current = desktop;
    palettised = false;
    cooperativeLevel = 0;
    verticalBlankWaits = 0;
    flipsToDesktop = 0;
    palettesAlive = 0;
    surfaceBits = 0;
    surfaceFailure = S_OK;
    nextLockFailure = S_OK;
    // Deleted directly instead of through ReleaseSurface, so the reset adds no journal entry and
    // leaves no record in released.
    delete primary;
    primary = nullptr;
    released = {};
}

SurfaceState PrimarySurfaceState() { return primary ? Snapshot(*primary) : released; }

DisplayServiceState DisplayState() {
    int surfaces = primary ? 1 : 0;
    return {display != nullptr, cooperativeLevel, current, verticalBlankWaits, flipsToDesktop, palettesAlive, surfaces};
}

}  // namespace headless
}  // namespace platform

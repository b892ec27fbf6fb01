// The display service of the headless platform: a list of modes, a current
// mode, and a primary surface in memory whose rows are wider than the mode
// (pitch > width), as display memory often is.
#include <cstdio>
#include <cstring>
#include <memory>

#include <optional>

#include "platform/headless/headless.h"
#include "platform/headless/records.h"

namespace platform {

// Carries no data: its address is the handle that ReleaseDisplay compares.
struct Display {};

struct DisplayPalette {
    PaletteEntry entries[256];
};

// The pixels are height rows of pitch bytes. The palette is borrowed and may be null; deleting the
// surface does not delete it.
struct Surface {
    int32_t width, height, pitch;
    int32_t bitsPerPixel;  // what DescribeSurface reports; the pixels are bytes whatever it says
    std::vector<uint8_t> pixels;
    DisplayPalette* palette;
    bool lost;
    bool locked;
    // locks and restores count calls, refused locks included; unlocks and fills count successes
    // only.
    uint32_t locks, unlocks, restores, fills;
};

namespace {

// Extra bytes per row: a 640-wide mode gets a pitch of 672, so code that steps by width instead of
// pitch lands in the wrong place.
constexpr int32_t PitchPadding = 32;

const std::vector<DisplayMode> DefaultModes{
    {640, 480, 8, 0}, {320, 240, 8, DDSCAPS_MODEX}, {800, 600, 8, 0}, {640, 480, 16, 0}};
constexpr DisplayMode DefaultDesktop{1024, 768, 32, 0};

struct DisplayRecords {
    HResult createResult = S_OK;
    HResult initializeResult = S_OK;
    std::unique_ptr<Display> display;
    std::vector<DisplayMode> modes = DefaultModes;
    DisplayMode desktop = DefaultDesktop;
    // Initialised from desktop, which must therefore stay declared above it.
    DisplayMode current = desktop;
    bool palettised = false;
    uint32_t cooperativeLevel = 0;
    uint32_t verticalBlankWaits = 0;
    uint32_t flipsToDesktop = 0;
    int palettesAlive = 0;
    HResult surfaceFailure = S_OK;
    int32_t surfaceBits = 0;  // 0: the current mode's
    HResult nextLockFailure = S_OK;
    // Owned here: deleted by ReleaseSurface, or by the destructor if it still exists when the
    // records end. Copying is disabled so that two records cannot delete the same surface.
    Surface* primary = nullptr;  // the one primary surface, while it exists
    headless::SurfaceState released;  // the last primary surface, as it was when released

    DisplayRecords() = default;
    ~DisplayRecords() { delete primary; }
    DisplayRecords(const DisplayRecords&) = delete;
    DisplayRecords& operator=(const DisplayRecords&) = delete;
};
std::optional<DisplayRecords>& records = *new std::optional<DisplayRecords>;  // never destroyed: see records.h

DisplayRecords& R() { return headless::Live(records); }

std::string ModeText(int32_t w, int32_t h, int32_t bits) {
    char text[48];
    std::snprintf(text, sizeof text, "%ix%ix%i", w, h, bits);
    return text;
}

// One buffer shared by the calls to Hex: a result must be copied before the next call, as the
// journal strings do.
char hexText[16];
const char* Hex(HResult r) {
    std::snprintf(hexText, sizeof hexText, "%08X", static_cast<uint32_t>(r));
    return hexText;
}

// Copies pixels and palette entries by value, so the state stays readable after the surface and
// its palette are gone. Without a palette the entries stay zero.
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

HResult CreateDisplay(Display** out) {
    headless::Journalize(std::string("CreateDisplay ") + Hex(R().createResult));
    *out = nullptr;
    // A negative HResult is a failure. Zero or a positive value set by the test goes on to create
    // the display and returns S_OK.
    if (R().createResult < 0)
        return R().createResult;
    // A second call replaces the display and destroys the earlier one, whose pointer
    // ReleaseDisplay then no longer recognises.
    R().display = std::make_unique<Display>();
    *out = R().display.get();
    return S_OK;
}

HResult InitializeDisplay(Display*) {
    headless::Journalize(std::string("InitializeDisplay ") + Hex(R().initializeResult));
    return R().initializeResult;
}

void ReleaseDisplay(Display* d) {
    if (d && d == R().display.get()) {
        headless::Journalize("ReleaseDisplay");
        R().display.reset();
    }
}

HResult EnumDisplayModes(Display*, DisplayModeCallback callback, void* context) {
    // The callback ends the enumeration by returning false, which still counts as success. It must
    // not call SetDisplayModes, which would change the list being walked.
    for (const DisplayMode& m : R().modes)
        if (!callback(m, context))
            break;
    return S_OK;
}

HResult GetDisplayMode(Display*, DisplayMode& mode) {
    mode = R().current;
    return S_OK;
}

HResult SetCooperativeLevel(Display*, Window* window, uint32_t flags) {
    headless::Journalize("SetCooperativeLevel " + std::to_string(flags));
    // The refused call is journalled, but the recorded level stays as it was.
    if (!window)
        return E_INVALIDARG;
    R().cooperativeLevel = flags;
    return S_OK;
}

HResult SetDisplayMode(Display*, int32_t width, int32_t height, int32_t bits) {
    headless::Journalize("SetDisplayMode " + ModeText(width, height, bits));
    // All three values must match a listed mode: with the default list 320x240x8 is accepted and
    // 320x240x16 refused, leaving the current mode alone. A surface that already exists keeps its
    // size.
    for (const DisplayMode& m : R().modes) {
        if (m.width == width && m.height == height && m.bitsPerPixel == bits) {
            R().current = m;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HResult RestoreDisplayMode(Display*) {
    headless::Journalize("RestoreDisplayMode");
    R().current = R().desktop;
    return S_OK;
}

HResult WaitForVerticalBlank(Display*) {
    ++R().verticalBlankWaits;
    return S_OK;
}

HResult FlipToDesktopSurface(Display*) {
    ++R().flipsToDesktop;
    return S_OK;
}

bool ScreenIsPalettised() { return R().palettised; }

// Reads a full 256 entries from the caller's array. The new palette belongs to the caller until
// ReleaseDisplayPalette.
HResult CreateDisplayPalette(Display*, const PaletteEntry* entries, DisplayPalette** palette) {
    headless::Journalize("CreateDisplayPalette");
    auto* p = new DisplayPalette{};
    std::memcpy(p->entries, entries, sizeof p->entries);
    ++R().palettesAlive;
    *palette = p;
    return S_OK;
}

void ReleaseDisplayPalette(DisplayPalette* palette) {
    if (!palette)
        return;
    headless::Journalize("ReleaseDisplayPalette");
    // The primary surface must forget the palette before it is deleted, or the next Snapshot would
    // read freed memory.
    if (R().primary && R().primary->palette == palette)
        R().primary->palette = nullptr;
    --R().palettesAlive;
    delete palette;
}

HResult CreatePrimarySurface(Display*, Surface** surface) {
    headless::Journalize("CreatePrimarySurface");
    *surface = nullptr;
    if (R().surfaceFailure < 0)
        return R().surfaceFailure;
    if (R().primary)
        return E_FAIL;  // one primary surface at a time
    // The braces zero every field, so a new surface starts unlocked, not lost, without a palette
    // and with its counters at 0.
    R().primary = new Surface{};
    R().primary->width = R().current.width;
    R().primary->height = R().current.height;
    R().primary->pitch = R().current.width + PitchPadding;
    // Changes only the depth reported: with 16 set in a 640x480x8 mode the surface describes
    // itself as 16-bit, yet each pixel is still one byte.
    R().primary->bitsPerPixel = R().surfaceBits != 0 ? R().surfaceBits : R().current.bitsPerPixel;
    // For 640x480 this is 672 * 480 = 322560 zero bytes. The vector is not resized afterwards, so
    // the pointer given out by LockSurface stays the same for the surface's life.
    R().primary->pixels.assign(static_cast<size_t>(R().primary->pitch) * static_cast<size_t>(R().primary->height), 0);
    *surface = R().primary;
    return S_OK;
}

HResult DescribeSurface(Surface* surface, SurfaceDescription& description) {
    description = {surface->width, surface->height, surface->bitsPerPixel};
    return S_OK;
}

HResult FillSurface(Surface* surface, const Rect& r, uint8_t colour) {
    headless::Journalize("FillSurface " + std::to_string(colour));
    // Right and bottom are exclusive: on a 640-wide surface right may be 640 but not 641. An empty
    // rectangle passes, writes nothing and still counts as a fill.
    if (r.left < 0 || r.top < 0 || r.right > surface->width || r.bottom > surface->height || r.left > r.right ||
        r.top > r.bottom)
        return E_INVALIDARG;
    // Filled row by row so that the padding between width and pitch keeps its contents.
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
    // Counted before the checks, so failed attempts show in the total. A lost surface is reported
    // first, which leaves a failure set by FailNextLock waiting for a later lock.
    ++surface->locks;
    if (surface->lost)
        return DDERR_SURFACELOST;
    if (R().nextLockFailure < 0) {
        const HResult result = R().nextLockFailure;
        // Cleared before returning, so the failure hits one lock only. DDERR_SURFACELOST is the
        // exception in effect: it also marks the surface lost, and locks then keep failing until
        // RestoreSurface.
        R().nextLockFailure = S_OK;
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

// Needs the same pointer that the lock handed out; with another pointer the surface stays locked.
HResult UnlockSurface(Surface* surface, uint8_t* pixels) {
    if (!surface->locked || pixels != surface->pixels.data())
        return E_INVALIDARG;
    surface->locked = false;
    ++surface->unlocks;
    return S_OK;
}

HResult RestoreSurface(Surface* surface) {
    ++surface->restores;
    // Only the lost mark is cleared; the pixels and a held lock stay as they are.
    surface->lost = false;
    return S_OK;
}

void ReleaseSurface(Surface* surface) {
    if (!surface)
        return;
    headless::Journalize("ReleaseSurface");
    if (surface == R().primary) {
        // The snapshot must come before the delete. Clearing exists afterwards lets
        // PrimarySurfaceState show the last picture while telling that the surface is gone.
        R().released = Snapshot(*surface);
        R().released.exists = false;
        R().primary = nullptr;
    }
    delete surface;
}

namespace headless {

void SetDisplayCreation(HResult create, HResult initialize) {
    R().createResult = create;
    R().initializeResult = initialize;
}

void SetDisplayModes(const std::vector<DisplayMode>& list) { R().modes = list; }

void SetDesktopMode(const DisplayMode& mode) {
    // Sets both, so the new desktop is also the mode in force, even if SetDisplayMode had chosen
    // another.
    R().desktop = mode;
    R().current = mode;
}

void SetPalettised(bool value) { R().palettised = value; }
void FailSurfaceCreation(HResult result) { R().surfaceFailure = result; }
void SetPrimarySurfaceBits(int32_t bits) { R().surfaceBits = bits; }
void FailNextLock(HResult result) { R().nextLockFailure = result; }

void LoseSurface() {
    if (R().primary)
        R().primary->lost = true;
}

// emplace destroys records that are still there, with their surface and display, and starts again
// from the defaults.
void StartDisplay() { records.emplace(); }
void EndDisplay() { records.reset(); }

// Before the first surface is released this is a default state: exists false, sizes 0 and no
// pixels.
SurfaceState PrimarySurfaceState() { return R().primary ? Snapshot(*R().primary) : R().released; }

DisplayServiceState DisplayState() {
    int surfaces = R().primary ? 1 : 0;
    return {R().display != nullptr, R().cooperativeLevel, R().current, R().verticalBlankWaits, R().flipsToDesktop, R().palettesAlive, surfaces};
}

}  // namespace headless
}  // namespace platform

// The display service on SDL's dummy video driver: its resolutions as 8-bit
// modes, full screen in one and back, and the 8-bit primary surface shown
// through its palette.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/picture_scaling.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"
#include "support/test_support.h"

namespace {

using namespace platform;

// The 320x240 client area set here is the size the full-screen case expects to find again after
// the mode is restored.
intptr_t Procedure(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    if (message == WM_CREATE)
        SetClientSize(window, 320, 240);
    return DefaultWindowProc(window, message, first, second);
}

bool Collect(const DisplayMode& mode, void* context) {
    static_cast<std::vector<DisplayMode>*>(context)->push_back(mode);
    return true;
}

// Reads one pixel back from the renderer as 0xRRGGBB, with the alpha byte masked off; the 4 is the
// length of a one-pixel row in bytes. The result starts at 0, which is also black, so the check on
// the call is what tells a failed read from a black pixel.
uint32_t ScreenPixel(int x, int y) {
    const SDL_Rect one{x, y, 1, 1};
    uint32_t pixel = 0;
    EXPECT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(sdl::ScreenWindow()), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4),
              0);
    return pixel & 0xFFFFFF;
}

class SdlDisplay : public testing::Test {
protected:
    void SetUp() override {
        // Has to come before the display and window are created, because SDL chooses its driver
        // when video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(CreateDisplay(&display), S_OK);
        ASSERT_EQ(InitializeDisplay(display), S_OK);
        RegisterWindowClass({"Test Window", Procedure, true, true});
        window = CreateMainWindow({"Test Window", "Orbek/Win32", 0, 0, 256, 256, CreateMenuTree(nullptr, 0)});
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        UnregisterWindowClass("Test Window");
        ReleaseDisplay(display);
        StopServices();
    }
    // Declared first, so it is constructed before SetUp changes the variable and destroyed after
    // the platform.
    const orbek_test::KeptEnvironment kept{"SDL_VIDEODRIVER"};
    sdl::Platform platform;
    Display* display = nullptr;
    Window* window = nullptr;
};

TEST_F(SdlDisplay, EachResolutionIsOfferedOnceAsAnEightBitMode) {
    std::vector<DisplayMode> modes;
    ASSERT_EQ(EnumDisplayModes(display, Collect, &modes), S_OK);
    ASSERT_FALSE(modes.empty());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].bitsPerPixel, 8);
        EXPECT_EQ(modes[i].caps, 0u);
        // Compares each mode with the earlier ones only, which covers every pair once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(modes[i].width == modes[j].width && modes[i].height == modes[j].height);
    }
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    DisplayMode current{};
    ASSERT_EQ(GetDisplayMode(display, current), S_OK);
    EXPECT_EQ(current.width, desktop.w);
    EXPECT_EQ(current.height, desktop.h);
    EXPECT_NE(current.bitsPerPixel, 8);  // the desktop's own depth until a mode is set
}

TEST_F(SdlDisplay, AModeIsFullScreenWithASurfaceShownThroughItsPaletteUntilRestored) {
    std::vector<DisplayMode> modes;
    EnumDisplayModes(display, Collect, &modes);
    ASSERT_FALSE(modes.empty());
    const DisplayMode mode = modes.front();
    // Only an offered size at 8 bits is accepted: one pixel too wide is refused, and so is an
    // offered size at 16 bits.
    EXPECT_EQ(SetDisplayMode(display, mode.width + 1, mode.height, 8), E_INVALIDARG);
    EXPECT_EQ(SetDisplayMode(display, mode.width, mode.height, 16), E_INVALIDARG);

    ASSERT_EQ(SetCooperativeLevel(display, window, DDSCL_FULLSCREEN_EXCLUSIVE), S_OK);
    ASSERT_EQ(SetDisplayMode(display, mode.width, mode.height, 8), S_OK);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl::ScreenWindow()) & SDL_WINDOW_FULLSCREEN);
    DisplayMode current{};
    GetDisplayMode(display, current);
    EXPECT_EQ(current.width, mode.width);
    EXPECT_EQ(current.height, mode.height);
    EXPECT_EQ(current.bitsPerPixel, 8);

    Surface* surface = nullptr;
    ASSERT_EQ(CreatePrimarySurface(display, &surface), S_OK);
    Surface* second = nullptr;
    // The display has one primary surface at a time, and the first is still held.
    EXPECT_EQ(CreatePrimarySurface(display, &second), E_FAIL);
    SurfaceDescription description{};
    DescribeSurface(surface, description);
    EXPECT_EQ(description.width, mode.width);
    EXPECT_EQ(description.height, mode.height);
    // A rectangle one pixel too wide is refused, not clipped.
    EXPECT_EQ(FillSurface(surface, {0, 0, description.width + 1, 1}, 1), E_INVALIDARG);

    // The entries left at zero are black, so the two set here are easy to tell apart on the
    // screen.
    PaletteEntry entries[256]{};
    entries[7] = {0x10, 0x20, 0x30, 0};
    entries[9] = {0xA0, 0xB0, 0xC0, 0};
    DisplayPalette* palette = nullptr;
    ASSERT_EQ(CreateDisplayPalette(display, entries, &palette), S_OK);
    AttachPalette(surface, palette);
    ASSERT_EQ(FillSurface(surface, {0, 0, description.width, description.height}, 7), S_OK);

    SurfaceLock lock{};
    ASSERT_EQ(LockSurface(surface, lock), S_OK);
    SurfaceLock again{};
    // The refused second lock leaves the first one valid; its pointer is used below.
    EXPECT_EQ(LockSurface(surface, again), DDERR_SURFACEBUSY);
    ASSERT_GE(lock.pitch, lock.width);
    // Row 3, column 5. Rows are pitch bytes apart, which may be more than the width.
    lock.pixels[3 * lock.pitch + 5] = 9;
    // Unlocking takes exactly the pointer the lock gave out. The refused call keeps the surface
    // locked, so the next one can succeed.
    EXPECT_EQ(UnlockSurface(surface, lock.pixels + 1), E_INVALIDARG);
    ASSERT_EQ(UnlockSurface(surface, lock.pixels), S_OK);
    // Shown without the menu bar: the program's 320x240 corner of the
    // surface, scaled to the screen as the scaling setting says (the whole
    // multiple at the start), on black.
    int screenWidth = 0, screenHeight = 0;
    SDL_GetWindowSize(sdl::ScreenWindow(), &screenWidth, &screenHeight);
    Rect shown{};
    ASSERT_TRUE(sdl::ScalePicture(sdl::PictureScaling::Integer, screenWidth, screenHeight, 320, 240, shown));
    const int scale = (shown.right - shown.left) / 320;
    // Turns a picture position into the top left screen pixel of its scaled block: at a scale of
    // 3, (5, 3) is read 15 pixels right of and 9 below the picture's corner.
    const auto at = [&](int x, int y) { return ScreenPixel(shown.left + x * scale, shown.top + y * scale); };
    // The changed pixel, its right-hand neighbour and the same column in row 0. Together they
    // would show a wrong pitch or a shifted picture.
    EXPECT_EQ(at(5, 3), 0xA0B0C0u);
    EXPECT_EQ(at(6, 3), 0x102030u);
    EXPECT_EQ(at(5, 0), 0x102030u);
    // When the picture fills the screen's height there is no row above it to read.
    if (shown.top > 0) {
        EXPECT_EQ(ScreenPixel(shown.left, shown.top - 1), 0u) << "not black around";
    }

    ReleaseDisplayPalette(palette);  // detached: the picture's own colours (index 9: green 0, red 2, blue 1)
    // Nothing is written between lock and unlock; the pair has the unchanged pixels shown again,
    // now without a palette.
    ASSERT_EQ(LockSurface(surface, lock), S_OK);
    ASSERT_EQ(UnlockSurface(surface, lock.pixels), S_OK);
    // Index 9 is 000 010 01 in bits: green 0, red 2, blue 1. Red scales to 2 * 255 / 7 = 72 and
    // blue to 255 / 3 = 85, giving 0x480055.
    EXPECT_EQ(at(5, 3), 2 * 255 / 7 << 16 | 0 << 8 | 255 / 3);
    ReleaseSurface(surface);

    ASSERT_EQ(RestoreDisplayMode(display), S_OK);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl::ScreenWindow()) & SDL_WINDOW_FULLSCREEN);
    int32_t width = 0, height = 0;
    GetClientSize(window, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    GetDisplayMode(display, current);
    EXPECT_NE(current.bitsPerPixel, 8);
}

}  // namespace

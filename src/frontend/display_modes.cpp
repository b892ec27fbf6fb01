/*
 * Builds the list of 8-bit modes in a submenu and switches the window into and out of full screen.
 * Enumeration fills a table and the menu side by side: the table keeps arrival order, the menu is
 * arranged by size, and the command number links the two. Entering full screen takes the display,
 * changes the mode, checks what the screen really shows and only then creates the palette and
 * surface in the shared present state. Failed pixel-depth checks go back through the same routine
 * that leaves full screen.
 */
#include "frontend/display_modes.h"

#include <cstdio>

#include "frontend/debug_log.h"
#include "frontend/front_end.h"
#include "frontend/present.h"

namespace {

// One larger measure is enough, so 640x350 and 320x400 each count as larger than the other, and
// whichever arrives later is placed first. Equal modes are not larger, so a duplicate lands behind
// the earlier one.
bool Larger(const platform::DisplayMode& existing, const platform::DisplayMode& mode) {
    return existing.width > mode.width || existing.height > mode.height || existing.bitsPerPixel > mode.bitsPerPixel;
}

}  // namespace

bool AddDisplayMode(const platform::DisplayMode& mode, void* context) {
    auto* submenu = static_cast<platform::Menu*>(context);
    // Skipped modes leave the count alone, so command numbers stay consecutive.
    if (mode.bitsPerPixel != 8 || fe().displayModes.count >= DisplayModeCapacity)
        return true;

    char text[64];
    std::snprintf(text, sizeof text, "%ix%i (%i bit color)%s", mode.width, mode.height, mode.bitsPerPixel,
                  (mode.caps & platform::DDSCAPS_MODEX) ? " (ModeX)" : "");

    // Only the first accepted mode adds a separator, and only below existing items; first_position
    // is read afterwards and so points past it.
    if (fe().displayModes.count == 0 && platform::MenuItemCount(submenu) > 0)
        platform::InsertMenuSeparator(submenu, platform::MenuItemCount(submenu));

    // The third accepted mode gets 32700 + 2 = 32702, wherever it lands in the menu.
    const uint32_t command = DisplayModeFirstCommand + static_cast<uint32_t>(fe().displayModes.count);
    fe().displayModes.entries[fe().displayModes.count] = {command, mode};

    int position;
    if (fe().displayModes.count == 0) {
        position = platform::MenuItemCount(submenu);
        fe().displayModes.first_position = position;
    } else {
        position = platform::MenuItemCount(submenu);  // at the end unless a larger mode is found
        // With 320x240 at position 5 and 640x480 at 6, a new 512x384 passes the first, stops at
        // the second and is inserted at 6, pushing 640x480 to 7.
        for (int p = fe().displayModes.first_position; p < fe().displayModes.first_position + fe().displayModes.count; ++p) {
            const DisplayModeEntry* existing = FindDisplayMode(platform::MenuItemCommand(submenu, p));
            if (existing && Larger(existing->mode, mode)) {
                position = p;
                break;
            }
        }
    }
    platform::InsertMenuItem(submenu, position, command, text);
    // Raised last: until here the count is both the new entry's index and the number of items
    // already in the menu.
    ++fe().displayModes.count;
    return true;
}

const DisplayModeEntry* FindDisplayMode(uint32_t command) {
    for (int i = 0; i < fe().displayModes.count; ++i)
        if (fe().displayModes.entries[i].command == command)
            return &fe().displayModes.entries[i];
    return nullptr;
}

// An exact fit passes; 320x200 fails on height alone.
bool DisplayModeFits(const platform::DisplayMode& mode) {
    return mode.width >= BitmapWidth && mode.height >= BitmapHeight;
}

void EnterFullScreen(platform::Window* window, const DisplayModeEntry& entry) {
    if (!fe().presentState.display || !DisplayModeFits(entry.mode))
        return;
    const platform::DisplayMode& mode = entry.mode;
    platform::Display* display = fe().presentState.display;

    const platform::HResult level =
        platform::SetCooperativeLevel(display, window, platform::DDSCL_FULLSCREEN_EXCLUSIVE);
    // Set whatever the call returned; both results are only logged, and the mode read back below
    // decides.
    fe().presentState.full_screen = 1;
    if (level < 0)
        DebugLog("SetCooperativeLevel FAILED (%08X)\n", static_cast<uint32_t>(level));
    else
        DebugLog("SetCooperativeLevel SUCCEEDED (%08X)\n", static_cast<uint32_t>(level));

    DebugLog("Setting display mode (%i,%i,%i)...", mode.width, mode.height, mode.bitsPerPixel);
    DebugLogResult(platform::SetDisplayMode(display, mode.width, mode.height, mode.bitsPerPixel));

    // The presenter writes one byte per pixel. Where the screen is not in an
    // 8-bit mode after the switch (a display that refuses the mode, as Wine
    // does), or its surface does not have 8-bit pixels, full screen would
    // show the bytes as garbage: the program stays in its window, where the
    // picture is right, instead of converting every frame through the
    // palette on a path nothing else takes.
    platform::DisplayMode now{};
    if (platform::GetDisplayMode(display, now) < 0 || now.bitsPerPixel != 8) {
        LeaveFullScreen(window);
        return;
    }

    ComputeLayout(mode.width, mode.height);
    // Going from one full-screen mode straight to another still holds the previous palette and
    // surface.
    ReleaseFullScreenObjects();

    if (platform::ScreenIsPalettised()) {
        platform::PaletteEntry entries[256];
        BuildPalette332(entries);
        for (platform::PaletteEntry& e : entries)
            e.flags = 0;
        // A missing palette is tolerated: the null pointer just skips the attach step at the end.
        if (platform::CreateDisplayPalette(display, entries, &fe().presentState.full_screen_palette) < 0)
            fe().presentState.full_screen_palette = nullptr;
    }

    if (platform::CreatePrimarySurface(display, &fe().presentState.primary_surface) < 0) {
        fe().presentState.primary_surface = nullptr;  // full screen without a surface: the window path
        return;
    }
    platform::SurfaceDescription description{};
    if (platform::DescribeSurface(fe().presentState.primary_surface, description) < 0 || description.bitsPerPixel != 8) {
        LeaveFullScreen(window);
        return;
    }
    platform::FillSurface(fe().presentState.primary_surface, {0, 0, description.width, description.height}, 255);
    if (fe().presentState.full_screen_palette)
        platform::AttachPalette(fe().presentState.primary_surface, fe().presentState.full_screen_palette);
}

// Also the way back from a half-finished entry, so it copes with a palette or surface that was
// never created.
void LeaveFullScreen(platform::Window* window) {
    if (!fe().presentState.display)
        return;
    platform::SetCooperativeLevel(fe().presentState.display, window, platform::DDSCL_NORMAL);
    platform::RestoreDisplayMode(fe().presentState.display);
    ReleaseFullScreenObjects();
    fe().presentState.full_screen = 0;
    // The window gets back the layout of its own client area.
    if (window) {
        int32_t width = 0, height = 0;
        // Measured after the mode is restored, replacing any full-screen layout.
        platform::GetClientSize(window, width, height);
        ComputeLayout(width, height);
    }
}

// Clearing each pointer makes a repeated call do nothing.
void ReleaseFullScreenObjects() {
    if (fe().presentState.full_screen_palette) {
        platform::ReleaseDisplayPalette(fe().presentState.full_screen_palette);
        fe().presentState.full_screen_palette = nullptr;
    }
    if (fe().presentState.primary_surface) {
        platform::ReleaseSurface(fe().presentState.primary_surface);
        fe().presentState.primary_surface = nullptr;
    }
}

/*
 * Handles the main window's messages by passing them on to the presentation, layout, menu and
 * frame-rate code. Creation opens the presentation objects and destruction closes them. The
 * handlers share fe().presentState, where full_screen and menu_active decide how sizes and the
 * cursor are treated. A case that ends in break still reaches DefaultWindowProc; one that returns
 * does not.
 */
#include "frontend/main_window.h"

#include "frontend/app_entry.h"
#include "frontend/display_modes.h"
#include "frontend/front_end.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"

namespace {

intptr_t OnCreate(platform::Window* window) {
    // Comes first because its failure makes WM_CREATE return -1, which cancels the window, before
    // the timer is started.
    if (!OpenWindowPresentation(window))
        return -1;
    platform::SetClientSize(window, MainClientWidth, MainClientHeight);
    platform::SetWindowIcon(window, IconResource);
    platform::SetTimer(window, FrameRateTimer, FrameRateTimerPeriod);
    if (fe().presentState.display) {
        // "Display &Mode" is the last item of the second pop-up, "&View".
        platform::Menu* view = platform::SubMenu(platform::WindowMenu(window), 1);
        // Positions count from zero, so with five items the last is at 4.
        platform::Menu* modes = platform::SubMenu(view, platform::MenuItemCount(view) - 1);
        if (modes)
            platform::EnumDisplayModes(fe().presentState.display, AddDisplayMode, modes);
    }
    if (fe().menuExtension)
        fe().menuExtension->attach(window);
    return 0;
}

// The menu comes forward over a full-screen picture.
void EnterMenuLoop(platform::Window* window) {
    fe().presentState.menu_active = 1;
    if (fe().presentState.display) {
        platform::FlipToDesktopSurface(fe().presentState.display);
        platform::RedrawMenuBar(window);
    }
}

// A positive result means palette entries were remapped, so the client area is redrawn with the
// new colours.
intptr_t RealizeWindowPalette(platform::Window* window) {
    const int changed = platform::RealizePalette(window);
    if (changed > 0)
        platform::InvalidateClient(window);
    return changed;
}

}  // namespace

intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    using namespace platform;
    switch (message) {
    case WM_CREATE:
        if (OnCreate(window) < 0)
            return -1;
        break;
    case WM_DESTROY:
        CloseWindowPresentation(window);
        KillTimer(window, FrameRateTimer);
        break;
    case WM_SIZE:
        // The low word is the width and the high word the height: 0x00F00140 gives 320 by 240.
        if (fe().presentState.full_screen == 0)
            ComputeLayout(static_cast<int32_t>(second & 0xFFFF), static_cast<int32_t>((second >> 16) & 0xFFFF));
        break;
    case WM_PAINT:
        RealizePalette(window);
        break;
    case WM_CLOSE:
        // Destroyed only after the emulator run has returned.
        PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        FillClientBlack(window);
        return 0;
    case WM_SETCURSOR:
        // Returning 1 ends the cursor handling, so the default procedure does not set the arrow
        // again.
        if (fe().presentState.full_screen == 1 && fe().presentState.menu_active == 0) {
            HideCursor();
            return 1;
        }
        EnterMenuLoop(window);
        break;
    case WM_ENTERMENULOOP:
        EnterMenuLoop(window);
        break;
    case WM_EXITMENULOOP:
        fe().presentState.menu_active = 0;
        break;
    case WM_COMMAND:
        if (HandleCommand(window, static_cast<uint32_t>(first & 0xFFFF)))
            return 0;
        break;
    case WM_TIMER:
        if (first == FrameRateTimer)
            UpdateFrameRate();
        break;
    case WM_INITMENUPOPUP:
        return UpdateMenuStates(reinterpret_cast<Menu*>(first));
    case WM_PALETTECHANGED:
        // The window's own change is skipped, since answering it could set off palette changes
        // without end.
        if (reinterpret_cast<Window*>(first) == window)
            break;
        return RealizeWindowPalette(window);
    case WM_QUERYNEWPALETTE:
        return RealizeWindowPalette(window);
    default:
        break;
    }
    return DefaultWindowProc(window, message, first, second);
}

/*
 * Carries out menu commands and sets the greyed and checked state of a pop-up's items. Both work
 * from the same records: HandleCommand changes presentState and frontEndFlags, and
 * UpdateMenuStates later reads them back, so a command does not touch the check marks itself.
 * Display-mode commands fill one range of numbers and are told apart by it before the fixed
 * commands. A menu extension can take over a pop-up and is offered the commands not known here.
 */
#include "frontend/menu.h"

#include "frontend/app_entry.h"
#include "frontend/audio_stream.h"
#include "frontend/display_modes.h"
#include "frontend/present.h"

namespace {

void OpenPage(platform::Window* window, const char* address) {
    char directory[260];
    if (!platform::CurrentDirectory(directory, sizeof directory))
        directory[0] = '\0';
    platform::OpenWebAddress(window, address, directory);  // a failure shows nothing
}

// The size commands show their effect at once: in a window the client area
// takes the picture's new size, and its WM_SIZE lays the picture out again.
// In full screen the zoom waits for the next layout.
void SetZoom(platform::Window* window, int32_t zoom) {
    presentState.zoom = zoom;
    if (presentState.full_screen == 0)
        platform::SetClientSize(window, BitmapWidth * zoom, BitmapHeight * zoom);
}

struct ItemState {
    bool enabled;
    bool checked;
};

// Greyed without an entry, for ModeX and for modes the picture does not fit;
// checked when it is the display's current mode in full screen.
ItemState DisplayModeItemState(uint32_t command) {
    const DisplayModeEntry* entry = FindDisplayMode(command);
    if (!entry)
        return {false, false};
    const bool enabled = !(entry->mode.caps & platform::DDSCAPS_MODEX) && DisplayModeFits(entry->mode);
    platform::DisplayMode current{};
    // The display pointer is tested before GetDisplayMode uses it, and a failed query leaves the
    // item unchecked instead of comparing the zeroed mode.
    const bool checked = presentState.display && presentState.full_screen == 1 &&
                         platform::GetDisplayMode(presentState.display, current) >= 0 &&
                         entry->mode.width == current.width && entry->mode.height == current.height &&
                         entry->mode.bitsPerPixel == current.bitsPerPixel;
    return {enabled, checked};
}

// The frame-skip items act as a radio group: with frame_skip at 4 only the every-other-frame item
// is checked. Commands without a case stay enabled and unchecked.
ItemState CommandItemState(uint32_t command) {
    const PresentState& p = presentState;
    switch (command) {
    case ID_SHOW_ALL_FRAMES: return {true, p.frame_skip == 1};
    case ID_SHOW_NO_FRAMES: return {true, p.frame_skip == 0};
    case ID_SHOW_EVERY_OTHER_FRAME: return {true, p.frame_skip == 4};
    case ID_VBLANK_SYNC: return {p.display != nullptr, p.display != nullptr && p.vsync_enabled == 1};
    case ID_NORMAL_SIZE: return {true, p.zoom == 1};
    case ID_DOUBLE_SIZE: return {true, p.zoom == 2};
    case ID_ENABLE_SOUND: return {true, frontEndFlags.sound_enabled == 1};
    case ID_ENABLE_JOYSTICK: return {true, frontEndFlags.joystick_enabled == 1};
    case ID_WINDOWED: return {true, p.full_screen == 0};
    default: return {true, false};
    }
}

}  // namespace

// True means the command is used up, and MainWindowProc then returns 0 without the default
// procedure. That holds even when nothing happened, as for a mode number with no entry.
bool HandleCommand(platform::Window* window, uint32_t command) {
    if (command >= DisplayModeFirstCommand && command < DisplayModeFirstCommand + DisplayModeCapacity) {
        if (const DisplayModeEntry* entry = FindDisplayMode(command))
            EnterFullScreen(window, *entry);
        return true;
    }
    switch (command) {
    // Goes through the window procedure's WM_CLOSE case, so the menu and the close button end the
    // program the same way.
    case ID_EXIT: platform::SendMessage(window, platform::WM_CLOSE, 0, 0); return true;
    case ID_FILE_OPEN:
        // The opener is tested first, so without one no file dialog appears.
        if (char path[ChosenPathSize]; cartridgeOpener && ChooseCartridge(window, path, sizeof path))
            cartridgeOpener(path);
        return true;
    case ID_ABOUT:
    case ID_FILE_SAVE: return true;
    case ID_SHOW_ALL_FRAMES: presentState.frame_skip = 1; return true;
    case ID_SHOW_NO_FRAMES: presentState.frame_skip = 0; return true;
    case ID_SHOW_EVERY_OTHER_FRAME: presentState.frame_skip = 4; return true;
    case ID_VBLANK_SYNC: presentState.vsync_enabled = presentState.vsync_enabled == 0 ? 1 : 0; return true;
    case ID_NORMAL_SIZE: SetZoom(window, 1); return true;
    case ID_DOUBLE_SIZE: SetZoom(window, 2); return true;
    case ID_ENABLE_SOUND:
        // The flag flips only after sound_switch accepted the opposite state; a negative result
        // leaves it, and so the check mark, as it was.
        if (sound_switch(window, frontEndFlags.sound_enabled == 0) >= 0)
            frontEndFlags.sound_enabled = frontEndFlags.sound_enabled == 0 ? 1 : 0;
        return true;
    case ID_ENABLE_JOYSTICK: frontEndFlags.joystick_enabled = frontEndFlags.joystick_enabled == 0 ? 1 : 0; return true;
    case ID_WINDOWED: LeaveFullScreen(window); return true;
    case ID_WEB_ORBEK: OpenPage(window, WebAddressOrbek); return true;
    case ID_WEB_ORBEK_DESKTOP: OpenPage(window, WebAddressOrbekDesktop); return true;
    case ID_WEB_KESTWYN: OpenPage(window, WebAddressKestwyn); return true;
    default:  // Fit to Window among them
        return menuExtension && menuExtension->command(window, command);
    }
}

int UpdateMenuStates(platform::Menu* popup) {
    // An extension that answers true has dealt with this pop-up itself, so the loop below must not
    // overwrite its states.
    if (menuExtension && menuExtension->update(popup))
        return 0;
    const int count = platform::MenuItemCount(popup);
    for (int position = 0; position < count; ++position) {
        const uint32_t command = platform::MenuItemCommand(popup, position);
        // Items without a command number keep the state they have.
        if (command == 0)
            continue;
        const bool modeItem =
            command >= DisplayModeFirstCommand && command < DisplayModeFirstCommand + DisplayModeCapacity;
        const ItemState state = modeItem ? DisplayModeItemState(command) : CommandItemState(command);
        platform::EnableMenuItem(popup, position, state.enabled);
        platform::CheckMenuItem(popup, position, state.checked);
    }
    return 0;
}

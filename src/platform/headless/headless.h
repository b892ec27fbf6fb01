// Control of the headless platform for tests and scripted runs: every service
// of platform.h lives in memory, and these functions set what it answers and
// read back what the front end did with it.
//
//   journal      Journal, ClearJournal: the start-up, shut-down and mode-switch
//                calls in order (per-frame calls are counted, not journalled)
//   keys         SetKey, ReleaseAllKeys
//   joystick     SetJoystick, UnplugJoystick
//   clock        SetClock, AdvanceClock (the virtual millisecond clock)
//   command line SetCommandLine
//   dialogs      MessageBoxes, ClearMessageBoxes, AnswerOpenFileDialog,
//                OpenFileDialogs, OpenedAddresses
//   resources    FailBitmapResources
//   window       MainWindow, MainWindowState, CloseWindow, ResizeClient,
//                MoveMouse, OpenPopup, PostCommand, FailNextBitmap,
//                DefaultProcessed, LastWindowPicture
//   display      SetDisplayCreation, SetDisplayModes, SetDesktopMode,
//                SetPalettised, FailSurfaceCreation, SetPrimarySurfaceBits,
//                FailNextLock, LoseSurface, PrimarySurfaceState, DisplayState
//   program start  ResetPlatform
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

// ---- journal (window.cpp) ----
const std::vector<std::string>& Journal();
void ClearJournal();
void Journalize(std::string entry);

// ---- keys, joystick, clock (input.cpp) ----
void SetKey(uint8_t virtualKey, bool held);
void ReleaseAllKeys();

void SetJoystick(const JoystickPosition& position);
void UnplugJoystick();

void SetClock(uint32_t milliseconds);
void AdvanceClock(uint32_t milliseconds);

// ---- command line, dialogs, resources (dialogs.cpp) ----
// The words the program was started with, the program path first.
void SetCommandLine(const std::vector<std::string>& words);

struct ShownMessageBox {
    std::string text;
    std::string caption;
    uint32_t flags;
    bool owned;  // an owner window was given
    bool question = false;  // a QuestionBox
};
const std::vector<ShownMessageBox>& MessageBoxes();
void ClearMessageBoxes();
// The next question boxes are answered so (no, the default, as a closed box).
void AnswerQuestionBoxes(bool yes);

// The next open-file dialogs are answered with this path, or cancelled when
// none is set (the default).
void AnswerOpenFileDialog(std::optional<std::string> path);
struct ShownOpenFileDialog {
    bool owned;
    std::vector<std::pair<std::string, std::string>> filters;
    int selectedFilter;
    std::string defaultExtension;
    bool explorerStyle;
};
const std::vector<ShownOpenFileDialog>& OpenFileDialogs();

struct OpenedAddress {
    std::string address;
    std::string directory;
};
const std::vector<OpenedAddress>& OpenedAddresses();

// Bitmap resources cannot be loaded while set.
void FailBitmapResources(bool fail);

// ---- window, messages, menus, bitmap (window.cpp, menu.cpp) ----
Window* MainWindow();  // null when no window exists

struct WindowState {
    std::string className, title;
    int32_t clientWidth, clientHeight;
    int iconResource;  // 0 when none was given
    int showCommand;   // -1 until shown
    bool updated;
    bool cursorVisible;
    int menuBarRedraws;
    int backgroundFills;
    int invalidations;
    std::vector<uint32_t> timers;  // identifiers of the running timers
};
const WindowState& MainWindowState();
bool ClassRegistered(const char* name);

// What the user does: the close box posts WM_CLOSE; resizing sends WM_SIZE;
// moving the mouse sends WM_SETCURSOR; opening a pop-up sends
// WM_ENTERMENULOOP and WM_INITMENUPOPUP, closing it WM_EXITMENULOOP;
// choosing an item posts WM_COMMAND.
void CloseWindow();
void ResizeClient(int32_t width, int32_t height);
void MoveMouse();
intptr_t OpenPopup(Menu* popup);
void ClosePopup();
void PostCommand(uint32_t command);

// The next CreateBitmap fails with this result.
void FailNextBitmap(HResult result);

// How many messages of this number reached DefaultWindowProc.
uint32_t DefaultProcessed(uint32_t message);

// The window bitmap as last stretched into the client area (before the first
// stretch: as created), kept when the bitmap is deleted, with the palette
// selected into the window.
struct WindowPicture {
    int32_t width = 0, height = 0, bytesPerRow = 0;
    std::vector<uint8_t> pixels;  // top row first
    PaletteEntry palette[256] = {};
    Rect destination{}, source{};
    uint32_t stretches = 0;
};
WindowPicture LastWindowPicture();

// ---- display service (display.cpp) ----
// What CreateDisplay and InitializeDisplay answer (both S_OK by default).
void SetDisplayCreation(HResult create, HResult initialize);
// In enumeration order; by default 640x480, 320x240 ModeX and 800x600 at 8 bits
// and 640x480 at 16 bits.
void SetDisplayModes(const std::vector<DisplayMode>& modes);
void SetDesktopMode(const DisplayMode& mode);                 // 1024x768x32 by default
void SetPalettised(bool palettised);
void FailSurfaceCreation(HResult result);  // S_OK to succeed again
// The depth primary surfaces describe themselves with; 0 (the default): the
// current mode's.
void SetPrimarySurfaceBits(int32_t bits);
// The next lock answers this result (DDERR_SURFACEBUSY, ...).
void FailNextLock(HResult result);
// The surface is lost: locks answer DDERR_SURFACELOST until it is restored.
void LoseSurface();

struct SurfaceState {
    bool exists = false;
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> pixels;  // height rows of pitch bytes
    bool paletteAttached = false;
    PaletteEntry palette[256] = {};  // the attached palette's entries
    uint32_t locks = 0, unlocks = 0, restores = 0, fills = 0;
};
SurfaceState PrimarySurfaceState();

struct DisplayServiceState {
    bool exists;
    uint32_t cooperativeLevel;  // 0 before the first call
    DisplayMode current;
    uint32_t verticalBlankWaits;
    uint32_t flipsToDesktop;
    int palettesAlive;
    int surfacesAlive;
};
DisplayServiceState DisplayState();

// ---- program start (window.cpp, and one part in each file) ----
// Every control setting and every record of the platform back to what it was
// when the program started, so that tests can share one process. Objects the
// caller still holds (window, bitmaps, surface) are destroyed: release what
// refers to them first.
void ResetPlatform();
void ResetInput();
void ResetDialogs();
void ResetWindows();
void ResetDisplay();

}  // namespace platform::headless

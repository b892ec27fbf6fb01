// The services the front end stands on, as free functions resolved at link
// time: each program links exactly one implementation (headless/ in memory,
// sdl/ for the desktop). Results: 0 success, negative failure, with the code
// values of the original platform so that logs read the same everywhere.
//
//   results      HResult and its codes
//   services     StartServices, StopServices (the object runtime)
//   resources    FindResource (defined by resources/), LoadBitmapResource
//   window       WindowClass, WindowAttributes, Window, the WM_* messages,
//                RegisterWindowClass .. DefaultWindowProc, the message queue,
//                timers, cursor, palette of the window
//   menus        MenuEntry tables, Menu, item count / command / insert /
//                enable / check / read back
//   bitmap       Bitmap: an 8-bit top-down picture stretched into the client area
//   display      Display: the mode list, exclusive full screen, an 8-bit
//                surface with a palette, lock / unlock / restore, vertical blank
//   dialogs      MessageBox, QuestionBox, OpenFileDialog, OpenWebAddress, CurrentDirectory,
//                CommandLineWords
//   keys         KeyHeld
//   joystick     JoystickCount, ReadJoystick
//   clock        Milliseconds
// Wave output has its own header, platform/wave_out.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/virtual_keys.h"

namespace platform {

// ---- results ---------------------------------------------------------------

using HResult = int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000E);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057);
inline constexpr HResult DDERR_SURFACELOST = static_cast<HResult>(0x887601C2);
inline constexpr HResult DDERR_SURFACEBUSY = static_cast<HResult>(0x887601AE);
inline constexpr HResult DDERR_NODIRECTDRAWHW = static_cast<HResult>(0x88760229);

// ---- services ----------------------------------------------------------------

// The object runtime the display service is created through (COM on Windows).
HResult StartServices();
void StopServices();

// ---- resources -----------------------------------------------------------------

// Bytes of a resource carried inside the program (a BMP file for bitmaps and
// icons). Defined by the resources library, not by a platform implementation;
// {nullptr, 0} when the program carries no such resource.
struct ResourceData {
    const uint8_t* bytes;
    size_t size;
};
ResourceData FindResource(int id);

// An 8-bit bitmap resource decoded with its rows as stored (bottom-up).
struct BitmapImage {
    int32_t width = 0, height = 0;
    int32_t bytesPerRow = 0;      // rows padded to 4 bytes
    uint16_t bitsPerPixel = 0;
    std::vector<uint8_t> memory;  // height rows of bytesPerRow, bottom row first
};
HResult LoadBitmapResource(int id, BitmapImage& image);

// ---- window and messages ---------------------------------------------------------

struct Window;
struct Menu;

// Message numbers, with the original platform's values.
enum : uint32_t {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_QUERYNEWPALETTE = 0x030F,
    WM_PALETTECHANGED = 0x0311,
    WM_ERASEBKGND = 0x0014,
    WM_SETCURSOR = 0x0020,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_INITMENUPOPUP = 0x0117,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
};
inline constexpr uint32_t MessageCount = 0x0400;  // every number above is below this

// WM_SIZE: second = width | height << 16. WM_COMMAND: low 16 bits of first =
// command number. WM_TIMER: first = timer identifier. WM_INITMENUPOPUP:
// first = the Menu* opening. WM_PALETTECHANGED: first = the Window* that
// changed the palette.
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t first, intptr_t second);

struct Message {
    Window* window;  // null for WM_QUIT
    uint32_t message;
    uintptr_t first;
    intptr_t second;
};

struct WindowClass {
    const char* name;
    WindowProc procedure;
    bool ownDrawingContext;  // the window keeps its drawing surface for its life
    bool redrawOnResize;
};
void RegisterWindowClass(const WindowClass& windowClass);
void UnregisterWindowClass(const char* name);

struct WindowAttributes {
    const char* className;
    const char* title;
    int32_t x, y;
    int32_t width, height;  // outer size
    Menu* menu;             // the menu bar, owned by the window from here on
};
// Sends WM_CREATE before returning; null when the class is unknown or
// WM_CREATE answered -1.
Window* CreateMainWindow(const WindowAttributes& attributes);
// Sends WM_DESTROY before returning; the window's menu goes with it.
void DestroyWindow(Window* window);

inline constexpr int SW_SHOWDEFAULT = 10;
void ShowWindow(Window* window, int showCommand);
void UpdateWindow(Window* window);

// Resizes the window so that the client area (below the menu bar) has this
// size, keeping its position; sends WM_SIZE. False when it cannot.
bool SetClientSize(Window* window, int32_t width, int32_t height);
void GetClientSize(Window* window, int32_t& width, int32_t& height);
void SetWindowIcon(Window* window, int resourceId);
Menu* WindowMenu(Window* window);

// Message queue of the one thread that owns the windows.
bool PeekMessage(Message& message);  // takes the next message; false when none is pending
void DispatchMessage(const Message& message);
void PostMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second);
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second);
void PostQuitMessage(int code);
intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t first, intptr_t second);

// A periodic WM_TIMER with the identifier as its first parameter.
void SetTimer(Window* window, uint32_t id, uint32_t milliseconds);
void KillTimer(Window* window, uint32_t id);

void HideCursor();
// Brings the menu bar and window frame back over a full-screen picture.
void RedrawMenuBar(Window* window);
void FillClientBlack(Window* window);
void InvalidateClient(Window* window);

// A logical palette for the window's picture.
struct PaletteEntry {
    uint8_t red, green, blue, flags;
};
inline constexpr uint8_t PC_NOCOLLAPSE = 0x04;
struct Palette;
Palette* CreatePalette(const PaletteEntry* entries, int count);
void DeletePalette(Palette* palette);
void SelectPalette(Window* window, Palette* palette);
// Number of entries that changed in the system palette.
int RealizePalette(Window* window);

// ---- menus ------------------------------------------------------------------------

// A menu tree as one table in reading order: each pop-up is followed by its
// items one level deeper. A separator has command 0 and no text.
enum class MenuEntryKind : uint8_t { Item, Separator, Popup };
struct MenuEntry {
    uint8_t depth;  // 0 = menu bar
    MenuEntryKind kind;
    uint32_t command;
    const char* text;
};
Menu* CreateMenuTree(const MenuEntry* entries, size_t count);
void DestroyMenuTree(Menu* menu);

inline constexpr uint32_t MenuSubmenuCommand = 0xFFFFFFFF;  // what a pop-up item reports
int MenuItemCount(Menu* menu);
// 0 for a separator, MenuSubmenuCommand for a pop-up.
uint32_t MenuItemCommand(Menu* menu, int position);
Menu* SubMenu(Menu* menu, int position);
void InsertMenuItem(Menu* menu, int position, uint32_t command, const char* text);
void InsertMenuSeparator(Menu* menu, int position);
void EnableMenuItem(Menu* menu, int position, bool enabled);  // disabled = greyed
void CheckMenuItem(Menu* menu, int position, bool checked);
// Read back, for drawing the menu.
const char* MenuItemText(Menu* menu, int position);
bool MenuItemEnabled(Menu* menu, int position);
bool MenuItemChecked(Menu* menu, int position);

// ---- window bitmap ------------------------------------------------------------------

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

// The header an 8-bit bitmap is created from: height negative for rows
// top-down; the colour table holds palette indices (entry i = i).
struct BitmapHeader {
    int32_t width, height;
    uint16_t planes, bitsPerPixel;
    uint32_t coloursUsed;
    uint16_t colourIndex[256];
};
struct BitmapDescription {
    int32_t width, height, bytesPerRow;
    uint16_t planes, bitsPerPixel;
    uint8_t* pixels;
};
struct Bitmap;
// The bitmap for the window's drawing surface; its pixels are written
// directly through the pointer.
HResult CreateBitmap(Window* window, const BitmapHeader& header, Bitmap** bitmap, uint8_t** pixels);
HResult DescribeBitmap(Bitmap* bitmap, BitmapDescription& description);
void DeleteBitmap(Bitmap* bitmap);
// Scales the source rectangle of the bitmap onto the destination rectangle of
// the client area, through the window's palette.
void StretchBitmap(Window* window, const Rect& destination, const Rect& source, Bitmap* bitmap);

// ---- display service --------------------------------------------------------------------

struct Display;
struct Surface;
struct DisplayPalette;

inline constexpr uint32_t DDSCAPS_MODEX = 0x00200000;
struct DisplayMode {
    int32_t width, height;
    int32_t bitsPerPixel;
    uint32_t caps;  // DDSCAPS_*
};

inline constexpr uint32_t DDSCL_NORMAL = 0x08;
inline constexpr uint32_t DDSCL_FULLSCREEN_EXCLUSIVE = 0x53;  // full screen, exclusive, ModeX allowed, no window changes

HResult CreateDisplay(Display** display);
HResult InitializeDisplay(Display* display);
void ReleaseDisplay(Display* display);
// Calls back once per mode until the callback returns false.
using DisplayModeCallback = bool (*)(const DisplayMode& mode, void* context);
HResult EnumDisplayModes(Display* display, DisplayModeCallback callback, void* context);
HResult GetDisplayMode(Display* display, DisplayMode& mode);
HResult SetCooperativeLevel(Display* display, Window* window, uint32_t flags);
HResult SetDisplayMode(Display* display, int32_t width, int32_t height, int32_t bitsPerPixel);
HResult RestoreDisplayMode(Display* display);
HResult WaitForVerticalBlank(Display* display);
// Shows the desktop surface with the menu over a full-screen picture.
HResult FlipToDesktopSurface(Display* display);
// Whether the screen shows palette indices (an 8-bit desktop).
bool ScreenIsPalettised();

HResult CreateDisplayPalette(Display* display, const PaletteEntry* entries, DisplayPalette** palette);
void ReleaseDisplayPalette(DisplayPalette* palette);

struct SurfaceDescription {
    int32_t width, height;
    int32_t bitsPerPixel;
};
struct SurfaceLock {
    uint8_t* pixels;
    int32_t pitch;  // bytes from one row to the next
    int32_t width, height;
};
HResult CreatePrimarySurface(Display* display, Surface** surface);
HResult DescribeSurface(Surface* surface, SurfaceDescription& description);
HResult FillSurface(Surface* surface, const Rect& rect, uint8_t colour);
HResult AttachPalette(Surface* surface, DisplayPalette* palette);
// Waits while the surface is busy; DDERR_SURFACELOST when it must be restored.
HResult LockSurface(Surface* surface, SurfaceLock& lock);
HResult UnlockSurface(Surface* surface, uint8_t* pixels);
HResult RestoreSurface(Surface* surface);
void ReleaseSurface(Surface* surface);

// ---- dialogs and shell ---------------------------------------------------------------

enum : uint32_t {
    MB_OK = 0x00,
    MB_ICONERROR = 0x10,
    MB_ICONINFORMATION = 0x40,
};
int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags);
// A message that ends in a question: true when the user answers yes. The
// labels name the two answers where the platform can show its own (the yes
// answer takes Return, the no answer Escape); elsewhere they read Yes and No.
bool QuestionBox(Window* owner, const char* text, const char* caption, uint32_t flags, const char* yesLabel,
                 const char* noLabel);

struct FileFilter {
    const char* description;
    const char* patterns;  // "*.pce;*.rom"
};
struct OpenFileRequest {
    Window* owner;
    const FileFilter* filters;
    int filterCount;
    int selectedFilter;            // 1 = the first
    const char* defaultExtension;  // without the dot
    bool explorerStyle;
};
// True when a file was chosen; its path, terminated, in path.
bool OpenFileDialog(const OpenFileRequest& request, char* path, size_t size);

// Opens the address in the user's browser; the directory is the working
// directory handed to the browser. The address is passed as one argument,
// never through a shell.
HResult OpenWebAddress(Window* owner, const char* address, const char* directory);
bool CurrentDirectory(char* path, size_t size);

// The program's command line as words, the program path first.
const std::vector<const char*>& CommandLineWords();

// ---- keys, joystick, clock -------------------------------------------------------------

// Is the key held at this moment (virtual-key codes of platform/virtual_keys.h)?
bool KeyHeld(uint8_t virtualKey);

struct JoystickPosition {
    uint32_t x, y;     // 0..0xFFFF
    uint32_t buttons;  // bit 0 button 1, bit 1 button 2
};
int JoystickCount();
// The first joystick; negative when it cannot be read.
int ReadJoystick(JoystickPosition& position);

uint32_t Milliseconds();

}  // namespace platform

// Window, messages, timers, palette and bitmap of the win32 platform. One
// window procedure, WindowTrampoline, hands every message of the program's
// windows to the front end's procedure with the Window* and Menu* the front
// end knows in place of HWND and HMENU; an empty queue waits out the
// frame's remaining real time (FramePacer) before PeekMessage says so.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/frame_pacer.h"
#include "platform/platform.h"
#include "platform/win32/command_keys.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Menu and Palette are their handles: Menu* is an HMENU, Palette* an HPALETTE.
struct Window {
    HWND handle;
    WindowProc procedure;
    HDC dc;  // the class's own DC, held for the window's life
    HPALETTE palette;
};

struct DibHeader {
    BITMAPINFOHEADER header;
    WORD colourIndex[256];  // DIB_PAL_COLORS: the table holds palette indices
};

struct Bitmap {
    HBITMAP handle;
    void* pixels;
    DibHeader info;
    DibHeader lines;  // info, for the source lines of one stretch
    int32_t bytesPerRow;
};

static_assert(sizeof(PaletteEntry) == sizeof(PALETTEENTRY));
static_assert(offsetof(DibHeader, colourIndex) == sizeof(BITMAPINFOHEADER));

namespace {

std::map<std::string, WindowProc> classes;
std::vector<Window*> windows;  // alive, from WM_NCCREATE to WM_NCDESTROY
Window* pendingWindow;         // made for CreateWindowExA, not yet taken by WM_NCCREATE

// The last message taken, dispatched whole (time and cursor position kept).
MSG taken;

FramePacer pacer;

// Null for windows that are not this platform's (another program's, the
// system's own windows of this thread).
Window* WindowOf(HWND handle) {
    for (Window* window : windows)
        if (window->handle == handle)
            return window;
    return nullptr;
}

// WM_INITMENUPOPUP and WM_PALETTECHANGED carry a handle in the first
// parameter; a palette changed by another program's window comes as null.
uintptr_t FirstFromHandles(UINT message, WPARAM wParam) {
    if (message == WM_PALETTECHANGED)
        return reinterpret_cast<uintptr_t>(WindowOf(reinterpret_cast<HWND>(wParam)));
    return wParam;  // an HMENU is its Menu*
}

WPARAM FirstToHandles(uint32_t message, uintptr_t first) {
    if (message == WM_PALETTECHANGED) {
        const Window* changed = reinterpret_cast<const Window*>(first);
        return reinterpret_cast<WPARAM>(changed ? changed->handle : nullptr);
    }
    return first;
}

// The system may call in with its stack on any 4-byte boundary; the console's
// code below assumes the 16 bytes that the program's own threads keep.
[[gnu::force_align_arg_pointer]] LRESULT CALLBACK WindowTrampoline(HWND handle, UINT message, WPARAM wParam,
                                                                  LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        window->handle = handle;
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        window->dc = GetDC(handle);
        windows.push_back(window);
        pendingWindow = nullptr;
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    if (!window)
        return DefWindowProcA(handle, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
        ReleaseDC(handle, window->dc);
        windows.erase(std::find(windows.begin(), windows.end(), window));
        delete window;
        return DefWindowProcA(handle, message, wParam, lParam);
    }
    return window->procedure(window, message, FirstFromHandles(message, wParam), lParam);
}

int64_t CounterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

int64_t NowNanoseconds() {
    static const int64_t f = CounterFrequency();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const int64_t c = counter.QuadPart;
    return c / f * 1'000'000'000 + c % f * 1'000'000'000 / f;
}

bool TakeMessage(Message& message) {
    if (!PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE))
        return false;
    message = {WindowOf(taken.hwnd), taken.message, FirstFromHandles(taken.message, taken.wParam), taken.lParam};
    return true;
}

}  // namespace

HWND win32::WindowHandle(Window* window) { return window ? window->handle : nullptr; }

// ---- services ----

HResult StartServices() {
    timeBeginPeriod(1);  // waits of one millisecond for the pacing
    return CoInitialize(nullptr);
}

void StopServices() {
    CoUninitialize();
    timeEndPeriod(1);
}

// ---- classes and windows ----

void RegisterWindowClass(const WindowClass& windowClass) {
    WNDCLASSA c{};
    c.style = (windowClass.redrawOnResize ? CS_HREDRAW | CS_VREDRAW : 0) | (windowClass.ownDrawingContext ? CS_OWNDC : 0);
    c.lpfnWndProc = WindowTrampoline;
    c.hInstance = win32::ModuleInstance();
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = windowClass.name;
    RegisterClassA(&c);
    classes[windowClass.name] = windowClass.procedure;
}

void UnregisterWindowClass(const char* name) {
    UnregisterClassA(name, win32::ModuleInstance());
    classes.erase(name);
}

Window* CreateMainWindow(const WindowAttributes& attributes) {
    HMENU menu = reinterpret_cast<HMENU>(attributes.menu);
    const auto found = classes.find(attributes.className);
    if (found == classes.end()) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    // Freed at WM_NCDESTROY, also when WM_CREATE refuses the window; here
    // when the system refused it before WM_NCCREATE.
    auto* window = new Window{nullptr, found->second, nullptr, nullptr};
    pendingWindow = window;
    HWND handle = CreateWindowExA(0, attributes.className, attributes.title, WS_OVERLAPPEDWINDOW, attributes.x,
                                  attributes.y, attributes.width, attributes.height, nullptr, menu,
                                  win32::ModuleInstance(), window);
    delete pendingWindow;
    pendingWindow = nullptr;
    if (!handle) {
        if (menu && IsMenu(menu))
            DestroyMenu(menu);
        return nullptr;
    }
    return window;
}

void DestroyWindow(Window* window) {
    if (window)
        ::DestroyWindow(window->handle);
}

void ShowWindow(Window* window, int showCommand) { ::ShowWindow(window->handle, showCommand); }
void UpdateWindow(Window* window) { ::UpdateWindow(window->handle); }

bool SetClientSize(Window* window, int32_t width, int32_t height) {
    if (width < 0 || height < 0)
        return false;
    RECT outer{0, 0, width, height};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window->handle, GWL_STYLE));
    if (!AdjustWindowRect(&outer, style, TRUE))
        return false;
    return SetWindowPos(window->handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                        SWP_NOMOVE | SWP_NOZORDER) != 0;
}

void GetClientSize(Window* window, int32_t& width, int32_t& height) {
    RECT client{};
    GetClientRect(window->handle, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void SetWindowIcon(Window* window, int resourceId) {
    HICON icon = LoadIconA(win32::ModuleInstance(), MAKEINTRESOURCEA(resourceId));
    DefWindowProcA(window->handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

Menu* WindowMenu(Window* window) { return reinterpret_cast<Menu*>(GetMenu(window->handle)); }

// ---- messages ----

// Once the queue is empty the frame's time is waited out here, with messages
// that arrive meanwhile handed out at once; Tab held runs unpaced.
bool PeekMessage(Message& message) {
    if (TakeMessage(message))
        return true;
    for (;;) {
        const int64_t wait = pacer.Wait(NowNanoseconds(), (GetAsyncKeyState(VK_TAB) & 0x8000) != 0);
        if (wait <= 0)
            return false;
        const DWORD milliseconds = static_cast<DWORD>((wait + 999'999) / 1'000'000);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
        if (TakeMessage(message))
            return true;
    }
}

namespace {

const KeyCommand* keyCommands;
size_t keyCommandCount;

// A first press (not a repeat) of a key of the table, as an accelerator.
uint32_t KeyPressCommand(const MSG& m) {
    if ((m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) || (m.lParam & (1 << 30)))
        return 0;
    uint8_t modifiers = KeyModifierNone;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= KeyModifierShift;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= KeyModifierControl;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= KeyModifierAlt;
    return FindKeyCommand(keyCommands, keyCommandCount, static_cast<uint8_t>(m.wParam), modifiers);
}

}  // namespace

void win32::SetKeyCommands(const KeyCommand* table, size_t count) {
    keyCommands = table;
    keyCommandCount = table ? count : 0;
}

void DispatchMessage(const Message& message) {
    MSG m = taken;
    if (m.message != message.message || WindowOf(m.hwnd) != message.window) {
        m = MSG{};
        m.hwnd = message.window ? message.window->handle : nullptr;
        m.message = message.message;
        m.wParam = FirstToHandles(message.message, message.first);
        m.lParam = message.second;
    }
    if (const uint32_t command = m.hwnd ? KeyPressCommand(m) : 0) {
        PostMessageA(m.hwnd, WM_COMMAND, command, 0);
        return;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
}

void PostMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    PostMessageA(window ? window->handle : nullptr, message, FirstToHandles(message, first), second);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    return window ? SendMessageA(window->handle, message, FirstToHandles(message, first), second) : 0;
}

void PostQuitMessage(int code) { ::PostQuitMessage(code); }

intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    return DefWindowProcA(window->handle, message, FirstToHandles(message, first), second);
}

void SetTimer(Window* window, uint32_t id, uint32_t milliseconds) {
    ::SetTimer(window->handle, id, milliseconds, nullptr);
}

void KillTimer(Window* window, uint32_t id) { ::KillTimer(window->handle, id); }

void HideCursor() { SetCursor(nullptr); }

void RedrawMenuBar(Window* window) {
    DrawMenuBar(window->handle);
    RedrawWindow(window->handle, nullptr, nullptr, RDW_FRAME);
}

void FillClientBlack(Window* window) {
    RECT client{};
    GetClientRect(window->handle, &client);
    FillRect(window->dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void InvalidateClient(Window* window) { InvalidateRect(window->handle, nullptr, TRUE); }

// ---- palette ----

Palette* CreatePalette(const PaletteEntry* entries, int count) {
    if (count <= 0 || count > 256)
        return nullptr;
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } logical{0x300, static_cast<WORD>(count), {}};
    std::memcpy(logical.entries, entries, sizeof(PALETTEENTRY) * static_cast<size_t>(count));
    return reinterpret_cast<Palette*>(::CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)));
}

// A palette still selected into a DC cannot be deleted: the DCs that hold it
// get the stock palette back first.
void DeletePalette(Palette* palette) {
    HPALETTE handle = reinterpret_cast<HPALETTE>(palette);
    if (!handle)
        return;
    for (Window* window : windows) {
        if (window->palette == handle) {
            ::SelectPalette(window->dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            window->palette = nullptr;
        }
    }
    DeleteObject(handle);
}

void SelectPalette(Window* window, Palette* palette) {
    window->palette = reinterpret_cast<HPALETTE>(palette);
    ::SelectPalette(window->dc, window->palette, FALSE);
}

int RealizePalette(Window* window) {
    const UINT changed = ::RealizePalette(window->dc);
    return changed == GDI_ERROR ? 0 : static_cast<int>(changed);
}

// ---- bitmap ----

HResult CreateBitmap(Window* window, const BitmapHeader& header, Bitmap** bitmap, uint8_t** pixels) {
    if (!window || header.width <= 0 || header.height == 0 || header.bitsPerPixel != 8 || header.planes != 1 ||
        header.coloursUsed > 256)
        return E_INVALIDARG;
    auto* b = new Bitmap{};
    BITMAPINFOHEADER& h = b->info.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = header.width;
    h.biHeight = header.height;
    h.biPlanes = header.planes;
    h.biBitCount = header.bitsPerPixel;
    h.biCompression = BI_RGB;
    h.biClrUsed = header.coloursUsed;
    std::memcpy(b->info.colourIndex, header.colourIndex, sizeof b->info.colourIndex);
    b->lines = b->info;
    b->bytesPerRow = (header.width + 3) & ~3;
    b->handle = CreateDIBSection(window->dc, reinterpret_cast<const BITMAPINFO*>(&b->info), DIB_PAL_COLORS,
                                 &b->pixels, nullptr, 0);
    if (!b->handle) {
        delete b;
        return E_FAIL;
    }
    *bitmap = b;
    *pixels = static_cast<uint8_t*>(b->pixels);
    return S_OK;
}

HResult DescribeBitmap(Bitmap* bitmap, BitmapDescription& description) {
    BITMAP object{};
    if (!bitmap || GetObjectA(bitmap->handle, sizeof object, &object) <= 0)
        return E_FAIL;
    description = {object.bmWidth,  object.bmHeight, object.bmWidthBytes, object.bmPlanes, object.bmBitsPixel,
                   static_cast<uint8_t*>(object.bmBits)};
    return S_OK;
}

void DeleteBitmap(Bitmap* bitmap) {
    if (!bitmap)
        return;
    DeleteObject(bitmap->handle);
    delete bitmap;
}

// StretchDIBits counts the source's lines of a top-down bitmap from its
// bottom, but from its top when the source starts at line 0. The source
// lines are handed over as a top-down bitmap of their own, starting at 0.
void StretchBitmap(Window* window, const Rect& destination, const Rect& source, Bitmap* bitmap) {
    const int32_t height = bitmap->info.header.biHeight;
    const int32_t rows = source.bottom - source.top;
    int32_t firstLine = height - source.bottom;  // bottom-up: from the bottom, as the system counts
    const uint8_t* pixels = static_cast<const uint8_t*>(bitmap->pixels);
    if (height < 0) {
        bitmap->lines.header.biHeight = -rows;
        pixels += static_cast<ptrdiff_t>(source.top) * bitmap->bytesPerRow;
        firstLine = 0;
    }
    StretchDIBits(window->dc, destination.left, destination.top, destination.right - destination.left,
                  destination.bottom - destination.top, source.left, firstLine, source.right - source.left, rows,
                  pixels, reinterpret_cast<const BITMAPINFO*>(height < 0 ? &bitmap->lines : &bitmap->info),
                  DIB_PAL_COLORS, SRCCOPY);
}

}  // namespace platform

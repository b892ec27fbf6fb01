// Window, messages, timers, palette and bitmap of the SDL platform: the one
// main window is the SDL window of screen.cpp; the message queue takes posts
// from any thread (the timers post from SDL's timer thread); the pump turns
// SDL's events into messages, holds the emulation while a menu is open and
// paces it to the console's frame rate.
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_pacer.h"
#include "platform/sdl/command_keys.h"
#include "platform/sdl/menu_bar.h"
#include "platform/sdl/palette_conversion.h"
#include "platform/sdl/picture_scaling.h"
#include "platform/sdl/records.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

struct Window {
    WindowProc procedure;
    Menu* menu;
    Palette* palette;
    FramePacer pacer;  // its frames are paced from its first
};

struct Palette {
    PaletteEntry entries[256];
    int count;
    bool realized;
};

struct Bitmap {
    BitmapHeader header;
    int32_t width, height, bytesPerRow;
    std::vector<uint8_t> pixels;
};

namespace {

constexpr int64_t RedrawPeriod = 1'000'000'000 / 60;  // the menu and a still picture are drawn again this often
// An open menu changes only after an event: drawn for this long after the
// last one, then the pump sleeps, waking for events or every IdleWait.
constexpr int64_t SettleTime = 250'000'000;
constexpr int64_t IdleWait = 100'000'000;
constexpr uintptr_t HtClient = 1;

struct WindowRecords {
    std::map<std::string, WindowClass> classes;
    std::unique_ptr<Window> mainWindow;
    std::deque<Message> queue;  // under queueLock
    bool quitPosted = false;    // the emulation is to stop: a menu no longer holds it
    std::map<uint32_t, SDL_TimerID> timers;
    int64_t lastEventAt = 0;
    sdl::ColourTable bitmapColours{};
    sdl::ColourTable colours332{};
    sdl::EscapeHook escapeHook = nullptr;
};
// Made and reset under queueLock, as the timer thread reads it.
std::optional<WindowRecords>& records = *new std::optional<WindowRecords>;  // never destroyed: see records.h

WindowRecords& R() { return sdl::Live(records); }

std::mutex& queueLock = *new std::mutex;
// What the timer thread posts to; only the main window has timers.
std::atomic<Window*> timerWindow;

// On SDL's timer thread: only the queue is touched. param is the timer's id.
// At most one WM_TIMER of a timer waits in the queue, so a pump held up (a
// dialog, a debugger) finds one, not a burst.
Uint32 PostTimer(Uint32 interval, void* param) {
    Window* window = timerWindow.load();
    if (!window)
        return interval;
    const auto id = reinterpret_cast<uintptr_t>(param);
    std::lock_guard<std::mutex> hold(queueLock);
    if (!records)
        return interval;
    for (const Message& m : records->queue)
        if (m.message == WM_TIMER && m.first == id)
            return interval;
    records->queue.push_back({window, WM_TIMER, id, 0});
    return interval;
}

bool TakeQueued(Message& message) {
    std::lock_guard<std::mutex> hold(queueLock);
    if (R().queue.empty())
        return false;
    message = R().queue.front();
    R().queue.pop_front();
    return true;
}

void SendClientSize(Window* window) {
    int32_t width = 0, height = 0;
    GetClientSize(window, width, height);
    SendMessage(window, WM_SIZE, 0, static_cast<intptr_t>(width | height << 16));
}


void Translate(const SDL_Event& event) {
    R().lastEventAt = sdl::MonotonicNanoseconds();
    ImGui_ImplSDL2_ProcessEvent(&event);
    Window* window = R().mainWindow.get();
    switch (event.type) {
    case SDL_QUIT:
        if (window)
            PostMessage(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (!window)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: SendClientSize(window); break;  // the size now, not the event's
        case SDL_WINDOWEVENT_LEAVE: sdl::PointerLeft(); break;
        case SDL_WINDOWEVENT_EXPOSED:
            SendMessage(window, WM_PAINT, 0, 0);
            sdl::PresentScreen();
            break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        sdl::PointerAt(event.motion.x, event.motion.y);
        if (window)
            SendMessage(window, WM_SETCURSOR, reinterpret_cast<uintptr_t>(window), HtClient);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: sdl::PointerAt(event.button.x, event.button.y); break;
    case SDL_KEYDOWN:
        // A key held down repeats nothing; a text field being typed into, or a
        // window over the picture waiting for a key to assign, keeps its keys.
        // Escape closes what is open before it ends the run.
        if (window && !event.key.repeat && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE &&
            (sdl::MenuLoopOpen() || (R().escapeHook && R().escapeHook()))) {
            if (sdl::MenuLoopOpen())
                sdl::CloseMenus();
            sdl::KeyPressed(event.key.keysym.scancode, true);
            break;
        }
        if (window && !event.key.repeat && !ImGui::GetIO().WantTextInput && !sdl::ImGuiWindowsOpen()) {
            const uint32_t command = sdl::KeyPressCommand(event.key.keysym.scancode, event.key.keysym.mod);
            // Alt+Enter is the full screen's, not the pad's Run.
            sdl::KeyPressed(event.key.keysym.scancode, command != 0);
            if (command)
                PostMessage(window, WM_COMMAND, command, 0);
        }
        break;
    case SDL_KEYUP: sdl::KeyReleased(event.key.keysym.scancode); break;
    case SDL_DROPFILE:
        sdl::DropFile(event.drop.file);
        SDL_free(event.drop.file);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED: sdl::JoystickEvent(event); break;
    default: break;
    }
}

void PollEvents() {
    if (!sdl::ScreenWindow())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Translate(event);
}

// Waits up to the given time for an event and translates it.
void WaitForEvent(int64_t nanoseconds) {
    const int milliseconds = static_cast<int>((nanoseconds + 999'999) / 1'000'000);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds > 0 ? milliseconds : 1))
        Translate(event);
}

bool MenuSettled() { return sdl::MenuLoopOpen() && sdl::MonotonicNanoseconds() - R().lastEventAt > SettleTime; }

// A picture nobody presents (no frames shown, a menu open) is presented again
// now and then, so the menu bar answers the mouse.
void RedrawWhenStill() {
    if (sdl::ScreenWindow() && sdl::MonotonicNanoseconds() - sdl::ScreenPresentedAt() >= RedrawPeriod &&
        !MenuSettled())
        sdl::PresentScreen();
}

}  // namespace

// ---- classes and windows ----

void RegisterWindowClass(const WindowClass& windowClass) { R().classes[windowClass.name] = windowClass; }

void UnregisterWindowClass(const char* name) { R().classes.erase(name); }

Window* CreateMainWindow(const WindowAttributes& attributes) {
    const auto found = R().classes.find(attributes.className);
    if (found == R().classes.end() || R().mainWindow || !sdl::StartVideo() ||
        !sdl::OpenScreen(attributes.title, attributes.x, attributes.y, attributes.width, attributes.height)) {
        DestroyMenuTree(attributes.menu);
        return nullptr;
    }
    R().mainWindow = std::make_unique<Window>(Window{found->second.procedure, attributes.menu, nullptr, FramePacer()});
    Window* w = R().mainWindow.get();
    timerWindow = w;
    R().quitPosted = false;
    sdl::SetScreenMenu(w, w->menu);
    if (w->procedure(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

void DestroyWindow(Window* window) {
    if (!window || window != R().mainWindow.get())
        return;
    sdl::EndMenuLoop(window);
    window->procedure(window, WM_DESTROY, 0, 0);
    for (const auto& [id, timer] : R().timers)
        SDL_RemoveTimer(timer);
    R().timers.clear();
    timerWindow = nullptr;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        for (auto it = R().queue.begin(); it != R().queue.end();)
            it = it->window == window ? R().queue.erase(it) : it + 1;
    }
    sdl::CloseScreen();
    DestroyMenuTree(window->menu);
    R().mainWindow.reset();
}

void ShowWindow(Window*, int) {
    if (SDL_Window* w = sdl::ScreenWindow())
        SDL_ShowWindow(w);
}

void UpdateWindow(Window*) { sdl::PresentScreen(); }

bool SetClientSize(Window* window, int32_t width, int32_t height) {
    SDL_Window* w = sdl::ScreenWindow();
    if (!w || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF)
        return false;
    SDL_SetWindowSize(w, width, height + sdl::MenuBarHeight());
    SendClientSize(window);
    return true;
}

void GetClientSize(Window*, int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (SDL_Window* window = sdl::ScreenWindow())
        SDL_GetWindowSize(window, &w, &h);
    width = w;
    height = h > sdl::MenuBarHeight() ? h - sdl::MenuBarHeight() : 0;
}

void SetWindowIcon(Window*, int resourceId) {
    SDL_Window* window = sdl::ScreenWindow();
    const ResourceData data = FindResource(resourceId);
    if (!window || !data.bytes)
        return;
    if (SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(data.bytes, static_cast<int>(data.size)), 1)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

Menu* WindowMenu(Window* window) { return window->menu; }

// ---- messages ----

bool PeekMessage(Message& message) {
    for (;;) {
        if (TakeQueued(message))
            return true;
        PollEvents();
        RedrawWhenStill();  // a menu may open (or choose) in here
        if (TakeQueued(message))
            return true;
        // The emulation waits until the menu (or a window over the picture) closes.
        if ((sdl::MenuLoopOpen() || sdl::ImGuiWindowsOpen()) && !R().quitPosted) {
            WaitForEvent(MenuSettled() ? IdleWait
                                       : sdl::ScreenPresentedAt() + RedrawPeriod - sdl::MonotonicNanoseconds());
            continue;
        }
        if (!R().mainWindow || !sdl::ScreenWindow())
            return false;
        const int64_t wait = R().mainWindow->pacer.Wait(sdl::MonotonicNanoseconds(), KeyHeld(VK_TAB));
        if (wait <= 0)
            return false;
        WaitForEvent(wait);
    }
}

void DispatchMessage(const Message& message) {
    if (message.window && message.window == R().mainWindow.get())
        message.window->procedure(message.window, message.message, message.first, message.second);
}

void PostMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    std::lock_guard<std::mutex> hold(queueLock);
    R().queue.push_back({window, message, first, second});
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    if (!window || window != R().mainWindow.get())
        return 0;
    return window->procedure(window, message, first, second);
}

void PostQuitMessage(int code) {
    R().quitPosted = true;
    PostMessage(nullptr, WM_QUIT, static_cast<uintptr_t>(code), 0);
}

intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t, intptr_t) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETCURSOR:
        SDL_ShowCursor(SDL_ENABLE);  // the arrow
        return 1;
    default:
        return 0;
    }
}

void SetTimer(Window* window, uint32_t id, uint32_t milliseconds) {
    KillTimer(window, id);
    const SDL_TimerID timer = SDL_AddTimer(milliseconds, PostTimer, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    if (timer != 0)
        R().timers[id] = timer;
}

void KillTimer(Window*, uint32_t id) {
    const auto found = R().timers.find(id);
    if (found == R().timers.end())
        return;
    SDL_RemoveTimer(found->second);
    R().timers.erase(found);
}

void HideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
    sdl::ShowMenuOverPicture(false);
}

void RedrawMenuBar(Window*) { sdl::ShowMenuOverPicture(true); }

// The renderer clears the whole window before each picture.
void FillClientBlack(Window*) {}

void InvalidateClient(Window* window) { PostMessage(window, WM_PAINT, 0, 0); }

// ---- palette ----

Palette* CreatePalette(const PaletteEntry* entries, int count) {
    if (count <= 0 || count > 256)
        return nullptr;
    auto* palette = new Palette{};
    std::memcpy(palette->entries, entries, sizeof(PaletteEntry) * static_cast<size_t>(count));
    palette->count = count;
    return palette;
}

void DeletePalette(Palette* palette) {
    if (R().mainWindow && R().mainWindow->palette == palette)
        R().mainWindow->palette = nullptr;
    delete palette;
}

void SelectPalette(Window* window, Palette* palette) { window->palette = palette; }

int RealizePalette(Window* window) {
    if (!window->palette || window->palette->realized)
        return 0;
    window->palette->realized = true;
    return window->palette->count;
}

// ---- bitmap ----

HResult CreateBitmap(Window* window, const BitmapHeader& header, Bitmap** bitmap, uint8_t** pixels) {
    // Top-down pictures only (height negative): the program makes no others.
    if (!window || header.width <= 0 || header.width > 0x7FFF || header.height >= 0 || header.height < -0x7FFF ||
        header.bitsPerPixel != 8 || header.planes != 1)
        return E_INVALIDARG;
    auto* b = new Bitmap{};
    b->header = header;
    b->width = header.width;
    b->height = -header.height;
    b->bytesPerRow = (b->width + 3) & ~3;
    b->pixels.assign(static_cast<size_t>(b->bytesPerRow) * static_cast<size_t>(b->height), 0);
    *bitmap = b;
    *pixels = b->pixels.data();
    return S_OK;
}

HResult DescribeBitmap(Bitmap* bitmap, BitmapDescription& description) {
    if (!bitmap)
        return E_INVALIDARG;
    description = {bitmap->width, bitmap->height, bitmap->bytesPerRow, 1, 8, bitmap->pixels.data()};
    return S_OK;
}

void DeleteBitmap(Bitmap* bitmap) { delete bitmap; }

void StretchBitmap(Window* window, const Rect& destination, const Rect& source, Bitmap* bitmap) {
    if (!window || !bitmap)
        return;
    // The bitmap's colour table holds indices into the window's palette.
    const Palette* palette = window->palette;
    if (palette) {
        const uint32_t used = bitmap->header.coloursUsed ? std::min<uint32_t>(bitmap->header.coloursUsed, 256) : 256;
        PaletteEntry entries[256]{};
        for (uint32_t i = 0; i < used; ++i) {
            const uint16_t index = bitmap->header.colourIndex[i];
            if (index < palette->count)
                entries[i] = palette->entries[index];
        }
        sdl::FillColourTable(R().bitmapColours, entries, static_cast<int>(used));
    } else if (R().colours332[0] == 0) {
        sdl::FillColourTable332(R().colours332);
    }
    const int32_t offset = sdl::FullScreenPicture() ? 0 : sdl::MenuBarHeight();
    // The whole picture in a window fills the client area as the scaling
    // setting says, at the television's 4:3 shape whatever its width (each
    // dot clock has its own pixel aspect); a cropped one (a client area
    // smaller than the picture at its size) keeps the front end's crop and pan.
    Rect shown = destination;
    int32_t clientWidth = 0, clientHeight = 0;
    GetClientSize(window, clientWidth, clientHeight);
    if (!sdl::FullScreenPicture() && source == Rect{0, 0, bitmap->width, bitmap->height})
        sdl::ScalePicture(sdl::PictureScalingMode(), clientWidth, clientHeight, bitmap->height * 4 / 3,
                          bitmap->height, shown);
    const SDL_Rect to{shown.left, shown.top + offset, shown.right - shown.left, shown.bottom - shown.top};
    sdl::ShowPicture(bitmap->pixels.data(), bitmap->bytesPerRow, bitmap->width, bitmap->height, source,
                     palette ? R().bitmapColours : R().colours332, to);
}

namespace sdl {

void SetEscapeHook(EscapeHook hook) { R().escapeHook = hook; }

void StartWindows() {
    std::lock_guard<std::mutex> hold(queueLock);
    records.emplace();
}

void EndWindows() {
    if (records && records->mainWindow)
        DestroyWindow(records->mainWindow.get());
    std::lock_guard<std::mutex> hold(queueLock);
    records.reset();
}

}  // namespace sdl

}  // namespace platform

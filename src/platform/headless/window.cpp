// Window, messages, timers, palette and bitmap of the headless platform: one
// main window in memory, a message queue, timers on the virtual clock.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/headless/headless.h"
#include "platform/headless/records.h"
#include "platform/headless/wave_control.h"

namespace platform {

// Owns its menu, which is freed with it. The palette is only borrowed, and DeletePalette clears
// the pointer.
struct Window {
    WindowProc procedure;
    Menu* menu;
    headless::WindowState state;
    Palette* palette;
};

// The first RealizePalette sets realized and it stays set, so only that call returns the number of
// entries; later ones return 0.
struct Palette {
    PaletteEntry entries[256];
    int count;
    bool realized;
};

// height is the positive size even when the header's is negative. pixels keeps its size after
// CreateBitmap, so the pointer given to the caller holds until DeleteBitmap.
struct Bitmap {
    BitmapHeader header;
    int32_t width, height, bytesPerRow;
    std::vector<uint8_t> pixels;
};

namespace {

const headless::WindowState noWindow{};

struct Timer {
    uint32_t period;
    uint32_t due;
};

// What the tests left open goes with them; the window procedure is not
// called, as its owner has already gone.
struct WindowRecords {
    std::vector<std::string> journal;

    std::map<std::string, WindowClass> classes;
    std::unique_ptr<Window> mainWindow;

    std::deque<Message> queue;

    std::map<uint32_t, Timer> timers;

    std::array<uint32_t, MessageCount> defaultCounts{};

    HResult nextBitmapFailure = S_OK;
    // The live bitmaps, owned here. DescribeBitmap and DeleteBitmap look a pointer up in this set
    // before reading through it.
    std::set<Bitmap*> bitmaps;
    // The picture last stretched (or created, before any stretch): the live
    // bitmap, or a copy once it is gone.
    Bitmap* stretchedBitmap = nullptr;
    headless::WindowPicture lastPicture;

    WindowRecords() = default;
    ~WindowRecords() {
        if (mainWindow)
            DestroyMenuTree(mainWindow->menu);
        for (Bitmap* b : bitmaps)
            delete b;
    }
    // A copy would free the same menu and bitmaps a second time.
    WindowRecords(const WindowRecords&) = delete;
    WindowRecords& operator=(const WindowRecords&) = delete;
};
std::optional<WindowRecords>& records = *new std::optional<WindowRecords>;  // never destroyed: see records.h

WindowRecords& R() { return headless::Live(records); }

void RefreshTimerList() {
    if (!R().mainWindow)
        return;
    R().mainWindow->state.timers.clear();
    for (const auto& [id, timer] : R().timers)
        R().mainWindow->state.timers.push_back(id);
}

// The earliest timer that is due; its next expiry moves past now, so a late
// pump sees one WM_TIMER, not a burst.
bool TakeDueTimer(Message& message) {
    const uint32_t now = Milliseconds();
    for (auto& [id, timer] : R().timers) {
        // The signed difference stays right when the clock wraps: now 5 and due 0xFFFFFFFB differ
        // by 10, so the timer is due. The map is walked by id, so of several due timers the lowest
        // id goes first.
        if (static_cast<int32_t>(now - timer.due) >= 0) {
            // With period 100, due 100 and now 350, due moves on to 400 and one message stands for
            // the three expiries.
            while (static_cast<int32_t>(now - timer.due) >= 0)
                timer.due += timer.period;
            message = {R().mainWindow.get(), WM_TIMER, id, 0};
            return true;
        }
    }
    return false;
}

void CopyPicture(const Bitmap& bitmap) {
    R().lastPicture.width = bitmap.width;
    R().lastPicture.height = bitmap.height;
    R().lastPicture.bytesPerRow = bitmap.bytesPerRow;
    R().lastPicture.pixels = bitmap.pixels;
}

}  // namespace

// ---- services ----

HResult StartServices() {
    headless::Journalize("StartServices");
    return S_OK;
}
void StopServices() { headless::Journalize("StopServices"); }

// ---- classes and windows ----

void RegisterWindowClass(const WindowClass& windowClass) {
    headless::Journalize(std::string("RegisterWindowClass ") + windowClass.name);
    // Registering a name again replaces its class. An existing window is not affected, as
    // CreateMainWindow copied the procedure into it.
    R().classes[windowClass.name] = windowClass;
}

void UnregisterWindowClass(const char* name) {
    headless::Journalize(std::string("UnregisterWindowClass ") + name);
    R().classes.erase(name);
}

Window* CreateMainWindow(const WindowAttributes& attributes) {
    headless::Journalize(std::string("CreateMainWindow ") + attributes.title);
    const auto found = R().classes.find(attributes.className);
    if (found == R().classes.end() || R().mainWindow) {
        // The menu passes to this function even on failure, so the caller must not free it
        // afterwards.
        DestroyMenuTree(attributes.menu);
        return nullptr;
    }
    // Stored before WM_CREATE is sent, so that calls made by the procedure, such as SetTimer or
    // SendMessage, already find the main window.
    R().mainWindow = std::make_unique<Window>();
    Window* w = R().mainWindow.get();
    w->procedure = found->second.procedure;
    w->menu = attributes.menu;
    w->state.className = attributes.className;
    w->state.title = attributes.title;
    // A frame of 8 pixels, a caption of 23 and a menu bar of 19 around the client area.
    w->state.clientWidth = attributes.width - 16;
    // The sizes taken off add up to 58, so a window 538 high has a client area 480 high.
    w->state.clientHeight = attributes.height - 16 - 23 - 19;
    w->state.showCommand = -1;
    w->state.cursorVisible = true;
    // A procedure that answers WM_CREATE with -1 refuses the window: it still gets WM_DESTROY,
    // then the menu, the window and the timers go and the caller gets null.
    if (w->procedure(w, WM_CREATE, 0, 0) == -1) {
        w->procedure(w, WM_DESTROY, 0, 0);
        DestroyMenuTree(w->menu);
        R().mainWindow.reset();
        R().timers.clear();
        return nullptr;
    }
    return w;
}

void DestroyWindow(Window* window) {
    if (!window || window != R().mainWindow.get())
        return;
    headless::Journalize("DestroyWindow");
    // Sent first, while the window, its menu and its state still exist for the handler to use.
    window->procedure(window, WM_DESTROY, 0, 0);
    DestroyMenuTree(window->menu);
    R().timers.clear();
    // Messages for this window would be left pointing to freed memory. A WM_QUIT posted during
    // WM_DESTROY has a null window and so stays in the queue.
    for (auto it = R().queue.begin(); it != R().queue.end();)
        it = it->window == window ? R().queue.erase(it) : it + 1;
    R().mainWindow.reset();
}

void ShowWindow(Window* window, int showCommand) {
    headless::Journalize("ShowWindow");
    window->state.showCommand = showCommand;
}

void UpdateWindow(Window* window) { window->state.updated = true; }

bool SetClientSize(Window* window, int32_t width, int32_t height) {
    if (width < 0 || height < 0)
        return false;
    window->state.clientWidth = width;
    window->state.clientHeight = height;
    // The new size is stored first, so a handler calling GetClientSize sees it. The width goes in
    // the low 16 bits and the height above: 640 by 480 gives 0x01E00280.
    window->procedure(window, WM_SIZE, 0, static_cast<intptr_t>(width | height << 16));
    return true;
}

void GetClientSize(Window* window, int32_t& width, int32_t& height) {
    width = window->state.clientWidth;
    height = window->state.clientHeight;
}

void SetWindowIcon(Window* window, int resourceId) { window->state.iconResource = resourceId; }

Menu* WindowMenu(Window* window) { return window->menu; }

// ---- messages ----

bool PeekMessage(Message& message) {
    // Timers are looked at only when the queue is empty, so posted messages go ahead of WM_TIMER.
    // With neither, the result is false and message is unchanged.
    if (!R().queue.empty()) {
        message = R().queue.front();
        R().queue.pop_front();
        return true;
    }
    return TakeDueTimer(message);
}

void DispatchMessage(const Message& message) {
    // Drops WM_QUIT, whose window is null, and messages for a window that is not the current one,
    // without reading through the pointer.
    if (message.window && message.window == R().mainWindow.get())
        message.window->procedure(message.window, message.message, message.first, message.second);
}

void PostMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    R().queue.push_back({window, message, first, second});
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    if (!window || window != R().mainWindow.get())
        return 0;
    return window->procedure(window, message, first, second);
}

void PostQuitMessage(int code) { R().queue.push_back({nullptr, WM_QUIT, static_cast<uintptr_t>(code), 0}); }

intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t, intptr_t) {
    if (message < MessageCount)
        ++R().defaultCounts[message];
    switch (message) {
    case WM_CLOSE:
        // This frees the main window, so a procedure that passes WM_CLOSE on must not use window
        // afterwards.
        DestroyWindow(window);
        return 0;
    case WM_SETCURSOR:
        window->state.cursorVisible = true;  // the class cursor, the arrow
        return 1;
    default:
        return 0;
    }
}

void SetTimer(Window*, uint32_t id, uint32_t milliseconds) {
    // An id already in use is restarted: the new period replaces the old one and the first expiry
    // is one period from now.
    R().timers[id] = {milliseconds, Milliseconds() + milliseconds};
    RefreshTimerList();
}

void KillTimer(Window*, uint32_t id) {
    R().timers.erase(id);
    RefreshTimerList();
}

void HideCursor() {
    if (R().mainWindow)
        R().mainWindow->state.cursorVisible = false;
}

void RedrawMenuBar(Window* window) { ++window->state.menuBarRedraws; }
void FillClientBlack(Window* window) { ++window->state.backgroundFills; }
void InvalidateClient(Window* window) { ++window->state.invalidations; }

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

void SelectPalette(Window* window, Palette* palette) {
    window->palette = palette;
    // The colours are copied on selection, so they outlive the palette. Entries past its count
    // keep what an earlier palette put there.
    if (palette)
        std::memcpy(R().lastPicture.palette, palette->entries, sizeof(PaletteEntry) * static_cast<size_t>(palette->count));
}

int RealizePalette(Window* window) {
    if (!window->palette || window->palette->realized)
        return 0;
    window->palette->realized = true;
    return window->palette->count;
}

// ---- bitmap ----

HResult CreateBitmap(Window* window, const BitmapHeader& header, Bitmap** bitmap, uint8_t** pixels) {
    // A failure set by FailNextBitmap is used once and comes before the argument checks. Only
    // negative values count, so setting S_OK clears it.
    if (R().nextBitmapFailure < 0) {
        const HResult result = R().nextBitmapFailure;
        R().nextBitmapFailure = S_OK;
        return result;
    }
    if (!window || header.width <= 0 || header.height == 0 || header.bitsPerPixel != 8 || header.planes != 1)
        return E_INVALIDARG;
    auto* b = new Bitmap{};
    b->header = header;
    b->width = header.width;
    b->height = header.height < 0 ? -header.height : header.height;
    // Rows are padded to a multiple of 4 bytes: a width of 637 gives 640, and 640 stays 640.
    b->bytesPerRow = (b->width + 3) & ~3;
    b->pixels.assign(static_cast<size_t>(b->bytesPerRow) * static_cast<size_t>(b->height), 0);
    R().bitmaps.insert(b);
    if (!R().stretchedBitmap && R().lastPicture.stretches == 0)
        R().stretchedBitmap = b;  // the window's picture before its first stretch
    *bitmap = b;
    *pixels = b->pixels.data();
    return S_OK;
}

HResult DescribeBitmap(Bitmap* bitmap, BitmapDescription& description) {
    if (!R().bitmaps.count(bitmap))
        return E_INVALIDARG;
    description = {bitmap->width, bitmap->height, bitmap->bytesPerRow, 1, 8, bitmap->pixels.data()};
    return S_OK;
}

void DeleteBitmap(Bitmap* bitmap) {
    // Null, unknown and already deleted bitmaps are not in the set and are ignored.
    if (!R().bitmaps.erase(bitmap))
        return;
    // The pixels are copied before the bitmap goes, so LastWindowPicture can still return them.
    if (R().stretchedBitmap == bitmap) {
        CopyPicture(*bitmap);
        R().stretchedBitmap = nullptr;
    }
    delete bitmap;
}

void StretchBitmap(Window*, const Rect& destination, const Rect& source, Bitmap* bitmap) {
    // Keeps the pointer, not the pixels. LastWindowPicture copies them when asked, so it also
    // shows drawing done after the stretch.
    R().stretchedBitmap = bitmap;
    R().lastPicture.destination = destination;
    R().lastPicture.source = source;
    ++R().lastPicture.stretches;
}

namespace headless {

const std::vector<std::string>& Journal() { return R().journal; }
void ClearJournal() { R().journal.clear(); }
void Journalize(std::string entry) { R().journal.push_back(std::move(entry)); }

Window* MainWindow() { return R().mainWindow.get(); }
const WindowState& MainWindowState() { return R().mainWindow ? R().mainWindow->state : noWindow; }
bool ClassRegistered(const char* name) { return R().classes.count(name) != 0; }

void CloseWindow() {
    // Queued rather than sent, so messages already waiting, such as the last frame's commands, are
    // handled first.
    if (R().mainWindow)
        PostMessage(R().mainWindow.get(), WM_CLOSE, 0, 0);
}

void ResizeClient(int32_t width, int32_t height) {
    if (R().mainWindow)
        SetClientSize(R().mainWindow.get(), width, height);
}

void MoveMouse() {
    if (R().mainWindow)
        SendMessage(R().mainWindow.get(), WM_SETCURSOR, reinterpret_cast<uintptr_t>(R().mainWindow.get()), 1);
}

intptr_t OpenPopup(Menu* popup) {
    if (!R().mainWindow)
        return 0;
    SendMessage(R().mainWindow.get(), WM_ENTERMENULOOP, 0, 0);
    return SendMessage(R().mainWindow.get(), WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(popup), 0);
}

void ClosePopup() {
    if (R().mainWindow)
        SendMessage(R().mainWindow.get(), WM_EXITMENULOOP, 0, 0);
}

void PostCommand(uint32_t command) {
    if (R().mainWindow)
        PostMessage(R().mainWindow.get(), WM_COMMAND, command, 0);
}

void FailNextBitmap(HResult result) { R().nextBitmapFailure = result; }

uint32_t DefaultProcessed(uint32_t message) { return message < MessageCount ? R().defaultCounts[message] : 0; }

WindowPicture LastWindowPicture() {
    WindowPicture picture = R().lastPicture;
    if (R().stretchedBitmap) {
        picture.width = R().stretchedBitmap->width;
        picture.height = R().stretchedBitmap->height;
        picture.bytesPerRow = R().stretchedBitmap->bytesPerRow;
        picture.pixels = R().stretchedBitmap->pixels;
    }
    return picture;
}

// Builds new records, so the journal, the counts and the timers start empty with each Platform.
void StartWindows() { records.emplace(); }
void EndWindows() { records.reset(); }

void NoPlatform() {
    std::fprintf(stderr, "the headless platform was used with no Platform alive\n");
    std::abort();
}

namespace {
// The records are shared by the whole process, so a second Platform would replace those of the
// first; the constructor aborts instead.
bool platformAlive;
}  // namespace

Platform::Platform() {
    if (platformAlive) {
        std::fprintf(stderr, "a second headless Platform while one is alive\n");
        std::abort();
    }
    platformAlive = true;
    StartInput();
    StartDialogs();
    StartWindows();
    StartDisplay();
    StartWaveOut();
}

Platform::~Platform() {
    // The parts end in the reverse order of their start. The flag is cleared last, after which
    // another Platform may be made.
    EndWaveOut();
    EndDisplay();
    EndWindows();
    EndDialogs();
    EndInput();
    platformAlive = false;
}

}  // namespace headless
}  // namespace platform

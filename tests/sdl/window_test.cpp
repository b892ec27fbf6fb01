// The SDL window on SDL's dummy video driver: its creation messages and client
// size below the menu bar, timers through the queue, and the menu loop driven
// by the mouse as a user would (the coordinates are where Dear ImGui puts the
// "&View" pop-up and its "&Double Size" item in a 320-wide window).
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/allocation_count.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_platform.h"
#include "support/test_support.h"

namespace {

using namespace platform;

constexpr uint32_t DoubleSize = 40012;
const MenuEntry menuTable[] = {
    {0, MenuEntryKind::Popup, 0, "&File"},         {1, MenuEntryKind::Item, 40001, "E&xit"},
    {0, MenuEntryKind::Popup, 0, "&View"},         {1, MenuEntryKind::Item, 40007, "Show &All Frames"},
    {1, MenuEntryKind::Item, 40009, "Show Every Other Frame"}, {1, MenuEntryKind::Item, 40008, "Show No Frames"},
    {1, MenuEntryKind::Separator, 0, nullptr},     {1, MenuEntryKind::Item, 40010, "&V-Blank Sync"},
    {1, MenuEntryKind::Separator, 0, nullptr},     {1, MenuEntryKind::Item, 40011, "&Normal Size"},
    {1, MenuEntryKind::Item, DoubleSize, "&Double Size"},
};

struct Seen {
    uint32_t message;
    uintptr_t first;
    intptr_t second;
};
std::vector<Seen> seen;
std::vector<std::string> order;  // what the menu loop sent and the pump returned, in turn
bool failCreate;
enum class OnOpen { Nothing, ClickItem, Quit } onOpen;

// The events a click sends, as the window receives them.
void Click(int x, int y) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(sdl::ScreenWindow());
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    event = {};
    event.button.windowID = SDL_GetWindowID(sdl::ScreenWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

intptr_t Procedure(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    if (message != WM_SETCURSOR && message != WM_PAINT)
        seen.push_back({message, first, second});
    if (message == WM_CREATE) {
        if (failCreate)
            return -1;
        SetClientSize(window, 320, 240);
    }
    if (message == WM_ENTERMENULOOP)
        order.push_back("enter");
    if (message == WM_EXITMENULOOP)
        order.push_back("exit");
    if (message == WM_INITMENUPOPUP) {
        if (onOpen == OnOpen::ClickItem)
            Click(90, 127);
        if (onOpen == OnOpen::Quit)
            PostQuitMessage(0);
        onOpen = OnOpen::Nothing;
    }
    return DefaultWindowProc(window, message, first, second);
}

class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        order.clear();
        failCreate = false;
        onOpen = OnOpen::Nothing;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        RegisterWindowClass({"Test Window", Procedure, true, true});
    }
    void TearDown() override {
        UnregisterWindowClass("Test Window");
        StopServices();
    }
    const orbek_test::KeptEnvironment kept{"SDL_VIDEODRIVER"};
    sdl::Platform platform;
    Window* Create() {
        return CreateMainWindow({"Test Window", "Orbek/Win32", 0, 0, 256, 256, CreateMenuTree(menuTable, std::size(menuTable))});
    }
};

TEST_F(SdlWindow, ATimerNotPumpedWaitsInTheQueueOnceNotAsABurst) {
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    SetTimer(window, 3, 1);
    SDL_Delay(50);  // some fifty periods without a pump
    KillTimer(window, 3);
    int timers = 0;
    Message message{};
    while (PeekMessage(message))
        timers += message.message == WM_TIMER ? 1 : 0;
    EXPECT_EQ(timers, 1);
    DestroyWindow(window);
}

TEST_F(SdlWindow, CreationSendsCreateThenTheClientSizeBelowTheMenuBar) {
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_CREATE);
    EXPECT_EQ(seen[1].message, WM_SIZE);
    EXPECT_EQ(seen[1].second, 320 | 240 << 16);
    int32_t width = 0, height = 0;
    GetClientSize(window, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    int outerWidth = 0, outerHeight = 0;
    SDL_GetWindowSize(sdl::ScreenWindow(), &outerWidth, &outerHeight);
    EXPECT_EQ(outerWidth, 320);
    EXPECT_EQ(outerHeight, 240 + sdl::MenuBarHeight());
    EXPECT_GT(sdl::MenuBarHeight(), 10);  // a line of text
    DestroyWindow(window);
    EXPECT_EQ(seen.back().message, WM_DESTROY);
    EXPECT_EQ(sdl::ScreenWindow(), nullptr);
}

TEST_F(SdlWindow, ACreateAnsweredWithMinusOneGivesNoWindow) {
    failCreate = true;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(sdl::ScreenWindow(), nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_DESTROY);
    EXPECT_EQ(CreateMainWindow({"No Such Class", "x", 0, 0, 256, 256, nullptr}), nullptr);
}

TEST_F(SdlWindow, TimersArriveThroughTheQueueUntilKilled) {
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    SetTimer(window, 7, 5);
    int timers = 0;
    Message message{};
    // Each empty pump lasts a frame; a slow pump may find two ticks queued.
    for (int pump = 0; pump < 600 && timers < 3; ++pump)
        while (timers < 3 && PeekMessage(message))
            if (message.message == WM_TIMER) {
                EXPECT_EQ(message.window, window);
                EXPECT_EQ(message.first, 7u);
                ++timers;
            }
    EXPECT_EQ(timers, 3);
    KillTimer(window, 7);
    while (PeekMessage(message))  // what was posted before the kill
        ;
    for (int pump = 0; pump < 6; ++pump)
        while (PeekMessage(message))
            EXPECT_NE(message.message, WM_TIMER);
    DestroyWindow(window);
}

// A window closed a moment after its last frame leaves the next one nothing
// of its pace: the new window's empty pumps last a frame each from its first.
TEST_F(SdlWindow, ANewWindowIsPacedFromItsOwnFirstFrame) {
    Message message{};
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    for (int frame = 0; frame < 3; ++frame)
        while (PeekMessage(message))
            ;
    DestroyWindow(window);
    SDL_Delay(40);  // between one and three frames behind
    window = Create();
    ASSERT_NE(window, nullptr);
    const Uint64 start = SDL_GetTicks64();
    for (int frame = 0; frame < 3; ++frame)  // the first starts the pace, the others last a frame each
        while (PeekMessage(message))
            ;
    EXPECT_GE(SDL_GetTicks64() - start, 30u);
    DestroyWindow(window);
}

// What a Platform holds goes with it: an open window (told WM_DESTROY), its
// class, a quit left in the queue, SDL's video, the settings; the next one
// starts from the defaults.
TEST(SdlPlatform, WhatOneLeavesGoesWithIt) {
    const orbek_test::KeptEnvironment kept{"SDL_VIDEODRIVER"};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    seen.clear();
    failCreate = false;
    {
        sdl::Platform platform;
        RegisterWindowClass({"Test Window", Procedure, true, true});
        ASSERT_NE(CreateMainWindow({"Test Window", "x", 0, 0, 256, 256, CreateMenuTree(menuTable, std::size(menuTable))}),
                  nullptr);
        PostQuitMessage(0);
        sdl::PadMapping mapping = sdl::DefaultPadMapping();
        mapping.keys[sdl::PadKeyI] = {SDL_SCANCODE_Z, SDL_SCANCODE_UNKNOWN};
        sdl::SetPadMapping(mapping);
        sdl::SetTurboRate(30);
        sdl::SetChooserFolder("/media/games");
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_DESTROY);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    sdl::Platform next;
    Message message{};
    EXPECT_FALSE(PeekMessage(message)) << "message " << message.message;
    EXPECT_EQ(CreateMainWindow({"Test Window", "x", 0, 0, 256, 256, nullptr}), nullptr);
    EXPECT_EQ(sdl::CurrentPadMapping().keys[sdl::PadKeyI], sdl::DefaultPadMapping().keys[sdl::PadKeyI]);
    EXPECT_EQ(sdl::TurboRate(), sdl::TurboRateDefault);
    EXPECT_EQ(sdl::ChooserFolder(), "");
}

TEST(SdlPlatform, ACallWithNoneAliveStopsTheProgramAndSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(sdl::TurboRate(), "no Platform alive");
}

// The picture a window shows: what SDL's renderer put in the window.
uint32_t WindowPixel(int x, int y) {
    SDL_Renderer* renderer = SDL_GetRenderer(sdl::ScreenWindow());
    const SDL_Rect one{x, y, 1, 1};
    uint32_t pixel = 0;
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
    return pixel & 0xFFFFFF;
}

struct Picture {
    Palette* palette = nullptr;
    Bitmap* bitmap = nullptr;
    uint8_t* pixels = nullptr;
    int32_t bytesPerRow = 0;
};

// A 10x6 bitmap (rows padded to 12 bytes) whose index at (x, y) is x + 10 * y,
// through a palette of distinct colours.
Picture MakePicture(Window* window) {
    Picture p;
    PaletteEntry entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    p.palette = CreatePalette(entries, 256);
    SelectPalette(window, p.palette);
    BitmapHeader header{};
    header.width = 10;
    header.height = -6;
    header.planes = 1;
    header.bitsPerPixel = 8;
    header.coloursUsed = 256;
    for (int i = 0; i < 256; ++i)
        header.colourIndex[i] = static_cast<uint16_t>(i);
    EXPECT_EQ(CreateBitmap(window, header, &p.bitmap, &p.pixels), S_OK);
    BitmapDescription description{};
    EXPECT_EQ(DescribeBitmap(p.bitmap, description), S_OK);
    p.bytesPerRow = description.bytesPerRow;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            p.pixels[y * p.bytesPerRow + x] = static_cast<uint8_t>(x + 10 * y);
    return p;
}

uint32_t Colour(int index) {
    return static_cast<uint32_t>(index) << 16 | static_cast<uint32_t>(255 - index) << 8 | ((index * 3) & 0xFF);
}

TEST_F(SdlWindow, TheBitmapIsStretchedSharpThroughThePaletteBelowTheMenuBar) {
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    Picture p = MakePicture(window);
    EXPECT_EQ(p.bytesPerRow, 12);
    // Columns 2..7 and rows 1..4 of the bitmap, doubled, 30 pixels in.
    StretchBitmap(window, {30, 20, 42, 28}, {2, 1, 8, 5}, p.bitmap);
    const int top = sdl::MenuBarHeight() + 20;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(WindowPixel(30 + x, top + y), Colour(2 + x / 2 + 10 * (1 + y / 2))) << x << "," << y;
    EXPECT_EQ(WindowPixel(29, top), 0u);  // around the picture: black
    EXPECT_EQ(WindowPixel(42, top + 7), 0u);
    EXPECT_EQ(WindowPixel(30, top + 8), 0u);
    DeleteBitmap(p.bitmap);
    DeletePalette(p.palette);
    DestroyWindow(window);
}

TEST_F(SdlWindow, PresentingAndPumpingFramesAllocateNothing) {
    // Counts operator new only: the containers of this platform, not SDL's or
    // Dear ImGui's malloc.
    Window* window = Create();
    ASSERT_NE(window, nullptr);
    Picture p = MakePicture(window);
    Message message{};
    auto frame = [&] {
        StretchBitmap(window, {0, 0, 20, 12}, {0, 0, 10, 6}, p.bitmap);
        while (PeekMessage(message))
            ;
    };
    for (int i = 0; i < 3; ++i)
        frame();
    const long before = Allocations();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(Allocations(), before);
    DeleteBitmap(p.bitmap);
    DeletePalette(p.palette);
    DestroyWindow(window);
}

// Pumps until the predicate holds for a returned message or the timer (set
// so that a pump held by a menu comes back) has fired 100 times.
template <typename Done>
bool PumpUntil(Done done) {
    Message message{};
    for (int timers = 0; timers < 100;) {
        if (!PeekMessage(message)) {
            order.push_back("empty");
        } else if (message.message == WM_TIMER) {
            ++timers;
        } else {
            order.push_back("returned " + std::to_string(message.message) + " " + std::to_string(message.first));
            if (done(message))
                return true;
        }
    }
    return false;
}

class SdlMenu : public SdlWindow {
protected:
    void SetUp() override {
        SdlWindow::SetUp();
        window = Create();
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        SetTimer(window, 9, 50);
        Message message{};
        for (int frame = 0; frame < 3; ++frame)  // the menu bar is drawn before it is clicked
            while (PeekMessage(message))
                ;
        seen.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        SdlWindow::TearDown();
    }
    // order from the menu loop's start on
    std::vector<std::string> FromEnter() const {
        const auto enter = std::find(order.begin(), order.end(), "enter");
        return {enter, order.end()};
    }
    Window* window = nullptr;
};

TEST_F(SdlMenu, AnItemChosenWithTheMouseEndsTheLoopThenPostsItsCommand) {
    onOpen = OnOpen::ClickItem;
    Click(65, 9);  // "View" on the menu bar
    ASSERT_TRUE(PumpUntil([](const Message& m) { return m.message == WM_COMMAND; }))
        << "the menu never chose its item";

    Menu* view = SubMenu(WindowMenu(window), 1);
    std::vector<uintptr_t> popups;
    for (const Seen& s : seen)
        if (s.message == WM_INITMENUPOPUP)
            popups.push_back(s.first);
    EXPECT_EQ(popups, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(view)});
    // While the menu was open the pump returned nothing, not even "no message".
    const std::vector<std::string> expected{"enter", "exit",
                                            "returned " + std::to_string(WM_COMMAND) + " " + std::to_string(DoubleSize)};
    EXPECT_EQ(FromEnter(), expected);
}

TEST_F(SdlMenu, AQuitReleasesThePumpFromAnOpenMenu) {
    onOpen = OnOpen::Quit;
    Click(65, 9);
    ASSERT_TRUE(PumpUntil([](const Message& m) { return m.message == WM_QUIT; }));
    // The menu is still open, yet the pump no longer holds the emulation: it
    // answers "no message" once the fixture's timer ticks are taken.
    Message message{};
    bool more = PeekMessage(message);
    for (int ticks = 0; more && message.message == WM_TIMER && ticks < 10; ++ticks)
        more = PeekMessage(message);
    EXPECT_FALSE(more) << "message " << message.message;
    const std::vector<std::string> expected{"enter", "returned " + std::to_string(WM_QUIT) + " 0"};
    EXPECT_EQ(FromEnter(), expected);
    DestroyWindow(window);
    window = nullptr;
    EXPECT_EQ(order.back(), "exit");
}

}  // namespace

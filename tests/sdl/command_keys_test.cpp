// Key presses and dropped files through the SDL pump (dummy video driver): a
// key of the table arrives as the WM_COMMAND its menu item sends, a dropped
// file reaches the handler.
#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/command_keys.h"
#include "platform/sdl/sdl_platform.h"
#include "player/game_menu.h"
#include "support/test_support.h"

namespace {

using namespace platform;

// Kept at file scope because Procedure and the drop handler are plain functions with no test
// object to write to. Pump clears this list and SetUp clears the one below, so nothing carries
// over from one case to the next.
std::vector<uint32_t> commands;
std::vector<std::string> dropped;

// Records each command and still hands the message on, so the default handling runs as it would
// without the test watching.
intptr_t Procedure(Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    // As in Win32, the id is in the low word. The high word can tell an accelerator from a menu
    // item, so it is masked off before comparing.
    if (message == WM_COMMAND)
        commands.push_back(static_cast<uint32_t>(first & 0xFFFF));
    if (message == WM_CREATE)
        SetClientSize(window, 320, 240);
    return DefaultWindowProc(window, message, first, second);
}

// Queues a press and its release. SDL_PushEvent copies the event, so the same struct can be turned
// into the release, which keeps the repeat flag and the modifiers. The modifiers travel in the
// event alone; SDL's own modifier state is not changed.
void PushKey(SDL_Scancode scancode, uint16_t mod, bool repeat = false) {
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Drains the queue until no message is left and returns only what this call dispatched.
std::vector<uint32_t> Pump() {
    commands.clear();
    Message message{};
    while (PeekMessage(message))
        DispatchMessage(message);
    return commands;
}

class CommandKeys : public testing::Test {
protected:
    void SetUp() override {
        dropped.clear();
        // Set before the window is created, because SDL chooses its video driver when video
        // starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        RegisterWindowClass({"Test Window", Procedure, true, true});
        sdl::SetKeyCommands(player::GameKeys, player::GameKeyCount);
        const MenuEntry bar[] = {{0, MenuEntryKind::Popup, 0, "&File"}, {1, MenuEntryKind::Item, 40001, "E&xit"}};
        window_ = CreateMainWindow({"Test Window", "Orbek/Win32", 0, 0, 256, 256, CreateMenuTree(bar, 2)});
        ASSERT_NE(window_, nullptr);
        // Dispatches what creating the window queued, so that a case starts with an empty queue.
        Pump();
    }
    void TearDown() override {
        DestroyWindow(window_);
        UnregisterWindowClass("Test Window");
        StopServices();
    }
    // Constructed before SetUp changes the variable and, as members go in reverse order, destroyed
    // after the platform.
    const orbek_test::KeptEnvironment kept{"SDL_VIDEODRIVER"};
    sdl::Platform platform;
    Window* window_ = nullptr;
};

}  // namespace

TEST_F(CommandKeys, EachKeyOfTheTableSendsItsItemsCommand) {
    struct Case {
        SDL_Scancode scancode;
        uint16_t mod;
        uint32_t command;  // 0: none
    };
    const Case cases[] = {
        {SDL_SCANCODE_F5, KMOD_NONE, player::ID_GAME_SAVE_STATE},
        {SDL_SCANCODE_F7, KMOD_NUM, player::ID_GAME_LOAD_STATE},  // Num Lock is no modifier of the table's
        {SDL_SCANCODE_F6, KMOD_NONE, player::ID_GAME_NEXT_SLOT},
        {SDL_SCANCODE_F6, KMOD_LSHIFT, player::ID_GAME_PREVIOUS_SLOT},
        {SDL_SCANCODE_F6, KMOD_RSHIFT, player::ID_GAME_PREVIOUS_SLOT},
        {SDL_SCANCODE_F3, KMOD_NONE, player::ID_GAME_PAUSE},
        {SDL_SCANCODE_F11, KMOD_NONE, player::ID_GAME_RESET},
        {SDL_SCANCODE_F12, KMOD_NONE, player::ID_GAME_SCREENSHOT},
        {SDL_SCANCODE_F1, KMOD_NONE, player::ID_GAME_KEY_HELP},
        {SDL_SCANCODE_RETURN, KMOD_LALT, player::ID_GAME_FULL_SCREEN},
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, player::ID_GAME_FULL_SCREEN},
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0},  // the pad's Run
        {SDL_SCANCODE_F5, KMOD_LCTRL, 0},
        {SDL_SCANCODE_F2, KMOD_NONE, 0},
        {SDL_SCANCODE_H, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        PushKey(c.scancode, c.mod);
        // Comparing the whole list also shows that the release sends nothing and that no command
        // arrives twice.
        EXPECT_EQ(Pump(), c.command ? std::vector<uint32_t>{c.command} : std::vector<uint32_t>{})
            << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    }
}

TEST_F(CommandKeys, AKeyHeldDownSendsItsCommandOnce) {
    // Each call queues a release too, so the repeat flag alone marks the second and third presses
    // as a held key.
    PushKey(SDL_SCANCODE_F6, KMOD_NONE);
    PushKey(SDL_SCANCODE_F6, KMOD_NONE, true);
    PushKey(SDL_SCANCODE_F6, KMOD_NONE, true);
    EXPECT_EQ(Pump(), std::vector<uint32_t>{player::ID_GAME_NEXT_SLOT});
}

TEST_F(CommandKeys, ADroppedFileReachesTheHandlerWithItsPath) {
    sdl::SetDropFileHandler([](const char* path) { dropped.emplace_back(path); });
    SDL_Event event{};
    event.drop.type = SDL_DROPFILE;
    // SDL's drop events carry a string from SDL's allocator that the receiver frees with SDL_free,
    // so a literal would not do here.
    event.drop.file = SDL_strdup("/home/someone/games/a b.pce");
    SDL_PushEvent(&event);
    Pump();
    EXPECT_EQ(dropped, std::vector<std::string>{"/home/someone/games/a b.pce"});
}

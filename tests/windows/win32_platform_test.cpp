// The win32 platform keeps the platform interface's contract on the real
// services: menus by position, the window procedure seeing Window* and Menu*
// in place of handles, the client size, the wave device without a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.h"
#include "platform/platform.h"
#include "platform/wave_out.h"
#include "platform/win32/windows_api.h"

namespace {

using platform::MenuEntryKind;

TEST(Win32Menus, ReadByPositionAndChangedInPlace) {
    platform::Menu* bar = platform::CreateMenuTree(MainMenu, MainMenuEntries);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(platform::MenuItemCount(bar), 4);
    EXPECT_EQ(platform::MenuItemCommand(bar, 0), platform::MenuSubmenuCommand);
    platform::Menu* view = platform::SubMenu(bar, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(platform::MenuItemCommand(view, 0), ID_SHOW_ALL_FRAMES);
    EXPECT_EQ(platform::MenuItemCommand(view, 3), 0u);  // separator
    EXPECT_STREQ(platform::MenuItemText(view, 7), "&Double Size");

    platform::Menu* modes = platform::SubMenu(view, platform::MenuItemCount(view) - 1);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(platform::MenuItemCommand(modes, 0), ID_WINDOWED);
    platform::InsertMenuSeparator(modes, 1);
    platform::InsertMenuItem(modes, 2, 32701, "800x600 (8 bit color)");
    platform::InsertMenuItem(modes, 2, 32700, "640x480 (8 bit color)");
    ASSERT_EQ(platform::MenuItemCount(modes), 4);
    EXPECT_EQ(platform::MenuItemCommand(modes, 1), 0u);
    EXPECT_EQ(platform::MenuItemCommand(modes, 2), 32700u);
    EXPECT_STREQ(platform::MenuItemText(modes, 2), "640x480 (8 bit color)");
    EXPECT_EQ(platform::MenuItemCommand(modes, 3), 32701u);

    platform::EnableMenuItem(modes, 3, false);
    platform::CheckMenuItem(modes, 2, true);
    EXPECT_FALSE(platform::MenuItemEnabled(modes, 3));
    EXPECT_TRUE(platform::MenuItemEnabled(modes, 2));
    EXPECT_TRUE(platform::MenuItemChecked(modes, 2));
    platform::EnableMenuItem(modes, 3, true);
    platform::CheckMenuItem(modes, 2, false);
    EXPECT_TRUE(platform::MenuItemEnabled(modes, 3));
    EXPECT_FALSE(platform::MenuItemChecked(modes, 2));
    platform::DestroyMenuTree(bar);
}

// A table the program's menu resource does not hold is built as it reads.
TEST(Win32Menus, OtherTablesAreBuiltItemByItem) {
    static constexpr platform::MenuEntry table[] = {
        {0, MenuEntryKind::Popup, 0, "&Game"},
        {1, MenuEntryKind::Item, 7, "&Start"},
        {1, MenuEntryKind::Separator, 0, nullptr},
        {1, MenuEntryKind::Popup, 0, "&More"},
        {2, MenuEntryKind::Item, 8, "Deeper"},
        {0, MenuEntryKind::Item, 9, "&Quit"},
    };
    platform::Menu* bar = platform::CreateMenuTree(table, std::size(table));
    ASSERT_EQ(platform::MenuItemCount(bar), 2);
    EXPECT_STREQ(platform::MenuItemText(bar, 0), "&Game");
    EXPECT_EQ(platform::MenuItemCommand(bar, 1), 9u);
    platform::Menu* game = platform::SubMenu(bar, 0);
    ASSERT_EQ(platform::MenuItemCount(game), 3);
    EXPECT_EQ(platform::MenuItemCommand(game, 0), 7u);
    EXPECT_EQ(platform::MenuItemCommand(game, 1), 0u);
    EXPECT_EQ(platform::MenuItemCommand(game, 2), platform::MenuSubmenuCommand);
    platform::Menu* more = platform::SubMenu(game, 2);
    ASSERT_EQ(platform::MenuItemCount(more), 1);
    EXPECT_EQ(platform::MenuItemCommand(more, 0), 8u);
    platform::DestroyMenuTree(bar);
}

struct Seen {
    platform::Window* window;
    uint32_t message;
    uintptr_t first;
    intptr_t second;
};
std::vector<Seen> seen;

intptr_t Record(platform::Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    seen.push_back({window, message, first, second});
    return platform::DefaultWindowProc(window, message, first, second);
}

bool Saw(uint32_t message, uintptr_t first) {
    for (const Seen& s : seen)
        if (s.message == message && s.first == first)
            return true;
    return false;
}

TEST(Win32Window, TheProcedureSeesPlatformPointers) {
    platform::RegisterWindowClass({"Orbek Test Window", Record, true, true});
    platform::Menu* bar = platform::CreateMenuTree(MainMenu, MainMenuEntries);
    platform::Window* window = platform::CreateMainWindow({"Orbek Test Window", "test", 0, 0, 256, 256, bar});
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(Saw(WM_CREATE, 0));
    for (const Seen& s : seen)
        EXPECT_EQ(s.window, window);
    EXPECT_EQ(platform::WindowMenu(window), bar);

    seen.clear();
    ASSERT_TRUE(platform::SetClientSize(window, 320, 240));
    int32_t width = 0, height = 0;
    platform::GetClientSize(window, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    bool sized = false;
    for (const Seen& s : seen)
        sized = sized || (s.message == WM_SIZE && s.second == (320 | 240 << 16));
    EXPECT_TRUE(sized);

    // Handles in the first parameter reach the procedure as the platform's pointers.
    platform::Menu* view = platform::SubMenu(bar, 1);
    seen.clear();
    platform::SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(view), 0);
    platform::SendMessage(window, WM_PALETTECHANGED, reinterpret_cast<uintptr_t>(window), 0);
    EXPECT_TRUE(Saw(WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(view)));
    EXPECT_TRUE(Saw(WM_PALETTECHANGED, reinterpret_cast<uintptr_t>(window)));

    // Posted messages come out of PeekMessage with the Window*; the quit
    // message has none.
    platform::PostMessage(window, WM_COMMAND, ID_DOUBLE_SIZE, 0);
    platform::PostQuitMessage(3);
    std::vector<platform::Message> taken;
    platform::Message m{};
    while (platform::PeekMessage(m)) {
        taken.push_back(m);
        platform::DispatchMessage(m);
    }
    bool command = false, quit = false;
    for (const platform::Message& t : taken) {
        command = command || (t.message == WM_COMMAND && t.window == window && t.first == ID_DOUBLE_SIZE);
        quit = quit || (t.message == WM_QUIT && t.window == nullptr && t.first == 3);
    }
    EXPECT_TRUE(command);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(Saw(WM_COMMAND, ID_DOUBLE_SIZE));

    seen.clear();
    platform::DestroyWindow(window);
    EXPECT_TRUE(Saw(WM_DESTROY, 0));
    platform::UnregisterWindowClass("Orbek Test Window");
}

// wine_gui.sh runs Wine without its sound drivers.
TEST(Win32Wave, NoDeviceIsAnErrorWithText) {
    EXPECT_EQ(platform::WaveDeviceCount(), 0u);
    platform::WaveDevice* device = reinterpret_cast<platform::WaveDevice*>(1);
    const int error = platform::WaveOpen(&device, {11025, 1, 8}, [](platform::WaveDevice*, platform::WaveBuffer*) {});
    EXPECT_LT(error, 0);
    EXPECT_EQ(device, nullptr);
    char text[256];
    platform::WaveErrorText(error, text, sizeof text);
    EXPECT_GT(std::string(text).size(), 0u);
}

}  // namespace

// The win32 platform keeps the platform interface's contract on the real
// services: menus by position, the window procedure seeing Window* and Menu*
// in place of handles, the client size, the wave device without a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu.h"
#include "platform/platform.h"
#include "platform/wave_out.h"
#include "platform/win32/windows_api.h"

namespace {

using platform::MenuEntryKind;

// Walks the real menu by position, then inserts, disables and checks entries in a submenu and
// reads each change back.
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

    // The display modes are the last entry of the view menu, so they are found from its count and
    // not by a fixed position.
    platform::Menu* modes = platform::SubMenu(view, platform::MenuItemCount(view) - 1);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(platform::MenuItemCommand(modes, 0), ID_WINDOWED);
    platform::InsertMenuSeparator(modes, 1);
    platform::InsertMenuItem(modes, 2, 32701, "800x600 (8 bit color)");
    // Inserting at 2 again pushes 32701 down to 3, so the later insertion comes first. With the
    // one entry there before and the separator, that makes four.
    platform::InsertMenuItem(modes, 2, 32700, "640x480 (8 bit color)");
    ASSERT_EQ(platform::MenuItemCount(modes), 4);
    EXPECT_EQ(platform::MenuItemCommand(modes, 1), 0u);
    EXPECT_EQ(platform::MenuItemCommand(modes, 2), 32700u);
    EXPECT_STREQ(platform::MenuItemText(modes, 2), "640x480 (8 bit color)");
    EXPECT_EQ(platform::MenuItemCommand(modes, 3), 32701u);

    // Entries are addressed by position here too, not by command. Disabling one and checking
    // another shows that the two states are kept apart, and both are then undone.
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
    // The first field is the depth: an entry one deeper than a pop-up belongs to it, and a return
    // to a smaller depth closes the level. The six entries thus make two on the bar, three under
    // "&Game" and one under "&More".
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
// Filled by Record and shared by the window tests; it is cleared before a step whose messages must
// be told apart from earlier ones.
std::vector<Seen> seen;

// Every message goes on to the default procedure after it is noted. Window creation depends on
// that, because Win32 gives up when WM_NCCREATE is answered with 0.
intptr_t Record(platform::Window* window, uint32_t message, uintptr_t first, intptr_t second) {
    seen.push_back({window, message, first, second});
    return platform::DefaultWindowProc(window, message, first, second);
}

// Looks at the message and first parameter only, so neither the order nor the number of arrivals
// matters.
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
    // Messages sent during creation arrive before CreateMainWindow has returned, yet they must
    // already carry the pointer it returns.
    for (const Seen& s : seen)
        EXPECT_EQ(s.window, window);
    EXPECT_EQ(platform::WindowMenu(window), bar);

    // Drops the messages of creation, so that the WM_SIZE looked for below can only come from the
    // new client size.
    seen.clear();
    ASSERT_TRUE(platform::SetClientSize(window, 320, 240));
    int32_t width = 0, height = 0;
    platform::GetClientSize(window, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // WM_SIZE packs the client width into the low 16 bits of the second parameter and the height
    // into the high 16: 320 by 240 is 0x00F00140.
    bool sized = false;
    for (const Seen& s : seen)
        sized = sized || (s.message == WM_SIZE && s.second == (320 | 240 << 16));
    EXPECT_TRUE(sized);

    // Handles in the first parameter reach the procedure as the platform's pointers.
    platform::Menu* view = platform::SubMenu(bar, 1);
    seen.clear();
    // Win32 carries an HMENU in the first parameter of this message and an HWND in that of the
    // next. The test passes platform pointers in and expects the same pointers back, so the
    // translation must hold in both directions.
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
    // Runs until the queue is empty, so the quit message does not stay behind for a later test in
    // the same thread. Other window messages may come out as well, which is why the checks search
    // the list instead of indexing it.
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
    // Being taken from the queue is not enough; DispatchMessage must also have brought the command
    // to the procedure.
    EXPECT_TRUE(Saw(WM_COMMAND, ID_DOUBLE_SIZE));

    seen.clear();
    platform::DestroyWindow(window);
    EXPECT_TRUE(Saw(WM_DESTROY, 0));
    // Win32 refuses to unregister a class that still has windows, so this follows DestroyWindow.
    // The next test registers the same name again.
    platform::UnregisterWindowClass("Orbek Test Window");
}

// The bitmap's rows run top-down and the source rectangle's lines are the
// bitmap's lines from its top, wherever the rectangle starts. Each line has a
// colour of its own (palette indices show as their 3-3-2 colours).
TEST(Win32Window, StretchShowsTheSourceLinesOfATopDownBitmap) {
    platform::RegisterWindowClass({"Orbek Test Window", Record, true, true});
    platform::Window* window = platform::CreateMainWindow({"Orbek Test Window", "test", 0, 0, 400, 400, nullptr});
    ASSERT_NE(window, nullptr);
    // The pixels are read back from the window's own device context, and a hidden window has no
    // visible area to read.
    platform::ShowWindow(window, SW_SHOWNORMAL);
    platform::PaletteEntry entries[256];
    // Bits 2 to 4 of the index give red, 5 to 7 green and 0 to 1 blue, each scaled to 255. Index 6
    // is red 1, green 0, blue 2, which makes (36, 0, 170).
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7), static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7),
                      static_cast<uint8_t>((i & 3) * 255 / 3), PC_NOCOLLAPSE};
    platform::Palette* palette = platform::CreatePalette(entries, 256);
    platform::SelectPalette(window, palette);
    platform::RealizePalette(window);

    constexpr int Lines = 40;
    platform::BitmapHeader header{};
    header.width = 30;
    // A negative height marks the rows as top-down; the description read back below gives the
    // height as positive.
    header.height = -Lines;
    header.planes = 1;
    header.bitsPerPixel = 8;
    header.coloursUsed = 256;
    for (int i = 0; i < 256; ++i)
        header.colourIndex[i] = static_cast<uint16_t>(i);
    platform::Bitmap* bitmap = nullptr;
    uint8_t* pixels = nullptr;
    ASSERT_EQ(platform::CreateBitmap(window, header, &bitmap, &pixels), 0);
    platform::BitmapDescription d{};
    ASSERT_EQ(platform::DescribeBitmap(bitmap, d), 0);
    EXPECT_EQ(d.width, 30);
    EXPECT_EQ(d.height, Lines);
    // Rows are padded to a multiple of four bytes, so 30 pixels take 32. Line y is filled with
    // index y * 6, at most 39 * 6 = 234, which fits a byte and gives each line a colour of its
    // own.
    EXPECT_EQ(d.bytesPerRow, 32);
    EXPECT_EQ(d.pixels, pixels);
    for (int y = 0; y < Lines; ++y)
        std::memset(pixels + y * d.bytesPerRow, y * 6, 30);

    HDC dc = GetDC(platform::win32::WindowHandle(window));
    // Turns the colour on screen back into the bitmap line that has it, or -1 if no line matches
    // exactly.
    auto lineShown = [&](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        for (int line = 0; line < Lines; ++line) {
            const platform::PaletteEntry& e = entries[line * 6];
            if (RGB(e.red, e.green, e.blue) == c)
                return line;
        }
        return -1;
    };
    struct Case {
        int top, bottom;
    };
    for (const Case c : {Case{0, 40}, Case{0, 10}, Case{5, 15}, Case{10, 40}, Case{30, 40}, Case{39, 40}}) {
        const int rows = c.bottom - c.top;
        platform::StretchBitmap(window, {0, 0, 60, 2 * rows}, {0, c.top, 30, c.bottom}, bitmap);
        EXPECT_EQ(lineShown(10, 0), c.top) << c.top << ".." << c.bottom;
        EXPECT_EQ(lineShown(50, 2 * rows - 1), c.bottom - 1) << c.top << ".." << c.bottom;
    }
    ReleaseDC(platform::win32::WindowHandle(window), dc);

    platform::DeleteBitmap(bitmap);
    platform::DestroyWindow(window);
    platform::DeletePalette(palette);
    platform::UnregisterWindowClass("Orbek Test Window");
}

// wine_gui.sh runs Wine without its sound drivers.
TEST(Win32Wave, NoDeviceIsAnErrorWithText) {
    EXPECT_EQ(platform::WaveDeviceCount(), 0u);
    // Starts as a non-null value, so the null check below proves that a failed WaveOpen cleared
    // it.
    platform::WaveDevice* device = reinterpret_cast<platform::WaveDevice*>(1);
    const int error = platform::WaveOpen(&device, {11025, 1, 8}, [](platform::WaveDevice*, platform::WaveBuffer*) {});
    EXPECT_LT(error, 0);
    EXPECT_EQ(device, nullptr);
    char text[256];
    platform::WaveErrorText(error, text, sizeof text);
    EXPECT_GT(std::string(text).size(), 0u);
}

}  // namespace

// Menu 101, the commands and the enabled and checked states of the items.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/display_modes.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "support/program.h"

using frontend_harness::InsideRun;
namespace hl = platform::headless;

namespace {

// One menu item as the test sees it. A separator reads as command 0 with an empty text, and an
// item that opens a submenu as Sub with its own text.
struct Row {
    uint32_t command;
    std::string text;
    // Lets EXPECT_EQ compare whole menus as vectors, so order and item count are checked along
    // with the contents.
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(platform::Menu* menu) {
    std::vector<Row> rows;
    for (int i = 0; i < platform::MenuItemCount(menu); ++i)
        rows.push_back({platform::MenuItemCommand(menu, i), platform::MenuItemText(menu, i)});
    return rows;
}

// These look the menus up afresh at each call, through the main window, so they are for use inside
// a run, while the window is there.
platform::Menu* Bar() { return platform::WindowMenu(hl::MainWindow()); }
// By position in the bar: 0 File, 1 View, 2 Options, 3 Help.
platform::Menu* Popup(int i) { return platform::SubMenu(Bar(), i); }
// The mode menu hangs on the last item of View, so an item appended to View would break this
// lookup.
platform::Menu* ModeMenu() { return platform::SubMenu(Popup(1), platform::MenuItemCount(Popup(1)) - 1); }

// Gives the first position with this command, or -1. Separators share command 0 and submenu items
// share Sub, so those have to be addressed by position instead.
int PositionOf(platform::Menu* menu, uint32_t command) {
    for (int i = 0; i < platform::MenuItemCount(menu); ++i)
        if (platform::MenuItemCommand(menu, i) == command)
            return i;
    return -1;
}
// The menu must hold the command: otherwise the -1 from PositionOf is passed on as a position.
bool Checked(platform::Menu* menu, uint32_t command) { return platform::MenuItemChecked(menu, PositionOf(menu, command)); }
bool Enabled(platform::Menu* menu, uint32_t command) { return platform::MenuItemEnabled(menu, PositionOf(menu, command)); }

constexpr uint32_t Sub = platform::MenuSubmenuCommand;

}  // namespace

// Pins the texts, the order and the numbers of the items. The numbers are written out here, so a
// changed constant shows up as a difference.
TEST(MainMenu, TreeOfTextsAndCommandNumbers) {
    const orbek_test::Program program;
    InsideRun([] {
        EXPECT_EQ(Rows(Bar()), (std::vector<Row>{{Sub, "&File"}, {Sub, "&View"}, {Sub, "&Options"}, {Sub, "&Help"}}));
        EXPECT_EQ(Rows(Popup(0)), (std::vector<Row>{
                                      {57601, "&Open...\tCtrl+O"}, {57603, "&Save...\tCtrl+S"}, {0, ""}, {40001, "E&xit"}}));
        EXPECT_EQ(Rows(Popup(1)), (std::vector<Row>{{40007, "Show &All Frames"},
                                                    {40009, "Show Every Other Frame"},
                                                    {40008, "Show No Frames"},
                                                    {0, ""},
                                                    {40010, "&V-Blank Sync"},
                                                    {0, ""},
                                                    {40011, "&Normal Size"},
                                                    {40012, "&Double Size"},
                                                    {40019, "&Fit to Window"},
                                                    {0, ""},
                                                    {Sub, "Display &Mode"}}));
        EXPECT_EQ(Rows(Popup(2)), (std::vector<Row>{{40013, "Enable &Sound"}, {40014, "Enable &Joystick"}}));
        EXPECT_EQ(Rows(Popup(3)), (std::vector<Row>{{Sub, "On the &Web"}, {0, ""}, {40004, "&About"}}));
        EXPECT_EQ(Rows(platform::SubMenu(Popup(3), 0)),
                  (std::vector<Row>{{40016, "Orbek Homepage"},
                                    {40017, "Orbek/Win32 Homepage"},
                                    {0, ""},
                                    {40018, "Kestwyn Headquarters"}}));
        // Just the first item of the mode menu is compared; those after it come from the display
        // modes, which other tests set.
        EXPECT_EQ(platform::MenuItemText(ModeMenu(), 0), std::string("&Windowed"));
    });
}

// One command and the flag it changes. Each row has a before that differs from its after, so a
// command without effect fails.
struct FlagCase {
    uint32_t command;
    // Taken before the run starts and used inside it, so the flag must stay at the same address
    // while WinMain sets itself up.
    int32_t* field;
    int32_t before, after;
};

TEST(HandleCommand, SetsTheFlagsOfTheTable) {
    const orbek_test::Program program;
    // The frame items store a fixed value: 1 for all frames, 0 for none, 4 for every other.
    // V-blank sync and the joystick toggle, so each has a row for either direction.
    const FlagCase cases[] = {
        {ID_SHOW_ALL_FRAMES, &fe().presentState.frame_skip, 0, 1},
        {ID_SHOW_NO_FRAMES, &fe().presentState.frame_skip, 1, 0},
        {ID_SHOW_EVERY_OTHER_FRAME, &fe().presentState.frame_skip, 1, 4},
        {ID_VBLANK_SYNC, &fe().presentState.vsync_enabled, 0, 1},
        {ID_VBLANK_SYNC, &fe().presentState.vsync_enabled, 1, 0},
        {ID_ENABLE_JOYSTICK, &fe().frontEndFlags.joystick_enabled, 0, 1},
        {ID_ENABLE_JOYSTICK, &fe().frontEndFlags.joystick_enabled, 1, 0},
    };
    InsideRun([&] {
        // All rows share one run, so each sets its own starting value instead of relying on what
        // the last one left.
        for (const FlagCase& c : cases) {
            SCOPED_TRACE(c.command);
            *c.field = c.before;
            const platform::Rect layout = fe().presentState.dst_rect;
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), c.command));
            EXPECT_EQ(*c.field, c.after);
            EXPECT_EQ(fe().presentState.dst_rect, layout);  // zoom waits for the next layout
        }
    });
}

// A size command and what it should leave behind: the zoom, the client area and the picture's
// rectangle.
struct ZoomCase {
    uint32_t command;
    // Written straight into the flag before the command; no display mode is switched.
    int32_t fullScreen;
    int32_t zoom;
    int32_t clientWidth, clientHeight;  // after the command
    platform::Rect destination;
};

TEST(HandleCommand, SizeCommandsResizeTheWindowAndLayOutThePicture) {
    const orbek_test::Program program;
    // The picture is 320 by 240 at zoom 1, so zoom 2 gives 640 by 480. In the full-screen row the
    // zoom still becomes 2, while window and rectangle keep 320 by 240.
    const ZoomCase cases[] = {
        {ID_DOUBLE_SIZE, 0, 2, 640, 480, {0, 0, 640, 480}},
        {ID_NORMAL_SIZE, 0, 1, 320, 240, {0, 0, 320, 240}},
        {ID_DOUBLE_SIZE, 1, 2, 320, 240, {0, 0, 320, 240}},  // full screen: the zoom waits
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.command);
        InsideRun([&] {
            fe().presentState.full_screen = c.fullScreen;
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), c.command));
            EXPECT_EQ(fe().presentState.zoom, c.zoom);
            EXPECT_EQ(hl::MainWindowState().clientWidth, c.clientWidth);
            EXPECT_EQ(hl::MainWindowState().clientHeight, c.clientHeight);
            EXPECT_EQ(fe().presentState.dst_rect, c.destination);
            // Cleared before the body returns, so that the rest of WinMain and the next case do
            // not meet a full-screen flag without a mode switch behind it.
            fe().presentState.full_screen = 0;
        });
    }
}

// The result says whether the command was recognised, not whether it did something.
TEST(HandleCommand, HandledWithoutEffectAndNotHandled) {
    const orbek_test::Program program;
    InsideRun([] {
        const PresentState before = fe().presentState;
        // 32799 is 99 above 32700, the number of the first display mode in the tests below; it
        // counts as handled and leaves the picture windowed. The u suffix matters, as a braced
        // list in a range-for needs elements of one type.
        for (uint32_t command : {ID_ABOUT, ID_FILE_OPEN, ID_FILE_SAVE, 32799u})
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), command)) << command;
        // 32699 is one below the first mode number, so it falls outside the range.
        for (uint32_t command : {ID_FIT_TO_WINDOW, 0u, 40002u, 32699u})
            EXPECT_FALSE(HandleCommand(hl::MainWindow(), command)) << command;
        EXPECT_EQ(fe().presentState.frame_skip, before.frame_skip);
        EXPECT_EQ(fe().presentState.zoom, before.zoom);
        EXPECT_EQ(fe().presentState.full_screen, 0);
    });
}

// The body runs where the emulation would, so nothing else has taken the quit message from the
// queue before the test looks for it.
TEST(HandleCommand, ExitSendsCloseWhichPostsTheQuitMessage) {
    const orbek_test::Program program;
    InsideRun([] {
        EXPECT_TRUE(HandleCommand(hl::MainWindow(), ID_EXIT));
        platform::Message m{};
        ASSERT_TRUE(platform::PeekMessage(m));
        EXPECT_EQ(m.message, platform::WM_QUIT);
        // Closing posts the message but leaves the window in place.
        EXPECT_NE(hl::MainWindow(), nullptr);
    });
}

TEST(HandleCommand, WebItemsOpenTheirAddressesInTheCurrentDirectory) {
    const orbek_test::Program program;
    InsideRun([] {
        for (uint32_t command : {ID_WEB_ORBEK, ID_WEB_ORBEK_DESKTOP, ID_WEB_KESTWYN})
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), command));
    });
    // Read after WinMain has returned: the record of opened addresses outlasts the run, in the
    // order of the commands.
    const auto& opened = hl::OpenedAddresses();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].address, WebAddressOrbek);
    EXPECT_EQ(opened[1].address, WebAddressOrbekDesktop);
    EXPECT_EQ(opened[2].address, WebAddressKestwyn);
    EXPECT_EQ(opened[0].directory, std::filesystem::current_path().string());
}

// Two commands in a row cover both directions. Switching on may fail if no sound stream can be
// had, so the test does not demand a 1; it demands that flag and check mark agree.
TEST(HandleCommand, SoundFlagFollowsTheStreamAndTheCheckMark) {
    const orbek_test::Program program;
    InsideRun([] {
        for (int i = 0; i < 2; ++i) {
            const int32_t before = fe().frontEndFlags.sound_enabled;
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), ID_ENABLE_SOUND));
            // Opening the popup is what brings the check marks up to date; without it the old
            // state would be read.
            hl::OpenPopup(Popup(2));
            EXPECT_EQ(Checked(Popup(2), ID_ENABLE_SOUND), fe().frontEndFlags.sound_enabled == 1);
            if (before == 1) {
                EXPECT_EQ(fe().frontEndFlags.sound_enabled, 0);  // switching off always succeeds
            }
        }
    });
}

TEST(UpdateMenuStates, EveryOtherFrameChecksOnlyItsItem) {
    const orbek_test::Program program;
    InsideRun([] {
        fe().presentState.frame_skip = 4;
        // Frame skip 4 belongs to "Every Other Frame"; 1 and 0 belong to the two items that must
        // stay unchecked.
        EXPECT_EQ(hl::OpenPopup(Popup(1)), 0);
        EXPECT_FALSE(Checked(Popup(1), ID_SHOW_ALL_FRAMES));
        EXPECT_TRUE(Checked(Popup(1), ID_SHOW_EVERY_OTHER_FRAME));
        EXPECT_FALSE(Checked(Popup(1), ID_SHOW_NO_FRAMES));
        EXPECT_TRUE(Checked(Popup(1), ID_NORMAL_SIZE));
        EXPECT_FALSE(Checked(Popup(1), ID_DOUBLE_SIZE));
        EXPECT_FALSE(Checked(Popup(1), ID_FIT_TO_WINDOW));
        EXPECT_TRUE(Enabled(Popup(1), ID_FIT_TO_WINDOW));
        // Asked by position, as the submenu item has no command number of its own.
        EXPECT_TRUE(platform::MenuItemEnabled(Popup(1), 10));  // the mode submenu
        EXPECT_FALSE(platform::MenuItemChecked(Popup(1), 10));
    });
}

// A set of flags and the look of the menu items that should follow from it.
struct StateCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // False makes the creation of the display service fail, so the run goes on without one.
    bool display;
    int32_t frameSkip, vsync, zoom, joystick;
    // Expected {enabled, checked} of each item.
    std::vector<std::tuple<uint32_t, bool, bool>> items;
};
// GoogleTest finds this by its argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class MenuStates : public ::testing::TestWithParam<StateCase> {
protected:
    // A member of the fixture, so it exists before the test body asks for a failing display and
    // lives until the run is over.
    const orbek_test::Program program;
};

TEST_P(MenuStates, CheckAndGreyRules) {
    const StateCase& c = GetParam();
    // Has to come before InsideRun, since WinMain sets up the display before the body gets
    // control.
    if (!c.display)
        hl::SetDisplayCreation(platform::E_FAIL, platform::S_OK);
    InsideRun([&] {
        fe().presentState.frame_skip = c.frameSkip;
        fe().presentState.vsync_enabled = c.vsync;
        fe().presentState.zoom = c.zoom;
        fe().frontEndFlags.joystick_enabled = c.joystick;
        // The flags are set first and the popups opened afterwards, because opening is what turns
        // flags into check marks and greying.
        for (platform::Menu* popup : {Popup(0), Popup(1), Popup(2), ModeMenu()})
            hl::OpenPopup(popup);
        for (const auto& [command, enabled, checked] : c.items) {
            SCOPED_TRACE(command);
            // Picks the menu that holds the command; whatever is not named here is looked up in
            // View, so a row with an item of another menu needs a branch of its own.
            platform::Menu* menu = command == ID_WINDOWED                                    ? ModeMenu()
                                   : command == ID_ENABLE_JOYSTICK || command == ID_ENABLE_SOUND ? Popup(2)
                                   : command == ID_EXIT                                      ? Popup(0)
                                                                                             : Popup(1);
            EXPECT_EQ(Enabled(menu, command), enabled);
            EXPECT_EQ(Checked(menu, command), checked);
        }
        if (!c.display) {
            const int32_t before = fe().presentState.full_screen;
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), ID_WINDOWED));  // does nothing
            EXPECT_EQ(fe().presentState.full_screen, before);
        }
    });
}

// Both rows have V-blank sync switched on, but without a display the item is grey and unchecked
// all the same: the missing display outweighs the flag. "Windowed" is enabled and checked in both.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuStates,
    ::testing::Values(
        StateCase{"WithDisplay",
                  true, 1, 1, 2, 1,
                  {{ID_SHOW_ALL_FRAMES, true, true}, {ID_SHOW_NO_FRAMES, true, false},
                   {ID_VBLANK_SYNC, true, true}, {ID_NORMAL_SIZE, true, false}, {ID_DOUBLE_SIZE, true, true},
                   {ID_ENABLE_JOYSTICK, true, true}, {ID_ENABLE_SOUND, true, false}, {ID_WINDOWED, true, true},
                   {ID_EXIT, true, false}}},
        StateCase{"WithoutDisplay",
                  false, 0, 1, 1, 0,
                  {{ID_SHOW_ALL_FRAMES, true, false}, {ID_SHOW_NO_FRAMES, true, true},
                   {ID_VBLANK_SYNC, false, false}, {ID_NORMAL_SIZE, true, true}, {ID_DOUBLE_SIZE, true, false},
                   {ID_ENABLE_JOYSTICK, true, false}, {ID_WINDOWED, true, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateMenuStates, ModeItemsInFullScreen) {
    const orbek_test::Program program;
    // Commands are numbered in this order from 32700: 640x480, 320x240 ModeX, 800x600, 256x224.
    // The menu lists them by size, so position and number do not run together.
    hl::SetDisplayModes({{640, 480, 8, 0}, {320, 240, 8, platform::DDSCAPS_MODEX}, {800, 600, 8, 0}, {256, 224, 8, 0}});
    InsideRun([] {
        // Items: &Windowed, separator, 256x224, 320x240 ModeX, 640x480, 800x600.
        EXPECT_TRUE(HandleCommand(hl::MainWindow(), 32702));  // 800x600
        // Opened again after each switch, so the marks show the new mode and not the last one.
        hl::OpenPopup(ModeMenu());
        EXPECT_FALSE(Checked(ModeMenu(), ID_WINDOWED));
        EXPECT_TRUE(Checked(ModeMenu(), 32702));
        EXPECT_FALSE(Checked(ModeMenu(), 32700));
        EXPECT_TRUE(Enabled(ModeMenu(), 32700));
        EXPECT_FALSE(Enabled(ModeMenu(), 32701));  // ModeX
        EXPECT_FALSE(Enabled(ModeMenu(), 32703));  // too small for the picture
        EXPECT_FALSE(Checked(ModeMenu(), 32703));

        // Going back moves the check mark from 800x600 to "Windowed".
        EXPECT_TRUE(HandleCommand(hl::MainWindow(), ID_WINDOWED));
        hl::OpenPopup(ModeMenu());
        EXPECT_TRUE(Checked(ModeMenu(), ID_WINDOWED));
        EXPECT_FALSE(Checked(ModeMenu(), 32702));
    });
}

// The check mark goes by size and not by the item chosen. Both modes are 320x240, so choosing
// 32701 also checks 32700, which stays grey because it is ModeX.
TEST(UpdateMenuStates, GreyedModeXItemIsStillCheckedWhenItsSizeIsCurrent) {
    const orbek_test::Program program;
    hl::SetDisplayModes({{320, 240, 8, platform::DDSCAPS_MODEX}, {320, 240, 8, 0}});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32701);
        hl::OpenPopup(ModeMenu());
        EXPECT_FALSE(Enabled(ModeMenu(), 32700));
        EXPECT_TRUE(Checked(ModeMenu(), 32700));
        EXPECT_TRUE(Enabled(ModeMenu(), 32701));
        EXPECT_TRUE(Checked(ModeMenu(), 32701));
    });
}

// The display-mode items, entering and leaving full screen, and the
// full-screen path of the presenter.
#include <gtest/gtest.h>

#include <cstring>

#include "core/console.h"
#include "frontend/display_modes.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

using frontend_harness::InsideRun;
using frontend_harness::Running;
namespace hl = platform::headless;

namespace {

// A "Display &Mode" submenu holding "&Windowed", filled by AddDisplayMode.
std::vector<std::string> AddModes(const std::vector<platform::DisplayMode>& modes, bool withWindowed = true) {
    const platform::MenuEntry windowed[] = {{0, platform::MenuEntryKind::Item, ID_WINDOWED, "&Windowed"}};
    // With withWindowed false the entry count is 0, so the menu starts empty and windowed goes
    // unused. That is the case where a mode has no item in front of it to be set apart from.
    platform::Menu* menu = platform::CreateMenuTree(windowed, withWindowed ? 1 : 0);
    for (const platform::DisplayMode& m : modes)
        EXPECT_TRUE(AddDisplayMode(m, menu));
    std::vector<std::string> texts;
    for (int i = 0; i < platform::MenuItemCount(menu); ++i) {
        const uint32_t command = platform::MenuItemCommand(menu, i);
        // A separator has command 0 and is written as "-", so a test can check its place in the
        // same list as the texts.
        texts.push_back(command == 0 ? "-" : platform::MenuItemText(menu, i));
        // Commands in the table's range are looked up again. The size in the entry must match the
        // text up to the first space, "640x480" of "640x480 (8 bit color)". This catches an
        // insertion that moves the items and the table entries differently.
        if (command >= DisplayModeFirstCommand && command < DisplayModeFirstCommand + DisplayModeCapacity) {
            const DisplayModeEntry* e = FindDisplayMode(command);
            EXPECT_NE(e, nullptr);
            if (e) {
                EXPECT_EQ(texts.back().substr(0, texts.back().find(' ')),
                          std::to_string(e->mode.width) + "x" + std::to_string(e->mode.height));
            }
        }
    }
    // Only the menu goes here. The displayModes table keeps its entries, and several tests read it
    // after this function has returned.
    platform::DestroyMenuTree(menu);
    return texts;
}

// The defaults give a plain 8-bit mode, the depth that AddDisplayMode lists. Tests of other depths
// or of ModeX pass the last two arguments.
platform::DisplayMode Mode(int w, int h, int bits = 8, uint32_t caps = 0) { return {w, h, bits, caps}; }

// Base for tests that compare the debug log. It moves the process into a fresh directory, so the
// log of one test holds no lines of another.
class ModeSwitchLog : public ::testing::Test {
protected:
    // A log that was never opened reads as empty text, so a test that expects lines fails on the
    // comparison and shows what it wanted.
    std::string DebugText() {
        if (!std::filesystem::exists(dir_ / "debug.txt"))
            return {};
        return orbek_test::ReadTextFile(dir_ / "debug.txt");
    }
    // Must stay declared before cwd_, which takes its path. Members are destroyed in reverse
    // order, so cwd_ is gone before the directory is.
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_{dir_.path()};
};

// Copies the journal from start on, where start is the journal's size before the action under
// test. Clearing the journal in between would leave start past the end and make the range invalid.
std::vector<std::string> JournalSince(size_t start) {
    const auto& j = hl::Journal();
    return {j.begin() + static_cast<long>(start), j.end()};
}

// Neighbours in a line differ by 7 and neighbours in a column by 1, modulo 128, so a copy that is
// off by one pixel or one line shows. The mask keeps each value below 0x80, so no picture byte can
// be mistaken for the white fill of 255.
void PicturePattern(Console& con) {
    for (int y = 0; y < FrameLines; ++y)
        for (int x = 0; x < FrameLineBytes; ++x)
            con.frameBuffer.lines[y][x] = static_cast<uint8_t>((x * 7 + y) & 0x7F);
}
// x counts from the left edge of the visible picture, which starts FramePictureLeft bytes into the
// stored line.
uint8_t PictureAt(const Console& con, int x, int y) { return con.frameBuffer.lines[y][FramePictureLeft + x]; }
// Rows are pitch bytes apart, which can be more than the width. An x at or past the width
// therefore reads the row's padding, which one test does on purpose.
uint8_t SurfaceAt(const hl::SurfaceState& s, int x, int y) { return s.pixels[static_cast<size_t>(y * s.pitch + x)]; }

}  // namespace

TEST(AddDisplayMode, OrderOfTheExamples) {
    EXPECT_EQ(AddModes({Mode(640, 480), Mode(320, 240), Mode(640, 400)}),
              (std::vector<std::string>{"&Windowed", "-", "320x240 (8 bit color)", "640x400 (8 bit color)",
                                        "640x480 (8 bit color)"}));
}

// 320x480 goes in front of 640x400, which is wider. 400x300 then goes in front of 320x480, which
// is taller, although it is itself the wider of the two. Sorting by width alone would put 320x480
// first.
TEST(AddDisplayMode, LargerInAnyOfTheThreeGoesBehind) {
    EXPECT_EQ(AddModes({Mode(640, 400), Mode(320, 480), Mode(400, 300)}),
              (std::vector<std::string>{"&Windowed", "-", "400x300 (8 bit color)", "320x480 (8 bit color)",
                                        "640x400 (8 bit color)"}));
}

TEST(AddDisplayMode, EqualSizesKeepTheirOrderAndModeXIsNamed) {
    EXPECT_EQ(AddModes({Mode(640, 480), Mode(320, 240, 8, platform::DDSCAPS_MODEX), Mode(640, 480)}),
              (std::vector<std::string>{"&Windowed", "-", "320x240 (8 bit color) (ModeX)", "640x480 (8 bit color)",
                                        "640x480 (8 bit color)"}));
    // Commands follow the order of adding, not the place in the menu: the first 640x480 has 32700,
    // the ModeX mode 32701 and the second 640x480 32702. Sorted, the table holds 32701, 32700,
    // 32702.
    EXPECT_EQ(displayModes.entries[2].command, 32702u);
    // Positions 0 and 1 are "&Windowed" and the separator.
    EXPECT_EQ(displayModes.first_position, 2);
}

// A mode of another depth is passed over but still reported as success, which AddModes checks. The
// separator comes with the first mode that is listed, so none appears here, nor in a menu that was
// empty before.
TEST(AddDisplayMode, OtherDepthsAddNothing) {
    EXPECT_EQ(AddModes({Mode(640, 480, 16), Mode(800, 600, 32)}), std::vector<std::string>{"&Windowed"});
    EXPECT_EQ(displayModes.count, 0);
    EXPECT_EQ(AddModes({Mode(640, 480, 16), Mode(640, 480)}, false), std::vector<std::string>{"640x480 (8 bit color)"});
}

TEST(AddDisplayMode, ModesBeyondTheTableAreIgnored) {
    std::vector<platform::DisplayMode> modes;
    for (int i = 0; i < 130; ++i)
        modes.push_back(Mode(320 + i, 240));
    // 100 modes, the separator and "&Windowed". The 30 modes past the table's end also report
    // success.
    EXPECT_EQ(AddModes(modes).size(), 102u);
    EXPECT_EQ(displayModes.count, 100);
    // The last command is 32700 + 99, and the mode added hundredth is 320 + 99 = 419 wide.
    EXPECT_EQ(FindDisplayMode(32799)->mode.width, 419);
    EXPECT_EQ(FindDisplayMode(32800), nullptr);
}

TEST(FindDisplayMode, UnknownNumbers) {
    // One mode uses up only 32700. The next number lies within the table's range but has no entry,
    // and 40015 lies outside it.
    AddModes({Mode(640, 480)});
    EXPECT_NE(FindDisplayMode(32700), nullptr);
    EXPECT_EQ(FindDisplayMode(32701), nullptr);
    EXPECT_EQ(FindDisplayMode(40015), nullptr);
}

struct EnterCase {
    const char* name;
    bool palettised;
    // The display calls expected from choosing the mode, in order.
    std::vector<std::string> journal;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// contents.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterFullScreenTest : public ModeSwitchLog, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterFullScreenTest, SwitchesFillsWhiteAndShowsTheNextFrame) {
    const EnterCase& c = GetParam();
    hl::SetPalettised(c.palettised);
    // Set before the run, because the menu is filled from the display's modes when the window is
    // created. The first mode listed gets command 32700.
    hl::SetDisplayModes({Mode(640, 480)});
    InsideRun([&] {
        // Taken inside the run, so that the calls made at start-up are left out of the comparison.
        const size_t start = hl::Journal().size();
        EXPECT_TRUE(HandleCommand(hl::MainWindow(), 32700));
        EXPECT_EQ(JournalSince(start), c.journal);
        EXPECT_EQ(presentState.full_screen, 1);
        EXPECT_EQ(hl::DisplayState().cooperativeLevel, platform::DDSCL_FULLSCREEN_EXCLUSIVE);
        // The 320x240 picture centred on 640x480: (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
        // The copy checked below starts at the surface's top left corner all the same.
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{160, 120, 480, 360}));
        hl::SurfaceState s = hl::PrimarySurfaceState();
        ASSERT_TRUE(s.exists);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.paletteAttached, c.palettised);
        if (c.palettised) {
            EXPECT_EQ(s.palette[0xFF].red, 255);
            EXPECT_EQ(s.palette[0x81].green, 145);
            EXPECT_EQ(s.palette[0x81].flags, 0);
        }
        // The samples include the first and last column and row, so a fill that stops short of an
        // edge fails.
        for (int y : {0, 300, 479})
            for (int x : {0, 319, 639})
                EXPECT_EQ(SurfaceAt(s, x, y), 255);

        Console& con = Running();
        PicturePattern(con);
        // With this value the shown picture is 320 pixels wide: column 319 comes from the frame
        // and column 320 keeps the white fill.
        con.vdc.registers[11] = 39;
        const uint32_t stretches = hl::LastWindowPicture().stretches;
        PresentFrame();
        // The state is a snapshot, so it has to be fetched again to see what PresentFrame did.
        s = hl::PrimarySurfaceState();
        EXPECT_EQ(hl::LastWindowPicture().stretches, stretches);  // not the window path
        // A single lock in all: the white fill before it did not lock the surface.
        EXPECT_EQ(s.locks, 1u);
        EXPECT_EQ(s.unlocks, 1u);
        EXPECT_EQ(SurfaceAt(s, 0, 239), PictureAt(con, 0, 239));
        EXPECT_EQ(SurfaceAt(s, 319, 100), PictureAt(con, 319, 100));
        EXPECT_EQ(SurfaceAt(s, 320, 100), 255);
        EXPECT_EQ(SurfaceAt(s, 10, 240), 255);
    });
    EXPECT_EQ(DebugText(), "SetCooperativeLevel SUCCEEDED (00000000)\nSetting display mode (640,480,8)...succeeded (00000000)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, EnterFullScreenTest,
    ::testing::Values(EnterCase{"Palettised",
                                true,
                                {"SetCooperativeLevel 83", "SetDisplayMode 640x480x8", "CreateDisplayPalette",
                                 "CreatePrimarySurface", "FillSurface 255", "AttachPalette"}},
                      EnterCase{"TrueColour",
                                false,
                                {"SetCooperativeLevel 83", "SetDisplayMode 640x480x8", "CreatePrimarySurface",
                                 "FillSurface 255"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeSwitchLog, FailedModeSwitchIsLoggedAndTheCopyStaysInsideTheSurface) {
    hl::SetDisplayModes({Mode(320, 240)});
    // The desktop is already 8-bit, so full screen goes on after the failed switch, on a surface
    // of the desktop's 256x200. That is smaller than the 320x240 picture in both directions, and
    // the copy has to be cut to it.
    hl::SetDesktopMode(Mode(256, 200, 8));
    InsideRun([] {
        hl::SetDisplayModes({});  // the mode is gone by the time it is chosen
        HandleCommand(hl::MainWindow(), 32700);
        Console& con = Running();
        PicturePattern(con);
        con.vdc.registers[11] = 39;
        PresentFrame();
        const hl::SurfaceState s = hl::PrimarySurfaceState();
        ASSERT_EQ(s.width, 256);
        // The last pixel of the last row: the copy is cut at the surface's edge and not before it.
        EXPECT_EQ(SurfaceAt(s, 255, 199), PictureAt(con, 255, 199));
        EXPECT_EQ(SurfaceAt(s, 256, 199), 0);  // the row's padding is not written
    });
    EXPECT_EQ(DebugText(), "SetCooperativeLevel SUCCEEDED (00000000)\nSetting display mode (320,240,8)...failed (80070057)\n");
}

// A screen that will not show 8-bit pixels: the window stays, with its
// layout and its picture, and nothing of full screen is left behind.
struct NoEightBitCase {
    const char* name;
    int32_t surfaceBits;  // 0: the mode's
    // When true, the mode is in the menu but the display no longer offers it, so the switch itself
    // fails.
    bool modeRefused;
    std::vector<std::string> journal;
    const char* debugText;
};
void PrintTo(const NoEightBitCase& c, std::ostream* os) { *os << c.name; }

class NoEightBitScreenTest : public ModeSwitchLog, public ::testing::WithParamInterface<NoEightBitCase> {};

// Both cases must end in the same state, whether the switch is refused at once or the surface
// turns out unusable after it. What differs is how much has been created by then and has to be
// released.
TEST_P(NoEightBitScreenTest, StaysInTheWindow) {
    const NoEightBitCase& c = GetParam();
    hl::SetPalettised(true);
    hl::SetDisplayModes({Mode(640, 480)});
    hl::SetPrimarySurfaceBits(c.surfaceBits);
    InsideRun([&] {
        // Emptied only now, after the window has listed the mode. Earlier, 32700 would have no
        // entry and no switch would be tried.
        if (c.modeRefused)
            hl::SetDisplayModes({});
        const size_t start = hl::Journal().size();
        // The command counts as handled even though the mode is not entered.
        EXPECT_TRUE(HandleCommand(hl::MainWindow(), 32700));
        EXPECT_EQ(JournalSince(start), c.journal);
        EXPECT_EQ(presentState.full_screen, 0);
        EXPECT_EQ(presentState.primary_surface, nullptr);
        EXPECT_EQ(presentState.full_screen_palette, nullptr);
        EXPECT_EQ(hl::DisplayState().cooperativeLevel, platform::DDSCL_NORMAL);
        EXPECT_EQ(hl::DisplayState().current.bitsPerPixel, 32);
        // Checked along with the null pointers above: a pointer could be cleared without its
        // object being released.
        EXPECT_EQ(hl::DisplayState().surfacesAlive, 0);
        EXPECT_EQ(hl::DisplayState().palettesAlive, 0);
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{0, 0, 320, 240}));

        Console& con = Running();
        PicturePattern(con);
        con.vdc.registers[11] = 39;
        const uint32_t stretches = hl::LastWindowPicture().stretches;
        PresentFrame();
        // One more stretch means that the frame went through the window path.
        EXPECT_EQ(hl::LastWindowPicture().stretches, stretches + 1);
        EXPECT_EQ(dib.pixels()[100 * dib.description().bytesPerRow + 17], PictureAt(con, 17, 100));
    });
    EXPECT_EQ(DebugText(), c.debugText);
}

// A refused mode leaves only the cooperative level and the mode to undo. With the wrong pixels, a
// palette and a surface exist too and are released after the mode is restored; the surface is
// neither filled nor given the palette.
INSTANTIATE_TEST_SUITE_P(
    Screens, NoEightBitScreenTest,
    ::testing::Values(
        NoEightBitCase{"ModeRefused",
                       0,
                       true,
                       {"SetCooperativeLevel 83", "SetDisplayMode 640x480x8", "SetCooperativeLevel 8",
                        "RestoreDisplayMode"},
                       "SetCooperativeLevel SUCCEEDED (00000000)\nSetting display mode (640,480,8)...failed (80070057)\n"},
        NoEightBitCase{"SurfaceOfOtherPixels",
                       32,
                       false,
                       {"SetCooperativeLevel 83", "SetDisplayMode 640x480x8", "CreateDisplayPalette",
                        "CreatePrimarySurface", "SetCooperativeLevel 8", "RestoreDisplayMode", "ReleaseDisplayPalette",
                        "ReleaseSurface"},
                       "SetCooperativeLevel SUCCEEDED (00000000)\nSetting display mode (640,480,8)...succeeded (00000000)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FullScreenPresent, LostSurfaceIsRestoredAndTheFrameSkipped) {
    hl::SetDisplayModes({Mode(640, 480)});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        Console& con = Running();
        PicturePattern(con);
        con.vdc.registers[11] = 39;
        hl::LoseSurface();
        PresentFrame();
        hl::SurfaceState s = hl::PrimarySurfaceState();
        EXPECT_EQ(s.restores, 1u);
        // No unlock, because the lock failed. PresentFrame restores the surface and gives this
        // frame up instead of trying the lock again.
        EXPECT_EQ(s.unlocks, 0u);
        EXPECT_EQ(SurfaceAt(s, 5, 5), 255);  // nothing shown
        EXPECT_EQ(presentState.render_enabled, 1);  // the next frame is still drawn
        PresentFrame();
        s = hl::PrimarySurfaceState();
        // Still 1: the restored surface locks normally, and the second frame is shown.
        EXPECT_EQ(s.restores, 1u);
        EXPECT_EQ(SurfaceAt(s, 5, 5), PictureAt(con, 5, 5));
    });
}

TEST(FullScreenPresent, FailedLockSkipsTheFrameWithoutRestoring) {
    hl::SetDisplayModes({Mode(640, 480)});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        Console& con = Running();
        PicturePattern(con);
        con.vdc.registers[11] = 39;
        // A busy surface is not a lost one, so there is nothing to restore. The frame is dropped
        // and drawing stays enabled.
        hl::FailNextLock(platform::DDERR_SURFACEBUSY);
        PresentFrame();
        const hl::SurfaceState s = hl::PrimarySurfaceState();
        EXPECT_EQ(s.restores, 0u);
        EXPECT_EQ(s.unlocks, 0u);
        EXPECT_EQ(SurfaceAt(s, 5, 5), 255);
        EXPECT_EQ(presentState.render_enabled, 1);
    });
}

TEST(FullScreenPresent, VerticalBlankWaitOnlyForShownFramesWithSync) {
    hl::SetDisplayModes({Mode(640, 480)});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        PresentFrame();
        // Checked before sync is switched on, since the counter adds up over the run.
        EXPECT_EQ(hl::DisplayState().verticalBlankWaits, 0u);
        HandleCommand(hl::MainWindow(), ID_VBLANK_SYNC);
        presentState.frame_skip = 4;
        for (int i = 0; i < 8; ++i)
            PresentFrame();
        // With a frame skip of 4, 8 / 4 = 2 of the eight frames are shown, and the skipped ones
        // must not wait.
        EXPECT_EQ(hl::DisplayState().verticalBlankWaits, 2u);
    });
}

// The same count as in full screen, so the rule does not depend on which path shows the frame.
TEST(WindowPresent, VerticalBlankWaitOnlyForShownFramesWithSync) {
    InsideRun([] {
        PresentFrame();
        EXPECT_EQ(hl::DisplayState().verticalBlankWaits, 0u);
        HandleCommand(hl::MainWindow(), ID_VBLANK_SYNC);
        presentState.frame_skip = 4;
        for (int i = 0; i < 8; ++i)
            PresentFrame();
        EXPECT_EQ(hl::DisplayState().verticalBlankWaits, 2u);
    });
}

// Unlike a surface of the wrong depth, a surface that cannot be created leaves full_screen set.
// PresentFrame must therefore go by the surface pointer, not by the flag alone, and use the window
// path when it is null.
TEST(FullScreenPresent, NoSurfaceMeansTheWindowPath) {
    hl::SetDisplayModes({Mode(640, 480)});
    hl::FailSurfaceCreation(platform::E_FAIL);
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        EXPECT_EQ(presentState.full_screen, 1);
        EXPECT_EQ(presentState.primary_surface, nullptr);
        const uint32_t stretches = hl::LastWindowPicture().stretches;
        PresentFrame();
        EXPECT_EQ(hl::LastWindowPicture().stretches, stretches + 1);
    });
}

TEST(FullScreenModes, TooSmallAndUnknownModesAreNeverEntered) {
    // Each falls short of 320x240 in one direction: the first is too narrow and too low, the
    // second only too low. 32702 lies past the two modes.
    hl::SetDisplayModes({Mode(256, 224), Mode(320, 200)});
    InsideRun([] {
        const size_t start = hl::Journal().size();
        for (uint32_t command : {32700u, 32701u, 32702u})
            EXPECT_TRUE(HandleCommand(hl::MainWindow(), command));
        EXPECT_EQ(presentState.full_screen, 0);
        // The size is checked before the display is touched, so there is nothing to undo.
        EXPECT_TRUE(JournalSince(start).empty());
    });
}

TEST(FullScreenModes, LeavingRestoresTheWindowAndItsLayout) {
    hl::SetPalettised(true);
    hl::SetDisplayModes({Mode(640, 480), Mode(800, 600)});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        HandleCommand(hl::MainWindow(), 32701);  // another mode, directly
        // The first mode's palette was released on the way to the second; a leaked one would make
        // this 2.
        EXPECT_EQ(hl::DisplayState().palettesAlive, 1);
        EXPECT_EQ(hl::PrimarySurfaceState().width, 800);
        const size_t start = hl::Journal().size();
        HandleCommand(hl::MainWindow(), ID_WINDOWED);
        // The display goes back to its normal state before the palette and the surface are
        // released.
        EXPECT_EQ(JournalSince(start), (std::vector<std::string>{"SetCooperativeLevel 8", "RestoreDisplayMode",
                                                                 "ReleaseDisplayPalette", "ReleaseSurface"}));
        EXPECT_EQ(presentState.full_screen, 0);
        // The width of the headless desktop, not of either mode.
        EXPECT_EQ(hl::DisplayState().current.width, 1024);
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{0, 0, 320, 240}));
        EXPECT_EQ(hl::DisplayState().palettesAlive, 0);
        EXPECT_EQ(hl::DisplayState().surfacesAlive, 0);
    });
}

TEST(FullScreenModes, ShutDownReleasesTheFullScreenObjectsAfterTheWindow) {
    hl::SetPalettised(true);
    hl::SetDisplayModes({Mode(640, 480)});
    InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        // The last step of the run, so the journal then holds the shutdown alone. Full screen is
        // still on at this point.
        hl::ClearJournal();
    });
    // The palette and the surface are released after the window is destroyed but before the
    // display they came from.
    EXPECT_EQ(hl::Journal(), (std::vector<std::string>{"DestroyWindow", "UnregisterWindowClass Orbek Window",
                                                       "ReleaseDisplayPalette", "ReleaseSurface", "ReleaseDisplay",
                                                       "StopServices"}));
}

TEST(FullScreenModes, WindowCreationListsTheModesOfTheDisplay) {
    hl::SetDisplayModes({Mode(640, 480), Mode(320, 240, 8, platform::DDSCAPS_MODEX), Mode(1024, 768, 16)});
    InsideRun([] {
        platform::Menu* view = platform::SubMenu(platform::WindowMenu(hl::MainWindow()), 1);
        // The mode list is the last entry of the view menu, so its index is worked out from the
        // item count.
        platform::Menu* modes = platform::SubMenu(view, platform::MenuItemCount(view) - 1);
        // "&Windowed", the separator and the two 8-bit modes; the 16-bit one is not listed.
        ASSERT_EQ(platform::MenuItemCount(modes), 4);
        EXPECT_EQ(platform::MenuItemCommand(modes, 1), 0u);
        EXPECT_STREQ(platform::MenuItemText(modes, 2), "320x240 (8 bit color) (ModeX)");
        EXPECT_STREQ(platform::MenuItemText(modes, 3), "640x480 (8 bit color)");
    });
}

// WinMain's start-up and shut-down order, the argument vectors, and the main
// window's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/console.h"
#include "frontend/debug_log.h"
#include "frontend/emulator_run.h"
#include "frontend/main_window.h"
#include "frontend/overlay.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

using namespace frontend_harness;
namespace hl = platform::headless;

namespace {

// Runs the test in a fresh directory, where "debug.txt" lands.
class FrontendEntry : public ::testing::Test {
protected:
    // Returns an empty string when there is no log, so a test can compare with "" to show that
    // nothing was logged. The error_code overload keeps the existence check from throwing.
    std::string DebugText() {
        std::error_code ec;
        if (!std::filesystem::exists(dir_ / "debug.txt", ec))
            return {};
        return orbek_test::ReadTextFile(dir_ / "debug.txt");
    }
    // Must stay declared before cwd_, which takes its path from here.
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_{dir_.path()};
};

}  // namespace

// Compares the whole journal, so an extra, lost or reordered step fails. Shut-down mirrors
// start-up: the window goes before its class, as Win32 requires, then the display, and the
// services last.
TEST_F(FrontendEntry, StartsAndShutsDownInOrder) {
    EXPECT_EQ(RunWinMain({"orbek", "game.pce"}), 0);
    const std::vector<std::string> expected{
        "StartServices",
        "CreateDisplay 00000000",
        "InitializeDisplay 00000000",
        "RegisterWindowClass Orbek Window",
        "LoadBitmapResource 104",
        "CreateMainWindow Orbek/Win32",
        "ShowWindow",
        "RunEmulator",
        "DestroyWindow",
        "UnregisterWindowClass Orbek Window",
        "ReleaseDisplay",
        "StopServices",
    };
    EXPECT_EQ(hl::Journal(), expected);
    EXPECT_EQ(hl::MainWindow(), nullptr);
    EXPECT_FALSE(hl::ClassRegistered(MainWindowClass));
    EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST_F(FrontendEntry, SettingsAndWindowAtTheStartOfTheRun) {
    // Must come before the run starts, since joystick_enabled is settled during start-up; the next
    // test shows it at 0 with no joystick set.
    hl::SetJoystick({0x8000, 0x8000, 0});
    InsideRun([] {
        EXPECT_EQ(presentState.zoom, 1);
        EXPECT_EQ(presentState.frame_skip, 1);
        EXPECT_EQ(presentState.render_enabled, 0);
        EXPECT_EQ(frontEndFlags.joystick_enabled, 1);
        EXPECT_EQ(frontEndFlags.sound_enabled, 0);
        const hl::WindowState& w = hl::MainWindowState();
        EXPECT_EQ(w.title, "Orbek/Win32");
        EXPECT_EQ(w.className, "Orbek Window");
        EXPECT_EQ(w.clientWidth, 320);
        EXPECT_EQ(w.clientHeight, 240);
        EXPECT_EQ(w.iconResource, 102);
        EXPECT_EQ(w.showCommand, platform::SW_SHOWDEFAULT);
        EXPECT_TRUE(w.updated);
        EXPECT_EQ(w.timers, std::vector<uint32_t>{1});
        // At zoom 1 the picture fills the 320 by 240 client area exactly, with no border.
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{0, 0, 320, 240}));
    });
    EXPECT_EQ(emulatorRuns, 1);
}

TEST_F(FrontendEntry, NoJoystickLeavesTheJoystickOff) {
    InsideRun([] { EXPECT_EQ(frontEndFlags.joystick_enabled, 0); });
}

// One command line and the argument vector that WinMain should build from it.
struct VectorCase {
    const char* name;
    std::vector<std::string> words;
    // Without a value the dialog is cancelled. Cases that expect no dialog may still carry an
    // answer, so that an unwanted dialog would show up as "other.pce" in the vector.
    std::optional<std::string> dialogAnswer;
    bool dialogShown;
    std::vector<std::string> vector;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class ArgumentVector : public FrontendEntry, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(ArgumentVector, IsBuiltFromTheWordsOrTheDialog) {
    const VectorCase& c = GetParam();
    hl::AnswerOpenFileDialog(c.dialogAnswer);
    RunWinMain(c.words);
    EXPECT_EQ(recordedVector, c.vector);
    // Fatal on a mismatch, because the block below indexes the first dialog.
    ASSERT_EQ(hl::OpenFileDialogs().size(), c.dialogShown ? 1u : 0u);
    if (c.dialogShown) {
        const hl::ShownOpenFileDialog& d = hl::OpenFileDialogs()[0];
        EXPECT_TRUE(d.owned);
        const std::vector<std::pair<std::string, std::string>> filters{
            {"Turbo Grafx 16 Files (*.pce, *.rom)", "*.pce;*.rom"}, {"All Files", "*.*"}};
        EXPECT_EQ(d.filters, filters);
        EXPECT_EQ(d.selectedFilter, 1);
        EXPECT_EQ(d.defaultExtension, "pce");
        EXPECT_TRUE(d.explorerStyle);
    }
}

// A word after the program name suppresses the dialog, even if it is only an option, and a
// cancelled dialog still starts the run without a path. "-run" is appended last in each case; as
// ParseOptions lets the later option win, it overrides an earlier "-debug".
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentVector,
    ::testing::Values(
        VectorCase{"NoWordsDialogChosen", {"orbek"}, "/carts/my game.pce", true, {"orbek", "/carts/my game.pce", "-run"}},
        VectorCase{"NoWordsDialogCancelled", {"orbek"}, std::nullopt, true, {"orbek", "-run"}},
        VectorCase{"CartridgePath", {"orbek", "game.pce"}, "other.pce", false, {"orbek", "game.pce", "-run"}},
        VectorCase{"OptionsOnly", {"orbek", "-jp"}, "other.pce", false, {"orbek", "-jp", "-run"}},
        VectorCase{"PathWithSpacesIsOneWord", {"orbek", "my games/a b.pce"}, std::nullopt, false,
                   {"orbek", "my games/a b.pce", "-run"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Twenty words go in, counting the program name. The first 15 fill slots 0 to 14, "-run" takes
// slot 15, and the other 5 are counted in the log.
TEST_F(FrontendEntry, MoreThanFifteenWordsAreCutAndLogged) {
    std::vector<std::string> words{"orbek"};
    for (int i = 1; i < 20; ++i)
        words.push_back("-w" + std::to_string(i));
    RunWinMain(words);
    ASSERT_EQ(recordedVector.size(), 16u);
    EXPECT_EQ(recordedVector[14], "-w14");
    EXPECT_EQ(recordedVector[15], "-run");
    EXPECT_EQ(DebugText(), "command line: 5 words beyond the first 15 ignored\n");
}

// The largest command line that is not cut: the program name and 14 options, with "-run" as the
// sixteenth entry and nothing logged.
TEST_F(FrontendEntry, FifteenWordsFitWithRun) {
    std::vector<std::string> words{"orbek"};
    for (int i = 1; i < 15; ++i)
        words.push_back("-w" + std::to_string(i));
    RunWinMain(words);
    ASSERT_EQ(recordedVector.size(), 16u);
    EXPECT_EQ(recordedVector[15], "-run");
    EXPECT_EQ(DebugText(), "");
}

// A failure at one of the two display steps, with the traces it should leave.
struct DisplayFailureCase {
    const char* name;
    platform::HResult create, initialize;
    // Journal entries up to the failure only; the test appends the message box and the class
    // registration that follow in both cases.
    std::vector<std::string> journalStart;
    const char* log;
};

void PrintTo(const DisplayFailureCase& c, std::ostream* os) { *os << c.name; }

class DisplayFailure : public FrontendEntry, public ::testing::WithParamInterface<DisplayFailureCase> {};

TEST_P(DisplayFailure, LogsShowsTheBoxBeforeTheWindowAndRunsWindowed) {
    const DisplayFailureCase& c = GetParam();
    // Must be set before the run, because the display is created during start-up, ahead of the
    // window.
    hl::SetDisplayCreation(c.create, c.initialize);
    InsideRun([] {
        EXPECT_EQ(presentState.display, nullptr);
        // Only "&Windowed" in the mode submenu.
        platform::Menu* view = platform::SubMenu(platform::WindowMenu(hl::MainWindow()), 1);
        // The mode submenu is found by position, as the last item of the second top-level menu, so
        // moving menu entries breaks this lookup.
        platform::Menu* modes = platform::SubMenu(view, platform::MenuItemCount(view) - 1);
        EXPECT_EQ(platform::MenuItemCount(modes), 1);
    });
    std::vector<std::string> expected = c.journalStart;
    expected.push_back("MessageBox DirectDraw is not available on this system.");
    expected.push_back("RegisterWindowClass Orbek Window");
    const std::vector<std::string>& journal = hl::Journal();
    // Guards the iterator arithmetic below, which would run past the end of a shorter journal.
    ASSERT_GE(journal.size(), expected.size());
    // Compares only the beginning of the journal; the rest of the run is covered by the start-up
    // order test.
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + static_cast<long>(expected.size())), expected);
    // A display that was created but failed to initialise must be released exactly once. If
    // creation itself failed there is nothing to release. Failure codes are negative, hence the
    // sign test.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ReleaseDisplay"), c.initialize < 0 ? 1 : 0);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].caption, "Orbek/Win32");
    EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_ICONINFORMATION);
    // The box appears before the main window exists, so it cannot have an owner.
    EXPECT_FALSE(hl::MessageBoxes()[0].owned);
    EXPECT_EQ(DebugText(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFailure,
    ::testing::Values(
        DisplayFailureCase{"CreationFails", platform::DDERR_NODIRECTDRAWHW, platform::S_OK,
                           {"StartServices", "CreateDisplay 88760229"},
                           "Unable to create DirectDraw object (hr=88760229)\n"},
        DisplayFailureCase{"InitializationFails", platform::S_OK, platform::E_FAIL,
                           {"StartServices", "CreateDisplay 00000000", "InitializeDisplay 80004005", "ReleaseDisplay"},
                           "Unable to initialize DirectDraw object (hr=80004005)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bitmap is loaded while the window is being created, so its failure makes the creation fail.
// The box has an owner this time, and WinMain still returns 0.
TEST_F(FrontendEntry, FailedBitmapFailsTheWindowAndSkipsTheRun) {
    hl::FailNextBitmap(platform::E_OUTOFMEMORY);
    EXPECT_EQ(RunWinMain({"orbek", "game.pce"}), 0);
    EXPECT_EQ(emulatorRuns, 0);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].text, "Unable to create bitmap");
    EXPECT_EQ(hl::MessageBoxes()[0].caption, "Orbek/Win32");
    EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_ICONERROR);
    EXPECT_TRUE(hl::MessageBoxes()[0].owned);
    const std::vector<std::string>& j = hl::Journal();
    // Neither "RunEmulator" nor "DestroyWindow" may appear between these steps, but the class, the
    // display and the services are still given back.
    const std::vector<std::string> tail{"CreateMainWindow Orbek/Win32", "MessageBox Unable to create bitmap",
                                        "UnregisterWindowClass Orbek Window", "ReleaseDisplay", "StopServices"};
    ASSERT_GE(j.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(j.end() - static_cast<long>(tail.size()), j.end()), tail);
}

TEST_F(FrontendEntry, CloseAsksForTheStopAndTheWindowOutlivesTheRun) {
    InsideRun([] {
        // Makes sure the stop seen later comes from the close and was not already pending.
        ASSERT_FALSE(FrameInputNow().stop);
        hl::CloseWindow();
        // Presenting a frame pumps the waiting window messages, so the close is handled here.
        PresentFrame();
        EXPECT_TRUE(FrameInputNow().stop);
        EXPECT_NE(hl::MainWindow(), nullptr);  // destroyed only after the run returns
        // Default processing of WM_CLOSE would destroy the window at once, while the emulator is
        // still using it, so the message must not get that far.
        EXPECT_EQ(hl::DefaultProcessed(platform::WM_CLOSE), 0u);
    });
    EXPECT_EQ(hl::MainWindow(), nullptr);
    const std::vector<std::string>& j = hl::Journal();
    const auto run = std::find(j.begin(), j.end(), "RunEmulator");
    const auto destroy = std::find(j.begin(), j.end(), "DestroyWindow");
    EXPECT_LT(run, destroy);
}

TEST_F(FrontendEntry, ExitCommandClosesThroughTheQuitMessage) {
    InsideRun([] {
        ASSERT_FALSE(FrameInputNow().stop);
        // The command is posted, not sent, so it takes effect when the next frame pumps messages.
        hl::PostCommand(ID_EXIT);
        PresentFrame();
        EXPECT_TRUE(FrameInputNow().stop);
    });
}

TEST_F(FrontendEntry, SizeMessagesRecomputeTheLayoutOnlyWhenWindowed) {
    InsideRun([] {
        hl::ResizeClient(400, 300);
        // The 320 by 240 picture is centred: (400 - 320) / 2 = 40 at the left and (300 - 240) / 2
        // = 30 at the top, which puts the right and bottom edges at 360 and 270.
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{40, 30, 360, 270}));
        // Set directly, without a real mode switch, to reach only the branch that ignores size
        // messages. The rectangle must then keep its earlier value.
        presentState.full_screen = 1;
        hl::ResizeClient(320, 240);
        EXPECT_EQ(presentState.dst_rect, (platform::Rect{40, 30, 360, 270}));
    });
}

TEST_F(FrontendEntry, CursorInFullScreenAndMenuLoop) {
    InsideRun([] {
        platform::Window* w = hl::MainWindow();
        // Start-up may already have flipped to the desktop, so the check below counts from here.
        const uint32_t flipsBefore = hl::DisplayState().flipsToDesktop;
        // Windowed: every cursor update brings the menu forward and shows the arrow.
        hl::MoveMouse();
        EXPECT_EQ(presentState.menu_active, 1);
        EXPECT_TRUE(hl::MainWindowState().cursorVisible);
        EXPECT_EQ(hl::DisplayState().flipsToDesktop, flipsBefore + 1);
        EXPECT_EQ(hl::MainWindowState().menuBarRedraws, 1);

        // Full screen without P: the cursor goes away.
        presentState.full_screen = 1;
        // The windowed mouse move above left this at 1, which would keep the arrow visible in full
        // screen.
        presentState.menu_active = 0;
        // A result of 1 tells Windows that the cursor was dealt with, so default processing does
        // not put the arrow back.
        EXPECT_EQ(platform::SendMessage(w, platform::WM_SETCURSOR, 0, 0), 1);
        EXPECT_FALSE(hl::MainWindowState().cursorVisible);

        // P held: the next frame sets menu_active, and the mouse brings the arrow back.
        hl::SetKey(VK_P, true);
        PresentFrame();
        hl::MoveMouse();
        EXPECT_TRUE(hl::MainWindowState().cursorVisible);
        hl::SetKey(VK_P, false);
        // The key is sampled once per frame, so releasing P shows up in menu_active only after
        // another frame.
        PresentFrame();
        EXPECT_EQ(presentState.menu_active, 0);

        // An open menu holds menu_active until it closes.
        platform::SendMessage(w, platform::WM_ENTERMENULOOP, 0, 0);
        EXPECT_EQ(presentState.menu_active, 1);
        platform::SendMessage(w, platform::WM_EXITMENULOOP, 0, 0);
        EXPECT_EQ(presentState.menu_active, 0);
    });
}

TEST_F(FrontendEntry, PaletteMessages) {
    InsideRun([] {
        platform::Window* w = hl::MainWindow();
        // Realised at creation: nothing changes any more.
        EXPECT_EQ(platform::SendMessage(w, platform::WM_QUERYNEWPALETTE, 0, 0), 0);
        EXPECT_EQ(hl::MainWindowState().invalidations, 0);
        const uint32_t before = hl::DefaultProcessed(platform::WM_PALETTECHANGED);
        // The first parameter names the window that changed the palette. When it is this window,
        // the message goes to default processing; answering its own change by realising the
        // palette again could go on without end.
        platform::SendMessage(w, platform::WM_PALETTECHANGED, reinterpret_cast<uintptr_t>(w), 0);
        EXPECT_EQ(hl::DefaultProcessed(platform::WM_PALETTECHANGED), before + 1);
        // With another sender the window handles the message itself, so the default count stays
        // where it was.
        platform::SendMessage(w, platform::WM_PALETTECHANGED, 0, 0);
        EXPECT_EQ(hl::DefaultProcessed(platform::WM_PALETTECHANGED), before + 1);
        EXPECT_EQ(platform::SendMessage(w, platform::WM_ERASEBKGND, 0, 0), 0);
        EXPECT_EQ(hl::MainWindowState().backgroundFills, 1);
    });
}

// Two of the three commands reach default processing, so the count would change if the window
// began or ceased to handle one of them.
TEST_F(FrontendEntry, UnhandledCommandsGoToDefaultProcessing) {
    InsideRun([] {
        platform::Window* w = hl::MainWindow();
        platform::SendMessage(w, platform::WM_COMMAND, ID_FIT_TO_WINDOW, 0);
        platform::SendMessage(w, platform::WM_COMMAND, 12345, 0);
        platform::SendMessage(w, platform::WM_COMMAND, ID_ABOUT, 0);
        EXPECT_EQ(hl::DefaultProcessed(platform::WM_COMMAND), 2u);
    });
}

TEST_F(FrontendEntry, TimerOneUpdatesTheFrameRateEverySecond) {
    InsideRun([] {
        // The clock is not moved during these frames, so no timer tick falls among them.
        for (int i = 0; i < 30; ++i)
            PresentFrame();
        hl::SetClock(1000);
        PresentFrame();  // the pump delivers the tick: 30 frames in 1000 ms
        // The rate is kept in tenths: 30 frames in one second are 30.0 per second, stored as 300.
        // The frame that delivers the tick is not part of the count.
        EXPECT_EQ(frameRate.fps_tenths, 300);
        hl::SetClock(1500);
        PresentFrame();
        EXPECT_EQ(frameRate.fps_tenths, 300);  // no tick before the next second
    });
}

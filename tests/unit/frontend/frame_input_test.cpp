// What the front end hands the console for each frame: the pad record and
// the stop request from the keys and the joystick as the menu allows it, and
// whether the frame is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "core/console.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace hl = platform::headless;

TEST(FrameInput, JoystickOnlyWhileTheMenuEnablesIt) {
    hl::SetJoystick({0x1000, 0xF000, 2});  // left, down, button 2
    frontEndFlags.joystick_enabled = 0;
    EXPECT_EQ(FrameInputNow().pad, 0);
    frontEndFlags.joystick_enabled = 1;
    EXPECT_EQ(FrameInputNow().pad, PadLeft | PadDown | PadI);
    hl::UnplugJoystick();
    EXPECT_EQ(FrameInputNow().pad, 0);
}

TEST(FrameInput, EscapeAsksForTheStopAndHWakesThePad) {
    FrameInput input = FrameInputNow();
    EXPECT_FALSE(input.stop);
    EXPECT_FALSE(input.wake);
    hl::SetKey(VK_ESCAPE, true);
    input = FrameInputNow();
    EXPECT_TRUE(input.stop);
    EXPECT_FALSE(input.wake);
    hl::SetKey(VK_ESCAPE, false);
    hl::SetKey(VK_H, true);
    input = FrameInputNow();
    EXPECT_FALSE(input.stop);
    EXPECT_TRUE(input.wake);
}

namespace {

std::vector<bool> drawn;  // per presented frame: whether the console drew its lines

void RecordDrawing() {
    drawn.push_back(runningConsole->renderEnabled);
    if (drawn.size() == 9)
        RequestStop();
}

}  // namespace

// The first frame is not drawn; after it, the frames the presenter chose.
TEST(FrameInput, TheRunDrawsTheFramesThePresenterChose) {
    orbek_test::TempDir dir;
    orbek_test::ScopedCwd cwd(dir.path());
    drawn.clear();
    presentState.frame_skip = 4;
    framePresenterHook = RecordDrawing;
    const std::string rom = orbek_test::RomPath("red_screen").string();
    const char* const argv[] = {"orbek", rom.c_str(), "-run"};
    RunEmulator(3, argv);
    EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, false, true, false, false, false, true}));
}

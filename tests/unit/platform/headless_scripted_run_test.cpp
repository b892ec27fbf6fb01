// A scripted run as orbek-headless drives it, with a stand-in for the
// renderer that presents frames until a stop is asked for: the frame limit,
// the scripts' frames and the virtual clock meet in PresentFrame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "frontend/app_entry.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "support/running_console.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

namespace hl = platform::headless;

namespace {

hl::FrameScript* script;
std::vector<int32_t> skipSeen;  // frame_skip at the end of each frame
bool panKeyHeld[200];

void BeforeFrame() { script->BeforeFrame(); }

// Draws a picture of colour 0x1C and presents frames until the run stops.
int RendererStandIn(int, const char* const*) {
    const orbek_test::RunningConsole running;
    Console& con = running.con;
    con.vdc.registers[11] = 39;
    while (!FrameInputNow().stop && presentState.frame_counter < 1000) {
        for (auto& line : con.frameBuffer.lines)
            std::memset(line, 0x1C, sizeof line);
        PresentFrame();
        skipSeen.push_back(presentState.frame_skip);
        panKeyHeld[presentState.frame_counter] = platform::KeyHeld(VK_PRIOR);
    }
    return 0;
}

void RunScripted(hl::FrameScript& s) {
    script = &s;
    skipSeen.clear();
    std::fill(std::begin(panKeyHeld), std::end(panKeyHeld), false);
    framePresenterHook = BeforeFrame;
    emulatorEntry = RendererStandIn;
    hl::SetCommandLine({"orbek-headless", "game.pce"});
    WinMain(platform::SW_SHOWDEFAULT);
}

}  // namespace

TEST(ScriptedRun, FrameLimitEndsTheRunAfterExactlyThatManyFrames) {
    hl::FrameScript s({}, {}, 70);
    RunScripted(s);
    EXPECT_EQ(s.frames(), 70u);
    EXPECT_EQ(presentState.frame_counter, 70);
    EXPECT_EQ(hl::MainWindow(), nullptr);
    // The tick at 1000 ms came at the start of frame 61, after 60 frames.
    EXPECT_EQ(frameRate.fps_tenths, 600);
    const hl::WindowPicture picture = hl::LastWindowPicture();
    ASSERT_EQ(picture.pixels.size(), 320u * 240u);
    EXPECT_EQ(picture.pixels[120 * 320 + 160], 0x1C);
    uint32_t row0;
    std::memcpy(&row0, picture.pixels.data(), 4);
    EXPECT_EQ(row0, fontGlyphs.rows['6'][0]);  // "60.0 fps" in the corner
}

TEST(ScriptedRun, ScriptedKeysAndCommandsArriveInTheirFrames) {
    hl::FrameScript s({{5, VK_PRIOR, true}, {8, VK_PRIOR, false}}, {{10, ID_SHOW_EVERY_OTHER_FRAME}}, 20);
    RunScripted(s);
    ASSERT_EQ(skipSeen.size(), 20u);
    EXPECT_EQ(skipSeen[8], 1);   // frame 9
    EXPECT_EQ(skipSeen[9], 4);   // frame 10: the command was dispatched in its pump
    EXPECT_FALSE(panKeyHeld[4]);
    EXPECT_TRUE(panKeyHeld[5]);
    EXPECT_TRUE(panKeyHeld[7]);
    EXPECT_FALSE(panKeyHeld[8]);
}

// PresentFrame allocates nothing, in a window and in full screen, timer ticks
// and frame skipping included. Every allocation of this test program is
// counted (support/allocation_count.cpp).
#include <gtest/gtest.h>

#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "support/allocation_count.h"

namespace hl = platform::headless;

namespace {

long AllocationsOver(int frames) {
    const long before = Allocations();
    for (int i = 0; i < frames; ++i) {
        hl::AdvanceClock(17);  // crosses a timer tick every 59 frames
        PresentFrame();
    }
    return Allocations() - before;
}

}  // namespace

TEST(PresentFrameAllocations, NoneInAWindow) {
    frontend_harness::InsideRun([] {
        PresentFrame();
        EXPECT_EQ(AllocationsOver(200), 0);
        presentState.frame_skip = 4;
        EXPECT_EQ(AllocationsOver(200), 0);
        EXPECT_GT(presentState.frame_counter, 400);
    });
}

TEST(PresentFrameAllocations, NoneInFullScreen) {
    hl::SetDisplayModes({{640, 480, 8, 0}});
    frontend_harness::InsideRun([] {
        HandleCommand(hl::MainWindow(), 32700);
        presentState.vsync_enabled = 1;
        PresentFrame();
        EXPECT_EQ(AllocationsOver(200), 0);
        EXPECT_EQ(hl::PrimarySurfaceState().unlocks, 201u);
    });
}

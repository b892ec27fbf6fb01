// PresentFrame allocates nothing, in a window and in full screen, timer ticks
// and frame skipping included. Every allocation of this test program is
// counted here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/host.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"

namespace {
std::atomic<long> allocations;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
// The replacement pair is malloc and free; the compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

namespace hl = platform::headless;

namespace {

long AllocationsOver(int frames) {
    const long before = allocations;
    for (int i = 0; i < frames; ++i) {
        hl::AdvanceClock(17);  // crosses a timer tick every 59 frames
        PresentFrame();
    }
    return allocations - before;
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

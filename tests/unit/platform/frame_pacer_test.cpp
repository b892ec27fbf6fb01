// Real-time pacing: frames end at exact sixtieths of a second from the start,
// a late frame does not make the next one shorter than the schedule, and a
// pacer far behind starts afresh instead of racing.
#include <gtest/gtest.h>

#include "platform/frame_pacer.h"

namespace {

constexpr int64_t Ms = 1'000'000;

struct Step {
    int64_t now;  // ns
    bool unpaced;
    int64_t wait;  // expected answer
};

void RunSteps(const std::vector<Step>& steps) {
    platform::FramePacer pacer;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(pacer.Wait(steps[i].now, steps[i].unpaced), steps[i].wait) << "step " << i;
}

}  // namespace

TEST(FramePacer, FramesEndAtExactSixtiethsOfASecond) {
    RunSteps({
        {0, false, 0},                    // the first frame starts the clock
        {5 * Ms, false, 11'666'666},      // 1/60 s = 16 666 666 ns, rounded down
        {16'666'666, false, 0},           // frame 1 over
        {20 * Ms, false, 13'333'333},     // frame 2 ends at 33 333 333
        {33'333'333, false, 0},
        {999'999'999, false, 0},          // far behind: starts afresh from here
        {1'000'000'000, false, 16'666'665},
    });
}

TEST(FramePacer, ALateFrameIsMadeUpByTheNextWithinTheLag) {
    RunSteps({
        {0, false, 0},
        {30 * Ms, false, 0},           // frame 1 ended at 16.7 ms; 13.3 ms late
        {31 * Ms, false, 2'333'333},   // frame 2 still ends on schedule, at 33.3 ms
    });
}

TEST(FramePacer, UnpacedFramesEndAtOnceAndThePaceRestartsFromTheLast) {
    RunSteps({
        {0, false, 0},
        {1 * Ms, true, 0},
        {2 * Ms, true, 0},
        {3 * Ms, false, 15'666'666},  // one frame period after the last unpaced one
    });
}

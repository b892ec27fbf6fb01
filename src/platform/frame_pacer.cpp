/*
 * Turns a frame count into deadlines measured from one start time, and moves that start when the
 * pace cannot go on from it.
 */
#include "platform/frame_pacer.h"

namespace platform {

namespace {
constexpr int64_t Second = 1'000'000'000;
}

// Multiplying before dividing keeps the thirds of a nanosecond from adding up: frame 1 ends
// 16666666 ns after start_, frame 3 at exactly 50000000.
int64_t FramePacer::FrameEnd(int64_t frame) const { return start_ + frame * Second / FramesPerSecond; }

int64_t FramePacer::Wait(int64_t now, bool unpaced) {
    if (!started_ || unpaced) {
        started_ = true;
        start_ = now;
        frames_ = 0;
        return 0;
    }
    const int64_t end = FrameEnd(frames_ + 1);
    if (now < end)
        return end - now;
    ++frames_;
    if (now - end > MaxLagFrames * Second / FramesPerSecond) {
        start_ = now;
        frames_ = 0;
    }
    return 0;
}

}  // namespace platform

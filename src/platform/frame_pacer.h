// Real time for the desktop platforms. The console runs unpaced; the desktop
// platforms hold each emulated frame to the console's 60 per second in their
// message pump: when a frame's pump finds the queue empty it waits (answering
// events meanwhile) until the frame's time is up.
//
//   FramePacer::Wait   how long the frame just emulated still has to last
//
// Time is in nanoseconds of a monotonic clock the platform chooses. Frame n
// ends at start + n/60 s exactly, so the rate does not drift; a pacer that
// falls more than MaxLagFrames behind (a slow host, a modal dialog, a stop in
// a debugger) starts afresh from now instead of racing to catch up.
#pragma once

#include <cstdint>

namespace platform {

class FramePacer {
public:
    static constexpr int64_t FramesPerSecond = 60;
    static constexpr int64_t MaxLagFrames = 3;

    // Nanoseconds to wait before the frame just emulated is over; 0 when it
    // is, and then the next frame's time begins. Unpaced (fast-forward), every
    // frame is over at once and the pace starts again from the last one.
    int64_t Wait(int64_t now, bool unpaced);

private:
    int64_t FrameEnd(int64_t frame) const;

    bool started_ = false;
    int64_t start_ = 0;   // when frame 0 began
    int64_t frames_ = 0;  // frames over since start_
};

}  // namespace platform

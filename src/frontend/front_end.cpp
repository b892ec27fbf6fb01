#include "frontend/front_end.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/debug_log.h"
#include "platform/platform.h"

void front_end_detail::NoFrontEnd() {
    std::fprintf(stderr, "the front end was used with no FrontEnd alive\n");
    std::abort();
}

FrontEnd::FrontEnd() {
    if (front_end_detail::live) {
        std::fprintf(stderr, "a second FrontEnd while one is alive\n");
        std::abort();
    }
    front_end_detail::live = this;
}

// The stream first (it joins the worker), then what refers to the platform's
// objects, while they still exist.
FrontEnd::~FrontEnd() {
    sound_switch(presentState.window, false);  // nothing when closed
    ReleaseFullScreenObjects();
    CloseWindowPresentation(presentState.window);  // the window bitmap and palette
    if (presentState.display)
        platform::ReleaseDisplay(presentState.display);
    CloseDebugLog();
    front_end_detail::live = nullptr;
}

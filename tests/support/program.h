// What a test case of the front end makes for itself: the headless platform
// and, on it, a front end, as a program has them at start-up. Both go at the
// end of the case, the front end first, with whatever they still hold.
//
//   Program   the platform and the front end of one case
#pragma once

#include "frontend/front_end.h"
#include "platform/headless/headless.h"

namespace orbek_test {

struct Program {
    platform::headless::Platform platform;
    FrontEnd frontEnd;
};

}  // namespace orbek_test

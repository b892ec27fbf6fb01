#include "support/program_start.h"

#include <gtest/gtest.h>

#include "frontend/front_end_reset.h"
#include "platform/headless/headless.h"

// The front end first: it still refers to the platform's objects.
void ResetToProgramStart() {
    ResetFrontEnd();
    platform::headless::ResetPlatform();
}

namespace {

class ProgramStartListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetToProgramStart(); }
};

// Before main: gtest_main's main runs the cases.
const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramStartListener);
    return true;
}();

}  // namespace

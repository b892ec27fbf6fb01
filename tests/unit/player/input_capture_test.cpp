/*
 * Checks that a key or a button drives one pad input at a time: assigning it to an input takes it
 * from the one that had it. Each case starts from a fresh copy of the default bindings and changes
 * it step by step, so later checks depend on earlier assignments.
 */
#include "player/input_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(InputCapture, AKeyDrivesOneInput) {
    auto b = player::DefaultBindings();
    // Left Shift was the first of PadI's two keys, so the remaining Right Shift moves up into the
    // first place.
    player::AssignKey(b, player::PadTurboI, "Left Shift");
    EXPECT_EQ(b[player::PadTurboI].keys, (std::array<std::string, 2>{"Left Shift", ""}));
    EXPECT_EQ(b[player::PadI].keys, (std::array<std::string, 2>{"Right Shift", ""}));  // its second key stays
    // The new key replaces both places, so Right Shift is gone as well.
    player::AssignKey(b, player::PadI, "Z");
    EXPECT_EQ(b[player::PadI].keys, (std::array<std::string, 2>{"Z", ""}));
    player::AssignKey(b, player::PadRun, "Keypad Enter");
    EXPECT_EQ(b[player::PadRun].keys, (std::array<std::string, 2>{"Keypad Enter", ""}));
    player::AssignKey(b, player::PadSelect, "Z");
    EXPECT_EQ(b[player::PadI].keys, (std::array<std::string, 2>{"", ""}));
    EXPECT_EQ(b[player::PadSelect].keys[0], "Z");
    EXPECT_EQ(b[player::PadI].button, "b");  // buttons untouched by keys
}

TEST(InputCapture, AButtonDrivesOneInput) {
    auto b = player::DefaultBindings();
    player::AssignButton(b, player::PadTurboII, "a");
    EXPECT_EQ(b[player::PadTurboII].button, "a");
    EXPECT_EQ(b[player::PadII].button, "");
    EXPECT_EQ(b[player::PadII].keys, player::DefaultBindings()[player::PadII].keys);
    player::AssignButton(b, player::PadII, "x");
    EXPECT_EQ(b[player::PadII].button, "x");
    EXPECT_EQ(b[player::PadTurboII].button, "a");
}

}  // namespace

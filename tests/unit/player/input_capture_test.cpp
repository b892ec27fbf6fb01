/*
 * Checks the rules for changing the pad's bindings, on fresh copies of the defaults. Assigning a
 * key or a button takes it from the input that had it, while swapping gives that input something
 * back. KeyOwner finds the other input holding a key, and answers PadInputCount when there is
 * none.
 */
#include "player/input_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(InputCapture, AKeyDrivesOneInput) {
    auto b = player::DefaultBindings();
    player::AssignKey(b, player::PadTurboI, "Left Shift");
    EXPECT_EQ(b[player::PadTurboI].keys, (std::array<std::string, 2>{"Left Shift", ""}));
    // Left Shift was the first of its two keys; the second moves up, leaving no gap in front.
    EXPECT_EQ(b[player::PadI].keys, (std::array<std::string, 2>{"Right Shift", ""}));  // its second key stays
    player::AssignKey(b, player::PadI, "Z");
    EXPECT_EQ(b[player::PadI].keys, (std::array<std::string, 2>{"Z", ""}));
    // Keypad Enter is already Run's second key. Assigning it makes it the only one, not a double.
    player::AssignKey(b, player::PadRun, "Keypad Enter");
    EXPECT_EQ(b[player::PadRun].keys, (std::array<std::string, 2>{"Keypad Enter", ""}));
    player::AssignKey(b, player::PadSelect, "Z");
    // Z was its only key, so the input is left without any.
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

// A key in use goes to the new input; the input that had it takes the new
// input's first key in its place.
TEST(InputCapture, ASwapTradesTheKeys) {
    struct Case {
        player::PadInput input;
        const char* key;
        player::PadInput owner;
        std::array<std::string, 2> inputKeys, ownerKeys;
    };
    // The key given back takes the very place of the lost one: Space lands first when Left Ctrl
    // goes, second when Right Ctrl goes.
    const Case cases[] = {
        {player::PadSelect, "Left Ctrl", player::PadII, {"Left Ctrl", ""}, {"Space", "Right Ctrl"}},
        {player::PadSelect, "Right Ctrl", player::PadII, {"Right Ctrl", ""}, {"Left Ctrl", "Space"}},
        {player::PadTurboI, "Up", player::PadUp, {"Up", ""}, {"", ""}},  // turbo I has no key to give
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto b = player::DefaultBindings();
        EXPECT_EQ(player::KeyOwner(b, c.input, c.key), c.owner);
        player::SwapKey(b, c.input, c.key);
        EXPECT_EQ(b[c.input].keys, c.inputKeys);
        EXPECT_EQ(b[c.owner].keys, c.ownerKeys);
        // The key now belongs to the asking input itself, which does not count as another owner.
        EXPECT_EQ(player::KeyOwner(b, c.input, c.key), player::PadInputCount);
    }
    auto b = player::DefaultBindings();
    EXPECT_EQ(player::KeyOwner(b, player::PadI, "Z"), player::PadInputCount);
    EXPECT_EQ(player::KeyOwner(b, player::PadI, "Left Shift"), player::PadInputCount) << "its own key";
}

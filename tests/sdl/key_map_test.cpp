// The virtual-key codes the console and front end poll, read from SDL's
// keyboard-state array.
#include "platform/sdl/key_map.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/sdl/sdl_platform.h"
#include "platform/virtual_keys.h"

namespace {

using platform::sdl::VirtualKeyDown;

// The pad mapping and turbo rate are a Platform's, at their defaults.
class KeyMap : public testing::Test {
    // gtest builds a new fixture for each test, so a mapping or turbo rate that one test sets does
    // not reach the next.
    platform::sdl::Platform platform;
};
using Turbo = KeyMap;

// Each row is checked twice against the same array, first with nothing held and then with one
// scancode set, so a true answer can only come from that key.
TEST_F(KeyMap, EachKeyTheProgramPollsIsDownThroughItsPhysicalKeys) {
    struct Case {
        uint8_t virtualKey;
        SDL_Scancode pressed;
    };
    // VK_RETURN, VK_SHIFT and VK_CONTROL have two rows each, because either physical key must hold
    // them down on its own. Letters and digits are given as characters, which are their own
    // virtual-key codes.
    const Case cases[] = {
        {VK_TAB, SDL_SCANCODE_TAB},         {VK_RETURN, SDL_SCANCODE_RETURN},   {VK_RETURN, SDL_SCANCODE_KP_ENTER},
        {VK_SHIFT, SDL_SCANCODE_LSHIFT},    {VK_SHIFT, SDL_SCANCODE_RSHIFT},    {VK_CONTROL, SDL_SCANCODE_LCTRL},
        {VK_CONTROL, SDL_SCANCODE_RCTRL},   {VK_ESCAPE, SDL_SCANCODE_ESCAPE},   {VK_SPACE, SDL_SCANCODE_SPACE},
        {VK_PRIOR, SDL_SCANCODE_PAGEUP},    {VK_NEXT, SDL_SCANCODE_PAGEDOWN},   {VK_LEFT, SDL_SCANCODE_LEFT},
        {VK_UP, SDL_SCANCODE_UP},           {VK_RIGHT, SDL_SCANCODE_RIGHT},     {VK_DOWN, SDL_SCANCODE_DOWN},
        {VK_H, SDL_SCANCODE_H},             {VK_P, SDL_SCANCODE_P},             {'A', SDL_SCANCODE_A},
        {'Z', SDL_SCANCODE_Z},              {'0', SDL_SCANCODE_0},              {'1', SDL_SCANCODE_1},
        {'9', SDL_SCANCODE_9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key " << int(c.virtualKey) << ", scancode " << int(c.pressed));
        // The array is zeroed for each row, or a key left down by an earlier row could answer for
        // this one.
        std::array<uint8_t, SDL_NUM_SCANCODES> state{};
        EXPECT_FALSE(VirtualKeyDown(c.virtualKey, state.data(), SDL_NUM_SCANCODES));
        state[c.pressed] = 1;
        EXPECT_TRUE(VirtualKeyDown(c.virtualKey, state.data(), SDL_NUM_SCANCODES));
    }
}

TEST_F(KeyMap, OtherKeysDoNotCount) {
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    // The keypad's 0 is held here while '0' is expected up: only the digit in the top row counts
    // for it.
    state[SDL_SCANCODE_Q] = state[SDL_SCANCODE_LALT] = state[SDL_SCANCODE_KP_0] = state[SDL_SCANCODE_F1] = 1;
    for (const uint8_t key : {uint8_t{VK_TAB}, uint8_t{VK_SHIFT}, uint8_t{VK_ESCAPE}, uint8_t{VK_H}, uint8_t{'0'},
                              uint8_t{'P'}, uint8_t{0x70}, uint8_t{0xFF}})
        EXPECT_FALSE(VirtualKeyDown(key, state.data(), SDL_NUM_SCANCODES)) << int(key);
}

TEST_F(KeyMap, AShortStateArrayIsNotReadBeyondItsEnd) {
    // The array SDL hands over may be shorter than a scancode's number.
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    // With every element set, a read past the count passed in would find a key down and turn the
    // expected false into true. The array itself has full size, so such a read still lands inside
    // it.
    state.fill(1);
    // The count must be above the scancode for its element to exist, so RETURN + 1 is the shortest
    // array that still holds Return. Passing SDL_SCANCODE_DOWN itself, as the next check does,
    // stops one element short of it.
    EXPECT_TRUE(VirtualKeyDown(VK_RETURN, state.data(), SDL_SCANCODE_RETURN + 1));
    EXPECT_FALSE(VirtualKeyDown(VK_DOWN, state.data(), SDL_SCANCODE_DOWN));
    // Right Shift has a higher scancode than left Shift, so this count leaves both out.
    EXPECT_FALSE(VirtualKeyDown(VK_SHIFT, state.data(), SDL_SCANCODE_LSHIFT));
}

// The pad's keys follow the mapping; the other keys the program polls do not move.
TEST_F(KeyMap, RemappedPadKeysReplaceTheirDefaults) {
    using namespace platform::sdl;
    PadMapping m = DefaultPadMapping();
    m.keys[PadKeyI] = {SDL_SCANCODE_Z, SDL_SCANCODE_UNKNOWN};
    m.keys[PadKeyRun] = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_KP_5};
    // With both places unknown the button has no key left, so the arrow no longer gives VK_UP.
    m.keys[PadKeyUp] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
    SetPadMapping(m);
    struct Case {
        uint8_t virtualKey;
        SDL_Scancode pressed;
        bool down;
    };
    const Case cases[] = {
        {VK_SHIFT, SDL_SCANCODE_Z, true},         {VK_SHIFT, SDL_SCANCODE_LSHIFT, false},
        {VK_SHIFT, SDL_SCANCODE_RSHIFT, false},   {VK_RETURN, SDL_SCANCODE_KP_5, true},
        {VK_RETURN, SDL_SCANCODE_ESCAPE, true},   {VK_RETURN, SDL_SCANCODE_RETURN, false},
        {VK_ESCAPE, SDL_SCANCODE_ESCAPE, true},   {VK_UP, SDL_SCANCODE_UP, false},
        {VK_CONTROL, SDL_SCANCODE_LCTRL, true},   {'Z', SDL_SCANCODE_Z, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key " << int(c.virtualKey) << ", scancode " << int(c.pressed));
        std::array<uint8_t, SDL_NUM_SCANCODES> state{};
        state[c.pressed] = 1;
        EXPECT_EQ(VirtualKeyDown(c.virtualKey, state.data(), SDL_NUM_SCANCODES), c.down);
    }
    // Setting the defaults again takes effect at the next poll, with left Shift back on VK_SHIFT.
    SetPadMapping(DefaultPadMapping());
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    state[SDL_SCANCODE_LSHIFT] = 1;
    EXPECT_TRUE(VirtualKeyDown(VK_SHIFT, state.data(), SDL_NUM_SCANCODES));
}

// Over one second a held turbo button goes down exactly `rate` times, each
// press half of its period.
TEST_F(Turbo, PressesPerSecondAtEveryRate) {
    // 10 and 30 are the limits that SetTurboRate clamps to.
    for (int rate = 10; rate <= 30; ++rate) {
        int presses = 0, downMilliseconds = 0;
        bool before = false;
        for (uint64_t ms = 1000; ms < 2000; ++ms) {
            const bool down = platform::sdl::TurboPressed(ms, rate);
            // A press is counted where up turns to down, while the line after adds every
            // millisecond spent down.
            presses += down && !before;
            downMilliseconds += down;
            before = down;
        }
        // At rate 30 a period is 33.3 ms, which does not fit whole milliseconds, so the count may
        // be off by one.
        EXPECT_NEAR(presses, rate, 1) << rate;
        // The slack is two milliseconds a press: 20 at rate 10, 60 at rate 30.
        EXPECT_NEAR(downMilliseconds, 500, 2 * rate) << rate;
    }
}

TEST_F(Turbo, TurboKeysPressButtonsIAndIIInTheirDownHalf) {
    using namespace platform::sdl;
    PadMapping m = DefaultPadMapping();
    m.keys[PadKeyTurboI] = {SDL_SCANCODE_A, SDL_SCANCODE_UNKNOWN};
    m.keys[PadKeyTurboII] = {SDL_SCANCODE_S, SDL_SCANCODE_UNKNOWN};
    SetPadMapping(m);
    SetTurboRate(20);  // 50 ms a press: down 0..24, up 25..49
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    state[SDL_SCANCODE_A] = 1;
    // 1010 is 10 ms into its 50 ms period and so in the down half; 1030 is 30 ms in and up. The
    // times 1060 and 1080 below fall at the same two points of the next period.
    EXPECT_TRUE(VirtualKeyDown(VK_SHIFT, state.data(), SDL_NUM_SCANCODES, 1010));
    EXPECT_FALSE(VirtualKeyDown(VK_SHIFT, state.data(), SDL_NUM_SCANCODES, 1030));
    EXPECT_FALSE(VirtualKeyDown(VK_CONTROL, state.data(), SDL_NUM_SCANCODES, 1010));
    state[SDL_SCANCODE_A] = 0;
    state[SDL_SCANCODE_S] = 1;
    EXPECT_TRUE(VirtualKeyDown(VK_CONTROL, state.data(), SDL_NUM_SCANCODES, 1060));
    EXPECT_FALSE(VirtualKeyDown(VK_CONTROL, state.data(), SDL_NUM_SCANCODES, 1080));
    EXPECT_FALSE(VirtualKeyDown(VK_SHIFT, state.data(), SDL_NUM_SCANCODES, 1060));
    EXPECT_FALSE(VirtualKeyDown(VK_SPACE, state.data(), SDL_NUM_SCANCODES, 1060));  // turbo is I and II only
    // Rates out of range are clamped, not refused: 99 becomes 30 and 0 becomes 10.
    SetTurboRate(99);
    EXPECT_EQ(TurboRate(), 30);
    SetTurboRate(0);
    EXPECT_EQ(TurboRate(), 10);
}

}  // namespace

// The scripts of orbek-headless and the per-frame driver.
#include <gtest/gtest.h>

#include "frontend/menu.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "support/program.h"

namespace hl = platform::headless;

TEST(KeyByName, NamesLettersDigitsAndCodes) {
    // A code of -1 marks a name that must be refused. Letters and key names match in either case,
    // and hexadecimal codes run from 0x01 to 0xFF, so both 0x00 and 0x100 fail.
    const std::pair<const char*, int> cases[] = {
        {"H", 0x48},      {"h", 0x48},     {"UP", 0x26},      {"down", 0x28},   {"LEFT", 0x25},  {"RIGHT", 0x27},
        {"RETURN", 0x0D}, {"ESCAPE", 0x1B}, {"SPACE", 0x20},  {"SHIFT", 0x10},  {"CONTROL", 0x11},
        {"PAGEUP", 0x21}, {"PAGEDOWN", 0x22}, {"P", 0x50},    {"7", 0x37},      {"0x41", 0x41},  {"0XFF", 0xFF},
        {"", -1},         {"0x", -1},      {"0x100", -1},     {"0x00", -1},     {"HOME", -1},    {"0x4G", -1},
        {"AB", -1},
    };
    for (const auto& [name, code] : cases) {
        uint8_t key = 0;
        EXPECT_EQ(hl::KeyByName(name, key), code >= 0) << name;
        if (code >= 0) {
            // The key is compared only after a success; for a refused name its value is left open.
            EXPECT_EQ(key, code) << name;
        }
    }
}

TEST(ParseKeyScript, PairsAndErrors) {
    std::vector<hl::KeyEvent> events;
    std::string error;
    // Events keep the order of the script and are not sorted by frame: the entry for frame 3 stays
    // last, behind frame 12.
    ASSERT_TRUE(hl::ParseKeyScript("10:H+,12:H-,3:0x26+", events, error));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].frame, 10u);
    EXPECT_EQ(events[0].key, 0x48);
    EXPECT_TRUE(events[0].held);
    EXPECT_FALSE(events[1].held);
    EXPECT_EQ(events[2].key, 0x26);
    // An empty script is valid, and it must also clear the three events left from the call before.
    EXPECT_TRUE(hl::ParseKeyScript("", events, error));
    EXPECT_TRUE(events.empty());
    // Frames count from 1, so 0 is refused, as are a missing sign, a trailing comma and a frame
    // number too large for 32 bits.
    for (const char* bad : {"H+", "0:H+", "10:H", "10:+", "x:H+", "10:H+,", "10:NOPE+", "-1:H+", "99999999999:H+"}) {
        EXPECT_FALSE(hl::ParseKeyScript(bad, events, error)) << bad;
        EXPECT_NE(error.find("bad key script entry"), std::string::npos);
    }
}

TEST(ParseMenuScript, PairsAndErrors) {
    std::vector<hl::MenuEvent> events;
    std::string error;
    ASSERT_TRUE(hl::ParseMenuScript("1:40013,30:40012", events, error));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].frame, 30u);
    EXPECT_EQ(events[1].command, 40012u);
    // Command 70000 is refused because it does not fit in 16 bits, whose largest value is 65535.
    for (const char* bad : {"40013", "1:", "1:abc", "1:70000", "0:40013", "1:-5"})
        EXPECT_FALSE(hl::ParseMenuScript(bad, events, error)) << bad;
}

// Frame n starts at (n - 1) * 1000 / 60 ms, rounded down: 0 for frame 1, 16 for frame 2, 33 for
// frame 3. Keys change before their frame begins, so they can be read as soon as BeforeFrame
// returns.
TEST(FrameScript, ClockKeysCommandsAndTheLastFrame) {
    const orbek_test::Program program;
    hl::FrameScript script({{2, VK_H, true}, {3, VK_H, false}}, {{2, ID_DOUBLE_SIZE}}, 3);
    platform::Message m{};
    script.BeforeFrame();
    EXPECT_EQ(platform::Milliseconds(), 0u);
    EXPECT_FALSE(platform::KeyHeld(VK_H));
    script.BeforeFrame();
    EXPECT_EQ(platform::Milliseconds(), 16u);
    EXPECT_TRUE(platform::KeyHeld(VK_H));
    script.BeforeFrame();
    EXPECT_EQ(platform::Milliseconds(), 33u);
    EXPECT_FALSE(platform::KeyHeld(VK_H));
    EXPECT_EQ(script.frames(), 3u);
    // Going on past the limit of 3 works here because the limit only asks a window to close, and
    // the clock still advances with each call.
    for (int i = 4; i <= 61; ++i)
        script.BeforeFrame();
    EXPECT_EQ(platform::Milliseconds(), 1000u);  // 60 frames are one second
    // No window here: the posted command and the close went nowhere.
    EXPECT_FALSE(platform::PeekMessage(m));
}

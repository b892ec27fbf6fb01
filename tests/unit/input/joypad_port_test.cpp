// The joypad port: what the program reads after a write, from the frame's
// input record at the time of that write; and, through the front end's record
// of the keys and the joystick held, what the player's keys make it read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/io_page.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "input/joypad.h"
#include "platform/headless/headless.h"
#include "support/fresh_console.h"

namespace {

namespace headless = platform::headless;
using orbek_test::FreshConsole;

constexpr uint16_t Port = 0x1000;

// The input record for the frames that follow, from the keys and joystick
// held now, as the front end takes it before each frame.
void TakeInput(Console& con) { SetInput(con, FrameInputNow()); }

struct PadCase {
    const char* name;
    uint16_t mode;                     // JoypadMode as the options left it
    std::vector<uint8_t> liveWrites;   // earlier writes, each made with H held (empty: none)
    std::vector<uint8_t> keys;         // held during the write under test
    std::optional<platform::JoystickPosition> joystick;  // nullopt: unplugged
    uint8_t region;
    uint8_t written;
    uint8_t expected;                  // what a read returns afterwards
    int32_t joystickEnabled = 1;       // the Enable Joystick menu item
};

constexpr platform::JoystickPosition Centre{0x8000, 0x8000, 0};

class PadPort : public ::testing::TestWithParam<PadCase> {
protected:
    void SetUp() override {
        headless::ReleaseAllKeys();
        headless::UnplugJoystick();
    }

    FreshConsole fresh;
    Console& con = fresh.con;
};

TEST_P(PadPort, ReadAfterWrite) {
    const PadCase& c = GetParam();
    con.pad.JoypadMode = c.mode;
    con.pad.region = c.region;
    frontEndFlags.joystick_enabled = c.joystickEnabled;
    WriteIo(con, Port, 0x01);  // one write while not live, as every game's first read does
    headless::SetKey(VK_H, true);
    TakeInput(con);
    for (uint8_t value : c.liveWrites)
        WriteIo(con, Port, value);
    headless::SetKey(VK_H, false);

    for (uint8_t key : c.keys)
        headless::SetKey(key, true);
    if (c.joystick)
        headless::SetJoystick(*c.joystick);
    TakeInput(con);
    WriteIo(con, Port, c.written);
    EXPECT_EQ(ReadIo(con, Port), c.expected);
}

// The pad is made live by one write with H held; select line = bit 0 of the value.
const std::vector<uint8_t> Live{0x00};

INSTANTIATE_TEST_SUITE_P(
    Table, PadPort,
    ::testing::Values(
        // Not live (the default mode 2, or "-noanalog"): nothing is ever pressed.
        PadCase{"DefaultUs", 2, {}, {VK_UP, VK_RETURN}, Centre, 0x40, 0x01, 0x4F},
        PadCase{"DefaultJapan", 2, {}, {VK_UP}, Centre, 0x00, 0x01, 0x0F},
        PadCase{"NoAnalogSelectZero", 0, {}, {VK_RETURN}, std::nullopt, 0x40, 0x00, 0x4F},
        // Live, select line 1: the directions.
        PadCase{"Up", 2, Live, {VK_UP}, std::nullopt, 0x40, 0x01, 0x4E},
        PadCase{"Right", 2, Live, {VK_RIGHT}, std::nullopt, 0x40, 0x01, 0x4D},
        PadCase{"Down", 2, Live, {VK_DOWN}, std::nullopt, 0x40, 0x01, 0x4B},
        PadCase{"Left", 2, Live, {VK_LEFT}, std::nullopt, 0x40, 0x01, 0x47},
        PadCase{"ButtonsIgnoredOnLineOne", 2, Live, {VK_SHIFT, VK_CONTROL, VK_SPACE, VK_RETURN}, std::nullopt,
                0x40, 0x01, 0x4F},
        // Live, select line 0: the buttons.
        PadCase{"ButtonI", 2, Live, {VK_SHIFT}, std::nullopt, 0x40, 0x00, 0x4E},
        PadCase{"ButtonII", 2, Live, {VK_CONTROL}, std::nullopt, 0x40, 0x00, 0x4D},
        PadCase{"Select", 2, Live, {VK_SPACE}, std::nullopt, 0x40, 0x00, 0x4B},
        PadCase{"Run", 2, Live, {VK_RETURN}, std::nullopt, 0x40, 0x00, 0x47},
        PadCase{"DirectionsIgnoredOnLineZero", 2, Live, {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, std::nullopt,
                0x40, 0xFE, 0x4F},
        PadCase{"RunJapan", 2, Live, {VK_RETURN}, std::nullopt, 0x00, 0x02, 0x07},
        // H makes the pad live even after "-noanalog", and keyboard scanning with it.
        PadCase{"NoAnalogThenH", 0, Live, {VK_UP, VK_LEFT}, std::nullopt, 0x40, 0x01, 0x46},
        // Joystick thresholds: a press lies strictly beyond 0x4000 and 0xC000.
        PadCase{"JoyX0xC000", 2, Live, {}, platform::JoystickPosition{0xC000, 0x8000, 0}, 0x40, 0x01, 0x4F},
        PadCase{"JoyX0xC001", 2, Live, {}, platform::JoystickPosition{0xC001, 0x8000, 0}, 0x40, 0x01, 0x4D},
        PadCase{"JoyX0x4000", 2, Live, {}, platform::JoystickPosition{0x4000, 0x8000, 0}, 0x40, 0x01, 0x4F},
        PadCase{"JoyX0x3FFF", 2, Live, {}, platform::JoystickPosition{0x3FFF, 0x8000, 0}, 0x40, 0x01, 0x47},
        PadCase{"JoyY0x3FFF", 2, Live, {}, platform::JoystickPosition{0x8000, 0x3FFF, 0}, 0x40, 0x01, 0x4E},
        PadCase{"JoyY0x4000", 2, Live, {}, platform::JoystickPosition{0x8000, 0x4000, 0}, 0x40, 0x01, 0x4F},
        PadCase{"JoyY0xC000", 2, Live, {}, platform::JoystickPosition{0x8000, 0xC000, 0}, 0x40, 0x01, 0x4F},
        PadCase{"JoyY0xC001", 2, Live, {}, platform::JoystickPosition{0x8000, 0xC001, 0}, 0x40, 0x01, 0x4B},
        PadCase{"JoyCorner", 2, Live, {}, platform::JoystickPosition{0, 0xFFFF, 0}, 0x40, 0x01, 0x43},
        // Joystick button 1 is Button II, button 2 is Button I; no Select or Run.
        PadCase{"JoyButton1", 2, Live, {}, platform::JoystickPosition{0x8000, 0x8000, 1}, 0x40, 0x00, 0x4D},
        PadCase{"JoyButton2", 2, Live, {}, platform::JoystickPosition{0x8000, 0x8000, 2}, 0x40, 0x00, 0x4E},
        PadCase{"JoyButtonsOnLineOne", 2, Live, {}, platform::JoystickPosition{0x8000, 0x8000, 3}, 0x40, 0x01,
                0x4F},
        // Keyboard and joystick together: OR, each bit cleared once.
        PadCase{"LeftTwice", 2, Live, {VK_LEFT}, platform::JoystickPosition{0x0000, 0x8000, 0}, 0x40, 0x01, 0x47},
        PadCase{"KeyAndJoystick", 2, Live, {VK_UP}, platform::JoystickPosition{0xFFFF, 0x8000, 0}, 0x40, 0x01,
                0x4C},
        PadCase{"RunAndJoyButtons", 2, Live, {VK_RETURN}, platform::JoystickPosition{0x8000, 0x8000, 3}, 0x40,
                0x00, 0x44},
        // A joystick switched off in the menu, or one that cannot be read, gives
        // nothing; the keys still work.
        PadCase{"JoystickSwitchedOff", 2, Live, {VK_DOWN}, platform::JoystickPosition{0, 0, 3}, 0x40, 0x01, 0x4B, 0},
        PadCase{"JoystickSwitchedOffButtons", 2, Live, {}, platform::JoystickPosition{0, 0, 3}, 0x40, 0x00, 0x4F, 0},
        PadCase{"NoJoystickKeysWork", 2, Live, {VK_DOWN}, std::nullopt, 0x40, 0x01, 0x4B}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh console's pad: not yet written, US region.
class PadPortState : public ::testing::Test {
protected:
    FreshConsole fresh;
    Console& con = fresh.con;
};

TEST_F(PadPortState, BeforeTheFirstWriteAReadIsTheRegionAlone) {
    con.pad.JoypadMode = 2;
    EXPECT_EQ(ReadIo(con, Port), 0x40);
    con.pad.region = 0x00;
    EXPECT_EQ(ReadIo(con, Port), 0x00);
}

TEST_F(PadPortState, ReadsSampleNothingAndTheWakeOnlyCountsDuringWrites) {
    con.pad.JoypadMode = 2;
    WriteIo(con, Port, 0x01);
    SetInput(con, {.pad = PadUp, .wake = true, .stop = false});
    EXPECT_EQ(ReadIo(con, Port), 0x4F);  // reading samples nothing, not even the wake
    EXPECT_EQ(con.pad.JoypadMode, 2);
    WriteIo(con, Port, 0x01);
    EXPECT_EQ(con.pad.JoypadMode, 7);
    EXPECT_EQ(ReadIo(con, Port), 0x4E);
    SetInput(con, {.pad = 0, .wake = true, .stop = false});
    EXPECT_EQ(ReadIo(con, Port), 0x4E);  // still the value of the last write
    SetInput(con, {});
    WriteIo(con, Port, 0x01);
    EXPECT_EQ(con.pad.JoypadMode, 7);  // live for the rest of the run
    EXPECT_EQ(ReadIo(con, Port), 0x4F);
}

TEST_F(PadPortState, AWakeAtTheVeryFirstWriteGivesAWorkingPad) {
    con.pad.JoypadMode = 2;
    SetInput(con, {.pad = 0, .wake = true, .stop = false});
    WriteIo(con, Port, 0x01);
    SetInput(con, {});
    WriteIo(con, Port, 0x00);
    EXPECT_EQ(ReadIo(con, Port), 0x4F);  // nothing held reads as nothing pressed
    SetInput(con, {.pad = PadSelect, .wake = false, .stop = false});
    WriteIo(con, Port, 0x00);
    EXPECT_EQ(ReadIo(con, Port), 0x4B);
}

TEST_F(PadPortState, LiveWithoutScanningReportsNothingPressed) {
    con.pad.JoypadMode = 1;  // live without bit 1: no option or input produces it, but the mode word allows it
    con.pad.pad_mask = 0x0F;
    SetInput(con, {.pad = PadUp, .wake = false, .stop = false});
    WriteIo(con, Port, 0x01);
    EXPECT_EQ(ReadIo(con, Port), 0x4F);
}

TEST_F(PadPortState, EveryAddressOfThePageIsThePort) {
    con.pad.JoypadMode = 2;
    WriteIo(con, 0x10FF, 0x01);
    EXPECT_EQ(ReadIo(con, 0x1042), 0x4F);
    EXPECT_EQ(ReadIo(con, 0x7000), 0x4F);  // another segment
}

}  // namespace

// The joystick service: the mapping of a pad's controls onto the position the
// console reads, and SDL's virtual devices plugged in and out.
#include "platform/sdl/joystick.h"
#include "platform/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "support/test_support.h"

namespace {

using platform::JoystickPosition;
using platform::sdl::PadControls;

TEST(JoystickReading, AxesAndDpad) {
    struct Case {
        PadControls controls;
        JoystickPosition expected;
    };
    const Case cases[] = {
        // stick alone, ends and centre of SDL's range
        {{-32768, 32767, false, false, false, false, false, false}, {0x0000, 0xFFFF, 0}},
        {{0, -1, false, false, false, false, false, false}, {0x8000, 0x7FFF, 0}},
        {{16384, -16385, false, false, false, false, false, false}, {0xC000, 0x3FFF, 0}},
        // the D-pad wins over the stick on its own axis only
        {{32767, 0, false, false, true, false, false, false}, {0x0000, 0x8000, 0}},
        {{-32768, 0, false, false, false, true, false, false}, {0xFFFF, 0x8000, 0}},
        {{1000, 32767, true, false, false, false, false, false}, {0x83E8, 0x0000, 0}},
        {{0, -32768, false, true, false, false, false, false}, {0x8000, 0xFFFF, 0}},
        // both directions of one axis cancel: the stick decides
        {{-32768, 100, true, true, true, true, false, false}, {0x0000, 0x8064, 0}},
        // buttons 1 and 2 into bits 0 and 1
        {{0, 0, false, false, false, false, true, false}, {0x8000, 0x8000, 1}},
        {{0, 0, false, false, false, false, false, true}, {0x8000, 0x8000, 2}},
        {{0, 0, false, false, false, false, true, true}, {0x8000, 0x8000, 3}},
    };
    for (const Case& c : cases) {
        const JoystickPosition p = platform::sdl::JoystickReading(c.controls);
        SCOPED_TRACE(testing::Message() << "stick " << c.controls.x << "," << c.controls.y);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.buttons, c.expected.buttons);
    }
}

// The service tests plug in SDL's virtual devices, so they need a machine
// with no joystick of its own. Each case's Platform ends the service it
// started, which unplugs what the case left plugged in.
class JoystickService : public testing::Test {
    const orbek_test::KeptEnvironment kept{"XDG_CONFIG_HOME"};
    platform::sdl::Platform platform;
};
#define SKIP_WITH_A_JOYSTICK_PLUGGED_IN()                    \
    if (platform::JoystickCount() != 0)                      \
        GTEST_SKIP() << "a joystick is plugged in"

TEST_F(JoystickService, NoJoystickReadsNegative) {
    SKIP_WITH_A_JOYSTICK_PLUGGED_IN();
    JoystickPosition p{1, 2, 3};
    EXPECT_LT(platform::ReadJoystick(p), 0);
}

// A device without a game-controller mapping: raw axes 0 and 1, hat 0, buttons 0 and 1.
TEST_F(JoystickService, RawJoystickPluggedInLaterAndOut) {
    SKIP_WITH_A_JOYSTICK_PLUGGED_IN();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 3, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(index));
    EXPECT_EQ(platform::JoystickCount(), 1);

    JoystickPosition p{};
    ASSERT_EQ(platform::ReadJoystick(p), 0);  // opens it
    EXPECT_EQ(p.x, 0x8000u);
    EXPECT_EQ(p.y, 0x8000u);
    EXPECT_EQ(p.buttons, 0u);

    SDL_Joystick* device = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(device, nullptr);
    SDL_JoystickSetVirtualAxis(device, 0, 32767);
    SDL_JoystickSetVirtualAxis(device, 1, -32768);
    SDL_JoystickSetVirtualAxis(device, 2, -32768);  // a third axis is not read
    SDL_JoystickSetVirtualButton(device, 1, 1);
    SDL_JoystickSetVirtualButton(device, 2, 1);  // nor a third button
    SDL_Delay(2);                                // the next tick reads the device again
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.x, 0xFFFFu);
    EXPECT_EQ(p.y, 0x0000u);
    EXPECT_EQ(p.buttons, 2u);

    SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_LEFTDOWN);
    SDL_JoystickSetVirtualButton(device, 0, 1);
    SDL_Delay(2);
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.x, 0x0000u);
    EXPECT_EQ(p.y, 0xFFFFu);
    EXPECT_EQ(p.buttons, 3u);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    SDL_Delay(2);
    EXPECT_LT(platform::ReadJoystick(p), 0);
    EXPECT_EQ(platform::JoystickCount(), 0);
}

// A pad SDL knows: left stick and D-pad drive the axes, A and B are buttons 1 and 2.
TEST_F(JoystickService, GameControllerByItsLayout) {
    SKIP_WITH_A_JOYSTICK_PLUGGED_IN();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);

    // The pump hands the device event over; the service opens the pad.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        platform::sdl::JoystickEvent(event);
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(instance);
    ASSERT_NE(pad, nullptr);
    SDL_Joystick* device = SDL_GameControllerGetJoystick(pad);

    // The virtual pad's mapping puts button i at b<i> and axis i at a<i>.
    SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // not the left stick
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_X, 1);  // not read
    SDL_Delay(2);
    JoystickPosition p{};
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.x, 0x0000u);
    EXPECT_EQ(p.y, 0xFFFFu);
    EXPECT_EQ(p.buttons, 2u);

    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_Delay(2);
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.x, 0xFFFFu);
    EXPECT_EQ(p.y, 0x0000u);
    EXPECT_EQ(p.buttons, 3u);

    // Unplugged: the removal event closes it.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    SDL_PumpEvents();
    while (SDL_PollEvent(&event))
        platform::sdl::JoystickEvent(event);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(instance), nullptr);
    EXPECT_LT(platform::ReadJoystick(p), 0);
}

// The buttons the pad mapping names drive the pad; Select and Run reach the
// keys the console polls.
TEST_F(JoystickService, GameControllerFollowsThePadMapping) {
    SKIP_WITH_A_JOYSTICK_PLUGGED_IN();
    using namespace platform::sdl;
    PadMapping m = DefaultPadMapping();
    m.buttons[PadKeyI] = SDL_CONTROLLER_BUTTON_X;
    m.buttons[PadKeyRun] = SDL_CONTROLLER_BUTTON_Y;
    m.buttons[PadKeyUp] = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    SetPadMapping(m);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    JoystickPosition p{};
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    SDL_Joystick* device = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(device, nullptr);

    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_X, 1);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    SDL_Delay(2);
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.buttons, 2u);  // button I is the joystick's second
    EXPECT_EQ(p.y, 0x0000u);
    EXPECT_TRUE(platform::KeyHeld(VK_RETURN));
    EXPECT_FALSE(platform::KeyHeld(VK_SPACE));

    // Released, Run is up again; B, no longer button I's, presses nothing.
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_X, 0);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_Y, 0);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_Delay(2);
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    EXPECT_EQ(p.buttons, 0u);
    EXPECT_FALSE(platform::KeyHeld(VK_RETURN));
}

// The mappings of the config folder's gamecontrollerdb.txt are SDL's once the service starts.
TEST_F(JoystickService, MappingsFromTheConfigFolder) {
    const orbek_test::TempDir dir;
    std::filesystem::create_directories(dir / "orbek");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const char* guid = "030000005e0400000a0b000005070000";
    std::ofstream(dir / "orbek" / "gamecontrollerdb.txt")
        << "# a comment line\n"
        << guid << ",Orbek Test Pad,a:b2,b:b3,dpup:b0,dpdown:b1,leftx:a0,lefty:a1,platform:Linux,\n";
    ASSERT_EQ(SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid)), nullptr);

    platform::JoystickCount();  // starts the service, which reads the file
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Orbek Test Pad,a:b2,b:b3"), std::string::npos) << mapping;
    SDL_free(mapping);
}

// The services' end closes the device and SDL's joysticks; the next use starts
// them afresh, reading the config folder's mappings as it is then.
TEST_F(JoystickService, StoppedWithTheServicesAndStartedAfreshOnTheNextUse) {
    SKIP_WITH_A_JOYSTICK_PLUGGED_IN();
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0), 0) << SDL_GetError();
    JoystickPosition p{};
    ASSERT_EQ(platform::ReadJoystick(p), 0);
    platform::StopServices();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0u);

    const orbek_test::TempDir dir;
    std::filesystem::create_directories(dir / "orbek");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const char* guid = "030000005e0400000a0b000005070000";
    std::ofstream(dir / "orbek" / "gamecontrollerdb.txt")
        << guid << ",Orbek Later Pad,a:b0,b:b1,platform:Linux,\n";
    EXPECT_EQ(platform::JoystickCount(), 0);  // the virtual device went with the service
    EXPECT_LT(platform::ReadJoystick(p), 0);
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Orbek Later Pad"), std::string::npos) << mapping;
    SDL_free(mapping);
}

// What would hold SDL's own fopen, or fill the memory, is refused at once with a line.
TEST_F(JoystickService, AMappingsFileThatIsNoFileIsRefusedAtOnce) {
    const orbek_test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_directory(dir / "folder");
    std::ofstream(dir / "huge").close();
    std::filesystem::resize_file(dir / "huge", std::uintmax_t{8} << 30);  // sparse
    const std::pair<const char*, const char*> cases[] = {{"fifo", "not a regular file"},
                                                         {"zero", "not a regular file"},
                                                         {"folder", "is a directory"},
                                                         {"huge", "larger than 1 MB"},
                                                         {"missing", nullptr}};
    alarm(20);  // a call that waits ends the test program
    for (const auto& [name, reason] : cases) {
        const std::string path = (dir / name).string();
        testing::internal::CaptureStderr();
        platform::sdl::AddControllerMappings(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  reason ? "orbek: " + path + ": not read: " + reason + "\n" : std::string());
    }
    alarm(0);
}

}  // namespace

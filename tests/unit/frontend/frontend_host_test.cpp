// What the console asks of the front end: keys, the joystick as the menu
// allows it, and whether the current frame is drawn.
#include <gtest/gtest.h>

#include "core/host.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"

namespace hl = platform::headless;

TEST(Host, JoystickOnlyWhileTheMenuEnablesIt) {
    hl::SetJoystick({0x1000, 0xF000, 2});
    HostJoystickState state{};
    frontEndFlags.joystick_enabled = 0;
    EXPECT_FALSE(HostJoystick(state));
    frontEndFlags.joystick_enabled = 1;
    ASSERT_TRUE(HostJoystick(state));
    EXPECT_EQ(state.x, 0x1000u);
    EXPECT_EQ(state.y, 0xF000u);
    EXPECT_EQ(state.buttons, 2u);
    hl::UnplugJoystick();
    EXPECT_FALSE(HostJoystick(state));
}

TEST(Host, RenderEnabledAndKeysComeFromTheFrontEnd) {
    EXPECT_FALSE(HostRenderEnabled());  // the first frame is not drawn
    presentState.render_enabled = 1;
    EXPECT_TRUE(HostRenderEnabled());
    hl::SetKey(VK_ESCAPE, true);
    EXPECT_TRUE(HostKeyDown(VK_ESCAPE));
    EXPECT_FALSE(HostKeyDown(VK_H));
}

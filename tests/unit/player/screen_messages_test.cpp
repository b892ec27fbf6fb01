// The texts drawn over the picture: how long a message stays, how it is cut
// into lines, the key help, and where they land in the frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "frontend/overlay.h"
#include "platform/headless/headless.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"
#include "support/running_console.h"
#include "video/frame_buffer.h"

using namespace player;
namespace hl = platform::headless;

TEST(ScreenMessages, AMessageStaysTwoSecondsAndTheNextReplacesIt) {
    hl::SetClock(5000);
    ShowMessage("State 3 saved");
    hl::SetClock(5000 + MessageDuration - 1);
    EXPECT_EQ(CurrentMessage(), "State 3 saved");
    ShowMessage("Slot 4 (empty)");
    hl::SetClock(5000 + MessageDuration + 10);
    EXPECT_EQ(CurrentMessage(), "Slot 4 (empty)") << "the second message has its own two seconds";
    hl::SetClock(5000 + 2 * MessageDuration);
    EXPECT_EQ(CurrentMessage(), "");
}

TEST(ScreenMessages, LongTextsBreakAtSpacesOrWithinAWordTooLong) {
    struct Case {
        std::string text;
        int columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"State 1 loaded", 20, {"State 1 loaded"}},
        {"Cartridge not found: /a/b.pce", 12, {"Cartridge", "not found:", "/a/b.pce"}},
        {"/a/very/long/path.pce", 8, {"/a/very/", "long/pat", "h.pce"}},
        {"", 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageLines(c.text, c.columns), c.lines) << c.text;
}

TEST(ScreenMessages, TheHelpNamesEveryKeyAndTheMappedPadKeys) {
    Settings settings;
    settings.bindings[player::PadRun].keys = {"Q", ""};
    const std::vector<std::string> lines = KeyHelpLines(settings);
    auto shows = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    for (const platform::KeyCommand& key : GameKeys)
        EXPECT_TRUE(shows(KeyCommandName(key) + " ")) << KeyCommandName(key);
    for (const char* key : {"H ", "Escape ", "P (held) ", "Page Up, Page Down ", "Tab (held) "})
        EXPECT_TRUE(shows(key)) << key;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Q ", 0) == 0 && l.find("pad Run") != std::string::npos;
    }));
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), static_cast<size_t>(MessageColumns)) << line;
}

// The message sits at the picture's bottom and the help below the frame-rate
// line; the rows between stay as the frame left them.
TEST(ScreenMessages, TextGoesIntoTheFrameBufferWhereItIsShown) {
    orbek_test::RunningConsole running;
    Console& con = running.con;
    BuildFont();
    auto rowsTouched = [&con](const FrameBuffer& before) {
        std::vector<int> rows;
        for (int y = 0; y < FrameLines; ++y)
            if (std::memcmp(before.lines[y], con.frameBuffer.lines[y], FrameLineBytes) != 0)
                rows.push_back(y);
        return rows;
    };
    std::memset(&con.frameBuffer, 0x03, sizeof con.frameBuffer);
    const FrameBuffer clean = con.frameBuffer;
    hl::SetClock(0);
    ShowMessage("State 2 saved");
    DrawScreenMessages(false);
    std::vector<int> rows = rowsTouched(clean);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), FrameLines - 10);
    EXPECT_EQ(rows.back(), FrameLines - 3);  // a row of the box's background below the text

    con.frameBuffer = clean;
    hl::SetClock(MessageDuration);
    SetKeyHelpShown(true, Settings{});
    DrawScreenMessages(true);
    rows = rowsTouched(clean);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 7) << "the pause line and the help start below the frame rate";
    EXPECT_LT(rows.back(), FrameLines - 20) << "an expired message was drawn";
}

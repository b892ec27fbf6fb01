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
    // Shown one millisecond before the first message would end, so the check after it falls past
    // the first one's time but well within the second's.
    ShowMessage("Slot 4 (empty)");
    hl::SetClock(5000 + MessageDuration + 10);
    EXPECT_EQ(CurrentMessage(), "Slot 4 (empty)") << "the second message has its own two seconds";
    // The second message began at 5000 + MessageDuration - 1, so its time ran out one millisecond
    // before this.
    hl::SetClock(5000 + 2 * MessageDuration);
    EXPECT_EQ(CurrentMessage(), "");
}

TEST(ScreenMessages, LongTextsBreakAtSpacesOrWithinAWordTooLong) {
    struct Case {
        std::string text;
        int columns;
        std::vector<std::string> lines;
    };
    // "Cartridge not" has 13 characters and 12 fit, so the line ends before the space, which is
    // dropped. The path has no space and is cut every 8 characters with nothing lost.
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
        // A key too long for the keys' column has a line of its own.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(start, 0) == 0 || l + " " == start;
        });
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

// What shows over the picture: the message while it lasts, the help while it
// is on, the pause line while paused; the frame itself is left alone.
TEST(ScreenMessages, TheTextsShownNowFollowTheirStates) {
    orbek_test::RunningConsole running;
    const FrameBuffer before = running.con.frameBuffer;
    hl::SetClock(0);
    ShowMessage("State 2 saved");
    ScreenTexts texts = ScreenTextsNow(false);
    ASSERT_NE(texts.message, nullptr);
    EXPECT_EQ(*texts.message, std::vector<std::string>{"State 2 saved"});
    EXPECT_EQ(texts.pause, nullptr);
    EXPECT_EQ(texts.help, nullptr);

    hl::SetClock(MessageDuration);
    SetKeyHelpShown(true, Settings{});
    texts = ScreenTextsNow(true);
    EXPECT_EQ(texts.message, nullptr) << "an expired message is shown";
    ASSERT_NE(texts.pause, nullptr);
    EXPECT_EQ(*texts.pause, std::vector<std::string>{"Paused (F3 goes on)"});
    ASSERT_NE(texts.help, nullptr);
    EXPECT_EQ(texts.help->front(), "Keys (F1 closes this help)");
    EXPECT_EQ(std::memcmp(&before, &running.con.frameBuffer, sizeof before), 0) << "the frame was drawn into";
}

// Menu texts as the menu bar shows them: the mnemonic '&' dropped, the text
// after the tab apart as the shortcut label.
#include "platform/sdl/menu_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MenuLabel, MnemonicsAndShortcuts) {
    struct Case {
        const char* text;
        const char* label;
        const char* shortcut;
    };
    const Case cases[] = {
        {"&Open...\tCtrl+O", "Open...", "Ctrl+O"},
        {"E&xit", "Exit", ""},
        {"Display &Mode", "Display Mode", ""},
        {"Show No Frames", "Show No Frames", ""},
        {"Fish && Chips", "Fish & Chips", ""},
        {"&&&A", "&A", ""},
        {"end&", "end", ""},
        {"\tF1", "", "F1"},
        {"a\tb&c", "a", "b&c"},  // the shortcut label is shown as written
        {"", "", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        char label[64], shortcut[64];
        platform::sdl::MenuLabel(c.text, label, sizeof label, shortcut, sizeof shortcut);
        EXPECT_EQ(std::string(label), c.label);
        EXPECT_EQ(std::string(shortcut), c.shortcut);
    }
}

TEST(MenuLabel, LongTextsAreCutToTheBuffers) {
    char label[5], shortcut[3];
    std::memset(label, 'x', sizeof label);
    std::memset(shortcut, 'x', sizeof shortcut);
    platform::sdl::MenuLabel("&Abcdefgh\tCtrl+Q", label, sizeof label, shortcut, sizeof shortcut);
    EXPECT_EQ(std::string(label), "Abcd");
    EXPECT_EQ(std::string(shortcut), "Ct");
}

}  // namespace

/*
 * Holds the words shown over the picture, already laid out as lines: a timed message, the pause
 * note and the key help. ShowMessage and SetKeyHelpShown do the cutting when a text is set, and
 * ScreenTextsNow then only hands out pointers to the stored lines. No step removes a message when
 * its time is up: CurrentMessage compares the clock at each call, and ScreenTextsNow asks it
 * before giving out the message's lines.
 */
#include "player/screen_messages.h"

#include <algorithm>

#include "platform/platform.h"
#include "player/game_menu.h"

namespace player {

namespace {

// Cut into lines when set, so that drawing allocates nothing.
std::string message;
std::vector<std::string> messageLines;
uint32_t messageShownAt;
uint32_t messageDuration = MessageDuration;
bool keyHelpShown;
std::vector<std::string> keyHelpLines;
// CurrentMessage returns a reference, so its empty answer needs an object that outlives the call.
const std::string noMessage;
const std::vector<std::string> pausedLines{"Paused (F3 goes on)"};

struct KeyText {
    uint32_t command;
    const char* does;
};
// A command in GameKeys that has no entry here gets no line in the help.
constexpr KeyText GameKeyTexts[] = {
    {ID_GAME_KEY_HELP, "this help"},
    {ID_GAME_PAUSE, "pause / go on"},
    {ID_GAME_SAVE_STATE, "save state in the slot"},
    {ID_GAME_NEXT_SLOT, "next slot"},
    {ID_GAME_PREVIOUS_SLOT, "previous slot"},
    {ID_GAME_LOAD_STATE, "load state from the slot"},
    {ID_GAME_RESET, "reset"},
    {ID_GAME_SCREENSHOT, "screenshot"},
    {ID_GAME_FULL_SCREEN, "full screen"},
    {ID_FILE_OPEN, "open a cartridge"},
};

}  // namespace

void ShowMessage(std::string_view text, uint32_t duration) {
    message.assign(text);
    messageLines = MessageLines(text, MessageColumns);
    messageShownAt = platform::Milliseconds();
    messageDuration = duration;
}

const std::string& CurrentMessage() {
    // A message set at 5000 for 3000 is still returned at 7999 and gone from 8000 on.
    if (message.empty() || platform::Milliseconds() - messageShownAt >= messageDuration)
        return noMessage;
    return message;
}

// With 10 columns "save state done" becomes "save state" and "done": the space may stand just past
// the width, since it is dropped at the cut. Empty text gives no lines.
std::vector<std::string> MessageLines(std::string_view text, int columns) {
    std::vector<std::string> lines;
    // At least 1, as a cut of 0 would use up none of the text and the loop would not end.
    const size_t width = static_cast<size_t>(std::max(columns, 1));
    while (!text.empty()) {
        size_t cut = text.size();
        if (cut > width) {
            // At the last space that fits; a word longer than the line is cut.
            const size_t space = text.rfind(' ', width);
            cut = space != std::string_view::npos && space > 0 ? space : width;
        }
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
        if (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    return lines;
}

std::string KeyCommandName(const platform::KeyCommand& key) {
    std::string name;
    if (key.modifiers & platform::KeyModifierControl)
        name += "Ctrl+";
    if (key.modifiers & platform::KeyModifierAlt)
        name += "Alt+";
    if (key.modifiers & platform::KeyModifierShift)
        name += "Shift+";
    // The number is the distance from KeyF1 plus one, so the key four above it is "F5". A key that
    // no branch knows adds nothing after the modifiers.
    if (key.key >= platform::KeyF1 && key.key <= platform::KeyF12)
        name += "F" + std::to_string(key.key - platform::KeyF1 + 1);
    else if (key.key == platform::KeyEnter)
        name += "Enter";
    else if (key.key == platform::KeyO)
        name += "O";
    return name;
}

std::vector<std::string> KeyHelpLines(const Settings& settings) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int input = 0; input < PadInputCount; ++input) {
        std::string keys;
        for (const std::string& key : settings.bindings[static_cast<size_t>(input)].keys)
            if (!key.empty())
                keys += (keys.empty() ? "" : ", ") + key;
        // An input without keys gets no row.
        if (!keys.empty())
            rows.emplace_back(keys, std::string("pad ") + PadInputNames[input]);
    }
    rows.emplace_back("H", "makes the pad live (hold briefly)");
    rows.emplace_back("Escape", "ends the program");
    rows.emplace_back("P (held)", "the menu in full screen");
    rows.emplace_back("Page Up, Page Down", "pan a low window");
    rows.emplace_back("Tab (held)", "fast-forward");
    for (const platform::KeyCommand& key : GameKeys)
        for (const KeyText& text : GameKeyTexts)
            if (text.command == key.command)
                rows.emplace_back(KeyCommandName(key), text.does);
    // Keys in a column of their own; longer ones on a line of their own, and
    // what they do wrapped below, so that every line fits over the picture.
    constexpr size_t KeyColumn = 9;
    const std::string indent(KeyColumn, ' ');
    std::vector<std::string> lines{"Keys (F1 closes this help)"};
    for (const auto& [keys, does] : rows) {
        std::vector<std::string> wrapped = MessageLines(does, MessageColumns - static_cast<int>(KeyColumn));
        // The code below uses front(), which needs at least one line.
        if (wrapped.empty())
            wrapped.emplace_back();
        // Strictly shorter, so that a space or more parts the keys from their text: "P (held)" has
        // 8 characters and gets one space, "Tab (held)" has 10 and goes on its own line.
        if (keys.size() < KeyColumn)
            wrapped.front() = keys + std::string(KeyColumn - keys.size(), ' ') + wrapped.front();
        else
            lines.push_back(keys);
        // Starts at 1 when the keys already stand before the first wrapped line, which must not be
        // indented as well.
        for (size_t i = keys.size() < KeyColumn ? 1 : 0; i < wrapped.size(); ++i)
            wrapped[i] = indent + wrapped[i];
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

// The lines are built anew at each call that shows the help, from the bindings given then.
void SetKeyHelpShown(bool shown, const Settings& settings) {
    keyHelpShown = shown;
    if (shown)
        keyHelpLines = KeyHelpLines(settings);
}
bool KeyHelpShown() { return keyHelpShown; }

// A null pointer means that there is nothing of that kind to draw. The others point at this file's
// own vectors, so a later ShowMessage changes the lines behind them.
ScreenTexts ScreenTextsNow(bool paused) {
    return {paused ? &pausedLines : nullptr, keyHelpShown ? &keyHelpLines : nullptr,
            CurrentMessage().empty() ? nullptr : &messageLines};
}

void ResetScreenMessages() {
    message = {};
    messageLines = {};
    messageShownAt = 0;
    messageDuration = MessageDuration;
    keyHelpShown = false;
    keyHelpLines = {};
}

}  // namespace player

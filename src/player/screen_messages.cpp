#include "player/screen_messages.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "frontend/emulator_run.h"
#include "frontend/overlay.h"
#include "platform/platform.h"
#include "player/game_menu.h"
#include "video/frame_buffer.h"

namespace player {

namespace {

// Cut into lines when set, so that drawing allocates nothing.
std::string message;
std::vector<std::string> messageLines;
uint32_t messageShownAt;
bool keyHelpShown;
std::vector<std::string> keyHelpLines;
const std::string noMessage;
const std::vector<std::string> pausedLines{"Paused (F3 goes on)"};

// The glyphs' own background (bitmap 104), so that a box of text reads as one.
constexpr uint8_t TextBackground = 0x81;
constexpr int LineHeight = GlyphRows + 1;

struct KeyText {
    uint32_t command;
    const char* does;
};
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
};

// A box of lines at picture row y: each line on the glyphs' background, with
// one background pixel around.
void DrawBox(const std::vector<std::string>& lines, int y) {
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    const int width = std::min<int>(static_cast<int>(longest) * GlyphWidth + 2, MaxDisplayWidth);
    const int top = std::max(y - 1, 0);
    const int bottom = std::min(y + static_cast<int>(lines.size()) * LineHeight, FrameLines);
    for (int row = top; row < bottom; ++row)
        std::memset(PictureRow(*runningConsole, row), TextBackground, static_cast<size_t>(width));
    for (size_t i = 0; i < lines.size(); ++i)
        DrawOverlayText(1, y + static_cast<int>(i) * LineHeight, "%s", lines[i].c_str());
}

}  // namespace

void ShowMessage(std::string_view text) {
    message.assign(text);
    messageLines = MessageLines(text, MessageColumns);
    messageShownAt = platform::Milliseconds();
}

const std::string& CurrentMessage() {
    if (message.empty() || platform::Milliseconds() - messageShownAt >= MessageDuration)
        return noMessage;
    return message;
}

std::vector<std::string> MessageLines(std::string_view text, int columns) {
    std::vector<std::string> lines;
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
    if (key.key >= platform::KeyF1 && key.key <= platform::KeyF12)
        name += "F" + std::to_string(key.key - platform::KeyF1 + 1);
    else if (key.key == platform::KeyEnter)
        name += "Enter";
    return name;
}

std::vector<std::string> KeyHelpLines(const Settings& settings) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int input = 0; input < PadInputCount; ++input) {
        std::string keys;
        for (const std::string& key : settings.bindings[static_cast<size_t>(input)].keys)
            if (!key.empty())
                keys += (keys.empty() ? "" : ", ") + key;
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
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    std::vector<std::string> lines{"Keys (F1 closes this help)"};
    for (const auto& [keys, does] : rows)
        lines.push_back(keys + std::string(width + 2 - keys.size(), ' ') + does);
    return lines;
}

void SetKeyHelpShown(bool shown, const Settings& settings) {
    keyHelpShown = shown;
    if (shown)
        keyHelpLines = KeyHelpLines(settings);
}
bool KeyHelpShown() { return keyHelpShown; }

void DrawScreenMessages(bool paused) {
    int y = 8;  // below the frame rate
    if (paused) {
        DrawBox(pausedLines, y);
        y += LineHeight + 1;
    }
    if (keyHelpShown)
        DrawBox(keyHelpLines, y);
    if (!CurrentMessage().empty())
        DrawBox(messageLines, FrameLines - 2 - static_cast<int>(messageLines.size()) * LineHeight);
}

void ResetScreenMessages() {
    message = {};
    messageLines = {};
    messageShownAt = 0;
    keyHelpShown = false;
    keyHelpLines = {};
}

}  // namespace player

/*
 * Turns script text into key and menu events and replays them frame by frame. Both parsers cut the
 * text at commas, split each entry at its first colon into a frame number and the rest, and stop
 * at the first bad entry with a message. FrameScript sorts the parsed events by frame;
 * BeforeFrame, meant to run once per presented frame, counts the frame, sets the clock, plays the
 * samples due, then applies that frame's keys and commands. Clock and samples follow from the
 * frame number and the device rate, not from real time.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/headless/wave_control.h"

namespace platform::headless {
namespace {

struct NamedKey {
    const char* name;
    uint8_t key;
};
constexpr NamedKey NamedKeys[] = {
    {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"SHIFT", VK_SHIFT},  {"CONTROL", VK_CONTROL},
    {"CTRL", VK_CONTROL},  {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},  {"SPACE", VK_SPACE},
    {"PAGEUP", VK_PRIOR},  {"PRIOR", VK_PRIOR},   {"PAGEDOWN", VK_NEXT}, {"NEXT", VK_NEXT},
    {"LEFT", VK_LEFT},     {"UP", VK_UP},         {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN},
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool ParseNumber(const std::string& text, int base, uint32_t max, uint32_t& value) {
    if (text.empty() || text.size() > 10)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, base);
    // strtoul accepts a sign and wraps "-1" round to a huge value, so signs are refused here. A
    // leftover character, such as the x in "12x", leaves end short of the terminator.
    if (*end != '\0' || text[0] == '-' || text[0] == '+' || v > max)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop also runs with start equal to the size, so "5:UP+," gives an empty last part, which
    // the parsers reject as a bad entry.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        parts.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// "FRAME:REST" with FRAME at least 1.
bool SplitEntry(const std::string& entry, uint32_t& frame, std::string& rest) {
    const size_t colon = entry.find(':');
    if (colon == std::string::npos || !ParseNumber(entry.substr(0, colon), 10, 0xFFFFFFFE, frame) || frame == 0)
        return false;
    rest = entry.substr(colon + 1);
    return true;
}

}  // namespace

bool KeyByName(const std::string& name, uint8_t& key) {
    const std::string upper = Upper(name);
    for (const NamedKey& k : NamedKeys) {
        if (upper == k.name) {
            key = k.key;
            return true;
        }
    }
    // A letter or digit is its own key code; anything else by its code.
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        key = static_cast<uint8_t>(upper[0]);
        return true;
    }
    uint32_t code;
    // "0x41" arrives as "0X41"; the part after the prefix is read in base 16 and gives the same
    // code as "A". Code 0 is refused.
    if (upper.size() > 2 && upper[0] == '0' && upper[1] == 'X' && ParseNumber(upper.substr(2), 16, 0xFF, code) &&
        code != 0) {
        key = static_cast<uint8_t>(code);
        return true;
    }
    return false;
}

bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>& events, std::string& error) {
    events.clear();
    if (text.empty())
        return true;
    for (const std::string& entry : Split(text)) {
        uint32_t frame;
        std::string rest;
        uint8_t key;
        // For "12:UP+" rest is "UP+": the last character tells pressed from released and "UP" is
        // the key. On failure events still holds the entries before the bad one.
        if (!SplitEntry(entry, frame, rest) || rest.size() < 2 || (rest.back() != '+' && rest.back() != '-') ||
            !KeyByName(rest.substr(0, rest.size() - 1), key)) {
            error = "bad key script entry \"" + entry + "\" (expected FRAME:KEY+ or FRAME:KEY-)";
            return false;
        }
        events.push_back({frame, key, rest.back() == '+'});
    }
    return true;
}

bool ParseMenuScript(const std::string& text, std::vector<MenuEvent>& events, std::string& error) {
    events.clear();
    if (text.empty())
        return true;
    for (const std::string& entry : Split(text)) {
        uint32_t frame, command;
        std::string rest;
        if (!SplitEntry(entry, frame, rest) || !ParseNumber(rest, 10, 0xFFFF, command)) {
            error = "bad menu script entry \"" + entry + "\" (expected FRAME:COMMAND)";
            return false;
        }
        events.push_back({frame, command});
    }
    return true;
}

FrameScript::FrameScript(std::vector<KeyEvent> keys, std::vector<MenuEvent> menu, uint32_t frameLimit)
    : keys_(std::move(keys)), menu_(std::move(menu)), limit_(frameLimit) {
    // Same-frame entries keep their script order.
    std::stable_sort(keys_.begin(), keys_.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    std::stable_sort(menu_.begin(), menu_.end(), [](const MenuEvent& a, const MenuEvent& b) { return a.frame < b.frame; });
}

void FrameScript::BeforeFrame() {
    const uint64_t done = frames_++;
    const uint32_t frame = frames_;
    // Multiplying before dividing keeps rounding errors from adding up: done at 1, 2 and 3 gives
    // 16, 33 and 50 ms.
    SetClock(static_cast<uint32_t>(done * 1000 / FramesPerSecond));
    if (done > 0) {
        const uint64_t rate = WaveDeviceRate();
        // The difference of two running totals spreads the remainder: at a rate of 11025 the first
        // calls take 183, 184, 184 and 184 samples, 735 in all.
        ConsumeWaveSamples(static_cast<size_t>(done * rate / FramesPerSecond - (done - 1) * rate / FramesPerSecond));
    }
    for (const KeyEvent& k : keys_)
        if (k.frame == frame)
            SetKey(k.key, k.held);
    for (const MenuEvent& m : menu_)
        if (m.frame == frame)
            PostCommand(m.command);
    // The close is posted after the frame's commands, so the window gets those before WM_CLOSE.
    if (limit_ != 0 && frame == limit_)
        CloseWindow();
}

}  // namespace platform::headless

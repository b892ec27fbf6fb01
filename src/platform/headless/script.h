// Scripted runs of orbek-headless: key and menu scripts, and what happens at
// the start of every presented frame (virtual clock, wave device, scripted
// keys and commands, the closing of the window after the last frame).
//
//   KeyByName                  "H", "UP", "RETURN", "0x41", ...
//   KeyEvent, ParseKeyScript   "FRAME:KEY+,FRAME:KEY-"
//   MenuEvent, ParseMenuScript "FRAME:COMMAND,..."
//   FrameScript                the per-frame driver
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

bool KeyByName(const std::string& name, uint8_t& key);

struct KeyEvent {
    uint32_t frame;  // 1 = the first presented frame
    uint8_t key;
    bool held;
};
// False with a message naming the bad entry.
bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>& events, std::string& error);

struct MenuEvent {
    uint32_t frame;
    uint32_t command;
};
bool ParseMenuScript(const std::string& text, std::vector<MenuEvent>& events, std::string& error);

inline constexpr uint32_t FramesPerSecond = 60;

class FrameScript {
public:
    // frameLimit 0: no limit.
    FrameScript(std::vector<KeyEvent> keys, std::vector<MenuEvent> menu, uint32_t frameLimit);
    // At the start of presented frame n the clock reads (n - 1) * 1000 / 60 ms,
    // the wave device has played (n - 1) * 11025 / 60 samples, and the keys
    // and commands of frame n are applied; after frame frameLimit's messages
    // the window is closed.
    void BeforeFrame();
    uint32_t frames() const { return frames_; }

private:
    std::vector<KeyEvent> keys_;
    std::vector<MenuEvent> menu_;
    uint32_t limit_;
    uint32_t frames_ = 0;
};

}  // namespace platform::headless

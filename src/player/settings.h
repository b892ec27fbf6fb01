// The desktop program's settings, kept as TOML in one file between runs.
//
//   ScalingMode                 how a resized window shows the picture
//   PadInput, PadInputNames     the ten inputs the keyboard and pad map
//   InputBinding                the keys and the pad button behind one input
//   DefaultBindings             the keys of the console's own mapping
//   Settings                    every value the file keeps, with its default
//   TurboRateMin, TurboRateMax  presses per second of the turbo buttons
//   RecentCartridgesMax         the length of the recent list
//   AddRecentCartridge          puts a path first in the recent list
//   SettingsPath                $XDG_CONFIG_HOME/orbek/orbek.toml
//   LoadSettings, SaveSettings  the file
//   ParseSettings               the file's text
//   KeepBrokenSettings          moves a file that did not load aside as ".bad"
//
// Paths that are not UTF-8 (TOML strings are Unicode) are kept in an escaped
// form, so every path reads back byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace player {

enum class ScalingMode : uint8_t {
    Integer,    // the largest whole multiple of the picture that fits, centred
    Stretch,    // the whole client area
    Aspect4x3,  // the largest 4:3 rectangle that fits, centred
};

enum PadInput : uint8_t {
    PadI,
    PadII,
    PadSelect,
    PadRun,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    PadTurboI,
    PadTurboII,
    PadInputCount
};
inline constexpr const char* PadInputNames[PadInputCount] = {"I",  "II",   "Select", "Run",    "Up",
                                                            "Down", "Left", "Right", "Turbo I", "Turbo II"};

// Keys by SDL's scancode names ("Left Ctrl"), the button by SDL's
// game-controller button names ("a", "dpup"); "" where there is none.
struct InputBinding {
    std::array<std::string, 2> keys;
    std::string button;
    bool operator==(const InputBinding&) const = default;
};

std::array<InputBinding, PadInputCount> DefaultBindings();

inline constexpr int TurboRateMin = 10;
inline constexpr int TurboRateMax = 30;
inline constexpr size_t RecentCartridgesMax = 10;

struct Settings {
    // Client area of the window, below the menu bar.
    int32_t window_width = 320;
    int32_t window_height = 240;
    // The View menu.
    int32_t frame_skip = 1;  // 1 every frame, 4 every other, 0 none
    bool vsync = false;
    int32_t zoom = 1;  // 1 Normal Size, 2 Double Size
    // The Options menu.
    bool sound = false;    // the stream is opened at start when set
    bool joystick = true;  // read the pad when one is plugged in
    ScalingMode scaling = ScalingMode::Integer;
    std::array<InputBinding, PadInputCount> bindings = DefaultBindings();
    int turbo_rate = 15;
    std::vector<std::string> recent_cartridges;  // newest first
    std::string last_folder;                     // of the file chooser
    bool hardware_mode = false;
    // Cartridges (by the CRC32 of their pages) that start in Hardware Mode
    // whatever hardware_mode says.
    std::vector<uint32_t> hardware_cartridges;
    int state_slot = 1;  // 1..9

    bool operator==(const Settings&) const = default;
};

void AddRecentCartridge(Settings& settings, const std::string& path);

// $XDG_CONFIG_HOME/orbek/orbek.toml, ~/.config when XDG_CONFIG_HOME is unset or
// not absolute; "" when neither it nor HOME is known.
std::string SettingsPath();

// A missing file leaves the defaults and returns true. A file that does not
// parse, or is larger than 1 MB or no regular file, leaves the defaults,
// returns false and sets *error to "<path>:<line>: <reason>" or
// "<path>: <reason>". Values out of range take their defaults.
bool LoadSettings(const std::string& path, Settings& settings, std::string* error);

// As LoadSettings, from the text of a file at `path`.
bool ParseSettings(std::string_view text, const std::string& path, Settings& settings, std::string* error);

// Renames a regular file to "<path>.bad" (over an older one) and says so in
// one line on standard error; true also when there is no such file.
bool KeepBrokenSettings(const std::string& path, std::string* error);

// Creates the folder when missing, checks that the text reads back as these
// settings, and writes it as platform/safe_file.h's WriteFileDurably does. False
// with the reason in *error; the old file is then as it was.
bool SaveSettings(const std::string& path, const Settings& settings, std::string* error);

}  // namespace player

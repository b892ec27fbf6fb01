#include "player/preferences.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/sdl/sdl_platform.h"
#include "player/game_commands.h"
#include "player/preference_windows.h"
#include "player/screen_messages.h"

namespace player {

namespace {

// A window being dragged to a new size is written once it has kept it this long.
constexpr uint32_t SettleMilliseconds = 1000;

std::string path;
Settings current;  // in force
Settings written;  // as the file holds it (the defaults when it is missing or broken)
// The file did not parse: it is kept until the user changes a setting, and
// the recent list and the file chooser's folder alone do not count.
bool brokenFile;
bool frontEndApplied;
int32_t soundSeen, joystickSeen;  // the front end's flags when last looked at
bool settling;
uint32_t changedAt;

static_assert(int{PadInputCount} == int{platform::sdl::PadKeyCount});

SDL_Scancode Scancode(const std::string& name, PadInput input) {
    if (name.empty())
        return SDL_SCANCODE_UNKNOWN;
    const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN)
        std::fprintf(stderr, "orbek: %s: no key is called \"%s\" (pad %s)\n", path.c_str(), name.c_str(),
                     PadInputNames[input]);
    return code;
}

SDL_GameControllerButton Button(const std::string& name, PadInput input) {
    if (name.empty())
        return SDL_CONTROLLER_BUTTON_INVALID;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID)
        std::fprintf(stderr, "orbek: %s: no pad button is called \"%s\" (pad %s)\n", path.c_str(), name.c_str(),
                     PadInputNames[input]);
    return button;
}

platform::sdl::PictureScaling Scaling(ScalingMode mode) {
    switch (mode) {
    case ScalingMode::Stretch: return platform::sdl::PictureScaling::Stretch;
    case ScalingMode::Aspect4x3: return platform::sdl::PictureScaling::Aspect4x3;
    case ScalingMode::Integer: break;
    }
    return platform::sdl::PictureScaling::Integer;
}

void ApplyToPlatform(const Settings& s) {
    platform::sdl::PadMapping mapping{};
    for (int i = 0; i < PadInputCount; ++i) {
        const auto input = static_cast<PadInput>(i);
        mapping.keys[i] = {Scancode(s.bindings[i].keys[0], input), Scancode(s.bindings[i].keys[1], input)};
        mapping.buttons[i] = Button(s.bindings[i].button, input);
    }
    platform::sdl::SetPadMapping(mapping);
    platform::sdl::SetTurboRate(s.turbo_rate);
    platform::sdl::SetPictureScalingMode(Scaling(s.scaling));
    platform::sdl::SetChooserFolder(s.last_folder);
}

bool OnlyFileListsDiffer(const Settings& a, const Settings& b) {
    Settings x = a;
    x.recent_cartridges = b.recent_cartridges;
    x.last_folder = b.last_folder;
    return x == b;
}

void Write() {
    if (current == written || path.empty() || (brokenFile && OnlyFileListsDiffer(current, written)))
        return;
    std::string error;
    // The file the start could not read is the user's: kept before it is replaced.
    if ((brokenFile && !KeepBrokenSettings(path, &error)) || !SaveSettings(path, current, &error)) {
        std::fprintf(stderr, "orbek: %s: not saved: %s\n", path.c_str(), error.c_str());
        return;
    }
    written = current;
    brokenFile = false;
}

// The View menu, the window and the Options menu as the start found them in
// the file. Done at the first presentation, when the window and its
// presentation exist and before the first frame.
void ApplyToFrontEnd() {
    platform::Window* window = presentState.window;
    if (!window)
        return;
    frontEndApplied = true;
    presentState.frame_skip = current.frame_skip;
    presentState.vsync_enabled = current.vsync ? 1 : 0;
    presentState.zoom = current.zoom;
    if (!current.joystick)
        frontEndFlags.joystick_enabled = 0;
    // A size kept from a larger screen is brought inside this one.
    int32_t width = current.window_width, height = current.window_height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    platform::SetClientSize(window, width, height);
    // The stream opens the way the menu opens it, with its error box if it fails.
    if (current.sound && frontEndFlags.sound_enabled == 0)
        platform::PostMessage(window, platform::WM_COMMAND, ID_ENABLE_SOUND, 0);
    // A stream that fails to open (no device) leaves the setting as it is.
    soundSeen = frontEndFlags.sound_enabled;
    joystickSeen = frontEndFlags.joystick_enabled;
}

// What the user changed through the front end since the last look. The
// joystick and sound flags count only when they flip: a machine without a pad
// starts with the joystick off, which is no choice of the user's.
bool ReadBack() {
    Settings& s = current;
    bool changed = false;
    const auto take = [&changed](auto& setting, auto value) {
        if (setting != value) {
            setting = value;
            changed = true;
        }
    };
    take(s.frame_skip, presentState.frame_skip);
    take(s.vsync, presentState.vsync_enabled != 0);
    take(s.zoom, presentState.zoom);
    if (s.last_folder != platform::sdl::ChooserFolder()) {
        s.last_folder = platform::sdl::ChooserFolder();
        changed = true;
    }
    if (frontEndFlags.sound_enabled != soundSeen) {
        soundSeen = frontEndFlags.sound_enabled;
        take(s.sound, soundSeen != 0);
    }
    if (frontEndFlags.joystick_enabled != joystickSeen) {
        joystickSeen = frontEndFlags.joystick_enabled;
        take(s.joystick, joystickSeen != 0);
    }
    // A pad plugged in after the start is read at once, unless the user
    // turned the joystick off.
    if (s.joystick && frontEndFlags.joystick_enabled == 0 && platform::JoystickCount() > 0)
        frontEndFlags.joystick_enabled = joystickSeen = 1;
    if (presentState.window && presentState.full_screen == 0 && !platform::sdl::DesktopFullScreen()) {
        int32_t width = 0, height = 0;
        platform::GetClientSize(presentState.window, width, height);
        if (width > 0 && height > 0) {
            take(s.window_width, width);
            take(s.window_height, height);
        }
    }
    return changed;
}

// Once per presentation: the first applies the file to the front end, the
// others read its state back and write the file once it has kept a change
// for a second (no allocation until then).
bool EachPresentation() {
    if (!frontEndApplied) {
        ApplyToFrontEnd();
    } else {
        const uint32_t now = SDL_GetTicks();
        if (ReadBack()) {
            settling = true;
            changedAt = now;
        } else if (settling && now - changedAt >= SettleMilliseconds) {
            settling = false;
            Write();
        }
    }
    DrawScreenTexts(ScreenTextsNow(GamePaused()));
    return DrawPreferenceWindows();
}

}  // namespace

void StartPreferences() {
    path = SettingsPath();
    std::string error;
    if (path.empty()) {
        current = Settings{};
    } else if (!LoadSettings(path, current, &error)) {
        std::fprintf(stderr, "orbek: %s; the default settings are used\n", error.c_str());
        brokenFile = true;
    }
    written = current;
    ApplyToPlatform(current);
    platform::sdl::SetImGuiWindowsHook(EachPresentation);
    platform::sdl::SetEscapeHook(ClosePreferenceWindow);
}

const Settings& CurrentSettings() { return current; }

void ChangeSettings(const Settings& settings) {
    const bool platformSide = settings.bindings != current.bindings || settings.turbo_rate != current.turbo_rate ||
                              settings.scaling != current.scaling;
    current = settings;
    if (platformSide)
        ApplyToPlatform(current);
    Write();
}

void SavePreferencesAtExit() {
    if (frontEndApplied)
        ReadBack();
    Write();
}

}  // namespace player

// The first SDL joystick, opened when it is first read or plugged in. A pad
// SDL's game-controller mapping knows is read by its layout (the buttons the
// pad mapping names, and the left stick), since most pads have their D-pad as
// a hat or as buttons that two raw axes never show; any other device by its
// axes 0 and 1, its first hat and its buttons 0 and 1. Mappings for more pads
// come from $XDG_CONFIG_HOME/orbek/gamecontrollerdb.txt when it exists.
#include "platform/sdl/joystick.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/safe_file.h"

#include "platform/sdl/key_map.h"
#include "platform/sdl/records.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// SDL's whole community database is a few hundred kilobytes.
constexpr size_t MaxControllerDatabaseBytes = 1 << 20;

// Select and Run of the last reading, for KeyHeld; stale after this long (the
// front end reads the pad only while the joystick is enabled).
constexpr Uint64 PadKeysFreshFor = 100;

enum class Service { NotTried, Up, Unavailable };

struct JoystickRecords {
    Service service = Service::NotTried;
    SDL_Joystick* joystick = nullptr;          // the device read; null when none is open
    SDL_GameController* controller = nullptr;  // its game-controller view, when it has a mapping
    Uint64 lastUpdate = 0;                     // SDL tick of the last state update
    bool selectHeld = false, runHeld = false;  // the pad's Select and Run buttons at the last reading
    Uint64 padKeysReadAt = 0;                  // SDL tick of that reading
};
std::optional<JoystickRecords>& records = *new std::optional<JoystickRecords>;  // never destroyed: see records.h

JoystickRecords& R() { return platform::sdl::Live(records); }

std::string ControllerDatabasePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/orbek/gamecontrollerdb.txt";
    const char* home = std::getenv("HOME");
    return home && home[0] ? std::string(home) + "/.config/orbek/gamecontrollerdb.txt" : std::string();
}

// SDL's joysticks, started on first use until StopJoysticks; false (after a
// line on standard error) when they cannot start.
bool StartJoysticks() {
    if (R().service == Service::NotTried) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
            platform::sdl::AddControllerMappings(ControllerDatabasePath());
            R().service = Service::Up;
        } else {
            std::fprintf(stderr, "orbek: no joystick: %s\n", SDL_GetError());
            R().service = Service::Unavailable;
        }
    }
    return R().service == Service::Up;
}

void CloseJoystick() {
    if (R().controller)
        SDL_GameControllerClose(R().controller);  // closes its joystick too
    else if (R().joystick)
        SDL_JoystickClose(R().joystick);
    R().controller = nullptr;
    R().joystick = nullptr;
}

void OpenFirstJoystick() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !R().joystick; ++i) {
        R().controller = SDL_IsGameController(i) ? SDL_GameControllerOpen(i) : nullptr;
        R().joystick = R().controller ? SDL_GameControllerGetJoystick(R().controller) : SDL_JoystickOpen(i);
    }
}

void Removed(SDL_JoystickID instance) {
    if (R().joystick && SDL_JoystickInstanceID(R().joystick) == instance) {
        CloseJoystick();
        OpenFirstJoystick();
    }
}

int16_t Axis(int axis) {
    return SDL_JoystickNumAxes(R().joystick) > axis ? SDL_JoystickGetAxis(R().joystick, axis) : 0;
}

bool Button(int button) { return SDL_JoystickGetButton(R().joystick, button) != 0; }

platform::sdl::PadControls ReadControls() {
    platform::sdl::PadControls c{};
    if (R().controller) {
        using namespace platform::sdl;
        const PadMapping& m = CurrentPadMapping();
        const auto held = [&m](PadKey key) {
            return m.buttons[key] != SDL_CONTROLLER_BUTTON_INVALID &&
                   SDL_GameControllerGetButton(R().controller, m.buttons[key]) != 0;
        };
        const bool turboDown = TurboPressed(SDL_GetTicks64(), TurboRate());
        c.x = SDL_GameControllerGetAxis(R().controller, SDL_CONTROLLER_AXIS_LEFTX);
        c.y = SDL_GameControllerGetAxis(R().controller, SDL_CONTROLLER_AXIS_LEFTY);
        c.up = held(PadKeyUp);
        c.down = held(PadKeyDown);
        c.left = held(PadKeyLeft);
        c.right = held(PadKeyRight);
        // The console's button I is the joystick's second button, II its first.
        c.button1 = held(PadKeyII) || (turboDown && held(PadKeyTurboII));
        c.button2 = held(PadKeyI) || (turboDown && held(PadKeyTurboI));
        R().selectHeld = held(PadKeySelect);
        R().runHeld = held(PadKeyRun);
        R().padKeysReadAt = SDL_GetTicks64();
        return c;
    }
    c.x = Axis(0);
    c.y = Axis(1);
    if (SDL_JoystickNumHats(R().joystick) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(R().joystick, 0);
        c.up = hat & SDL_HAT_UP;
        c.down = hat & SDL_HAT_DOWN;
        c.left = hat & SDL_HAT_LEFT;
        c.right = hat & SDL_HAT_RIGHT;
    }
    c.button1 = Button(0);
    c.button2 = Button(1);
    return c;
}

}  // namespace

namespace platform::sdl {

void AddControllerMappings(const std::string& path) {
    // Read here, not by SDL: its own fopen would wait on a FIFO before the
    // window opens.
    std::vector<uint8_t> bytes;
    const int error = path.empty() ? ENOENT : ReadRegularFile(path.c_str(), MaxControllerDatabaseBytes, bytes);
    if (error == ENOENT)
        return;  // no file is the usual case
    if (error != 0) {
        std::fprintf(stderr, "orbek: %s: not read: %s\n", path.c_str(),
                     error == EFBIG ? "larger than 1 MB" : FileErrorText(error));
        return;
    }
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!file || SDL_GameControllerAddMappingsFromRW(file, 1) < 0)
        std::fprintf(stderr, "orbek: %s: %s\n", path.c_str(), SDL_GetError());
}

uint32_t AxisPosition(int16_t value) { return static_cast<uint32_t>(value + 32768); }

JoystickPosition JoystickReading(const PadControls& c) {
    const auto position = [](bool low, bool high, int16_t stick) {
        if (low != high)
            return low ? 0u : 0xFFFFu;
        return AxisPosition(stick);
    };
    return {position(c.left, c.right, c.x), position(c.up, c.down, c.y),
            (c.button1 ? 1u : 0u) | (c.button2 ? 2u : 0u)};
}

void StopJoysticks() {
    if (R().service == Service::Up) {
        CloseJoystick();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    R() = JoystickRecords{};
}

void StartJoystickRecords() { records.emplace(); }

void EndJoystickRecords() {
    StopJoysticks();
    records.reset();
}

bool PadKeyHeld(PadKey key) {
    if (!R().controller || SDL_GetTicks64() - R().padKeysReadAt > PadKeysFreshFor)
        return false;
    return key == PadKeySelect ? R().selectHeld : key == PadKeyRun ? R().runHeld : false;
}

void JoystickEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
        if (!R().joystick)
            OpenFirstJoystick();
        break;
    case SDL_JOYDEVICEREMOVED:
        Removed(event.jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Removed(event.cdevice.which);
        break;
    }
}

}  // namespace platform::sdl

namespace platform {

int JoystickCount() {
    if (!StartJoysticks())
        return 0;
    const int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

int ReadJoystick(JoystickPosition& position) {
    if (!StartJoysticks())
        return -1;
    // The pump updates the state once per frame; a game reading the pad
    // several times in a frame reads it fresh at most once per millisecond.
    const Uint64 now = SDL_GetTicks64();
    if (now != R().lastUpdate) {
        SDL_JoystickUpdate();
        R().lastUpdate = now;
    }
    if (R().joystick && !SDL_JoystickGetAttached(R().joystick))
        CloseJoystick();
    if (!R().joystick)
        OpenFirstJoystick();
    if (!R().joystick)
        return -1;
    position = sdl::JoystickReading(ReadControls());
    return 0;
}

}  // namespace platform

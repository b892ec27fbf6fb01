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
#include <string>
#include <vector>

#include "platform/safe_file.h"

#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// SDL's whole community database is a few hundred kilobytes.
constexpr size_t MaxControllerDatabaseBytes = 1 << 20;

// Select and Run of the last reading, for KeyHeld; stale after this long (the
// front end reads the pad only while the joystick is enabled).
constexpr Uint64 PadKeysFreshFor = 100;

SDL_Joystick* joystick;          // the device read; null when none is open
SDL_GameController* controller;  // its game-controller view, when it has a mapping
Uint64 lastUpdate;               // SDL tick of the last state update
bool selectHeld, runHeld;        // the pad's Select and Run buttons at the last reading
Uint64 padKeysReadAt;            // SDL tick of that reading

std::string ControllerDatabasePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/orbek/gamecontrollerdb.txt";
    const char* home = std::getenv("HOME");
    return home && home[0] ? std::string(home) + "/.config/orbek/gamecontrollerdb.txt" : std::string();
}

enum class Service { NotTried, Up, Unavailable };
Service service = Service::NotTried;

// SDL's joysticks, started on first use until StopJoysticks; false (after a
// line on standard error) when they cannot start.
bool StartJoysticks() {
    if (service == Service::NotTried) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
            platform::sdl::AddControllerMappings(ControllerDatabasePath());
            service = Service::Up;
        } else {
            std::fprintf(stderr, "orbek: no joystick: %s\n", SDL_GetError());
            service = Service::Unavailable;
        }
    }
    return service == Service::Up;
}

void CloseJoystick() {
    if (controller)
        SDL_GameControllerClose(controller);  // closes its joystick too
    else if (joystick)
        SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
}

void OpenFirstJoystick() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !joystick; ++i) {
        controller = SDL_IsGameController(i) ? SDL_GameControllerOpen(i) : nullptr;
        joystick = controller ? SDL_GameControllerGetJoystick(controller) : SDL_JoystickOpen(i);
    }
}

void Removed(SDL_JoystickID instance) {
    if (joystick && SDL_JoystickInstanceID(joystick) == instance) {
        CloseJoystick();
        OpenFirstJoystick();
    }
}

int16_t Axis(int axis) {
    return SDL_JoystickNumAxes(joystick) > axis ? SDL_JoystickGetAxis(joystick, axis) : 0;
}

bool Button(int button) { return SDL_JoystickGetButton(joystick, button) != 0; }

platform::sdl::PadControls ReadControls() {
    platform::sdl::PadControls c{};
    if (controller) {
        using namespace platform::sdl;
        const PadMapping& m = CurrentPadMapping();
        const auto held = [&m](PadKey key) {
            return m.buttons[key] != SDL_CONTROLLER_BUTTON_INVALID &&
                   SDL_GameControllerGetButton(controller, m.buttons[key]) != 0;
        };
        const bool turboDown = TurboPressed(SDL_GetTicks64(), TurboRate());
        c.x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
        c.y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
        c.up = held(PadKeyUp);
        c.down = held(PadKeyDown);
        c.left = held(PadKeyLeft);
        c.right = held(PadKeyRight);
        // The console's button I is the joystick's second button, II its first.
        c.button1 = held(PadKeyII) || (turboDown && held(PadKeyTurboII));
        c.button2 = held(PadKeyI) || (turboDown && held(PadKeyTurboI));
        selectHeld = held(PadKeySelect);
        runHeld = held(PadKeyRun);
        padKeysReadAt = SDL_GetTicks64();
        return c;
    }
    c.x = Axis(0);
    c.y = Axis(1);
    if (SDL_JoystickNumHats(joystick) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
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
    if (service == Service::Up) {
        CloseJoystick();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    service = Service::NotTried;
    lastUpdate = 0;
    selectHeld = runHeld = false;
    padKeysReadAt = 0;
}

bool PadKeyHeld(PadKey key) {
    if (!controller || SDL_GetTicks64() - padKeysReadAt > PadKeysFreshFor)
        return false;
    return key == PadKeySelect ? selectHeld : key == PadKeyRun ? runHeld : false;
}

void JoystickEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
        if (!joystick)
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
    if (now != lastUpdate) {
        SDL_JoystickUpdate();
        lastUpdate = now;
    }
    if (joystick && !SDL_JoystickGetAttached(joystick))
        CloseJoystick();
    if (!joystick)
        OpenFirstJoystick();
    if (!joystick)
        return -1;
    position = sdl::JoystickReading(ReadControls());
    return 0;
}

}  // namespace platform

/*
 * Turns a virtual-key code into the physical keys behind it and tests them in a keyboard-state
 * array. Codes that stand for pad inputs go through a mapping that can be replaced at run time,
 * the rest through fixed tables. The mapping and the turbo rate share one record, which exists
 * from StartKeyMap to EndKeyMap.
 */
#include "platform/sdl/key_map.h"

#include <algorithm>

#include "platform/sdl/records.h"
#include "platform/virtual_keys.h"

namespace platform::sdl {

namespace {

constexpr SDL_Scancode None = SDL_SCANCODE_UNKNOWN;

struct KeyMapRecords {
    PadMapping mapping = DefaultPadMapping();
    int turboRate = TurboRateDefault;
};
std::optional<KeyMapRecords>& records = *new std::optional<KeyMapRecords>;  // never destroyed: see records.h

KeyMapRecords& R() { return Live(records); }

// Unset entries and scancodes at or past count are skipped before state is indexed, so with a
// count of 0 the array is not read at all.
bool AnyDown(const std::array<SDL_Scancode, 2>& keys, const uint8_t* state, int count) {
    for (const SDL_Scancode code : keys)
        if (code != None && code < count && state[code])
            return true;
    return false;
}

}  // namespace

PadMapping DefaultPadMapping() {
    PadMapping m{};
    m.keys[PadKeyI] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    m.keys[PadKeyII] = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    m.keys[PadKeySelect] = {SDL_SCANCODE_SPACE, None};
    m.keys[PadKeyRun] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    m.keys[PadKeyUp] = {SDL_SCANCODE_UP, None};
    m.keys[PadKeyDown] = {SDL_SCANCODE_DOWN, None};
    m.keys[PadKeyLeft] = {SDL_SCANCODE_LEFT, None};
    m.keys[PadKeyRight] = {SDL_SCANCODE_RIGHT, None};
    m.keys[PadKeyTurboI] = {None, None};
    m.keys[PadKeyTurboII] = {None, None};
    // Filled by position in PadKey order, unlike the keys above, so reordering the enum means
    // reordering this list. The two turbo inputs start without a button.
    m.buttons = {SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_BACK,
                 SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                 SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_INVALID,
                 SDL_CONTROLLER_BUTTON_INVALID};
    return m;
}

void SetPadMapping(const PadMapping& m) { R().mapping = m; }

// The reference points into the record: a later SetPadMapping shows through it, and EndKeyMap
// leaves it dangling.
const PadMapping& CurrentPadMapping() { return R().mapping; }

void SetTurboRate(int pressesPerSecond) { R().turboRate = std::clamp(pressesPerSecond, 10, 30); }

int TurboRate() { return R().turboRate; }

// At 15 presses per second, milliseconds 0 to 33 give 0 (down), 34 to 66 give 1 (up), and 67 gives
// 2, down again.
bool TurboPressed(uint64_t milliseconds, int pressesPerSecond) {
    // Half periods since 0: even ones are down.
    return (milliseconds * static_cast<uint64_t>(pressesPerSecond) * 2 / 1000) % 2 == 0;
}

PadKey PadKeyOf(uint8_t virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT: return PadKeyI;
    case VK_CONTROL: return PadKeyII;
    case VK_SPACE: return PadKeySelect;
    case VK_RETURN: return PadKeyRun;
    case VK_UP: return PadKeyUp;
    case VK_DOWN: return PadKeyDown;
    case VK_LEFT: return PadKeyLeft;
    case VK_RIGHT: return PadKeyRight;
    default: return PadKeyNone;
    }
}

std::array<SDL_Scancode, 2> KeyScancodes(uint8_t virtualKey) {
    // The mapping comes first and replaces the usual key: with Select moved elsewhere, VK_SPACE no
    // longer follows the space bar.
    if (const PadKey pad = PadKeyOf(virtualKey); pad != PadKeyNone)
        return R().mapping.keys[pad];
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A')), None};
    // SDL puts 0 after 9; the virtual keys go 0..9.
    if (virtualKey == '0')
        return {SDL_SCANCODE_0, None};
    if (virtualKey >= '1' && virtualKey <= '9')
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1')), None};
    switch (virtualKey) {
    case VK_TAB: return {SDL_SCANCODE_TAB, None};
    case VK_ESCAPE: return {SDL_SCANCODE_ESCAPE, None};
    case VK_PRIOR: return {SDL_SCANCODE_PAGEUP, None};
    case VK_NEXT: return {SDL_SCANCODE_PAGEDOWN, None};
    default: return {None, None};
    }
}

bool VirtualKeyDown(uint8_t virtualKey, const uint8_t* state, int count, uint64_t milliseconds) {
    if (AnyDown(KeyScancodes(virtualKey), state, count))
        return true;
    // PadKeyOf never yields a turbo input, so the turbo keys are looked up here from the button
    // they repeat.
    const PadKey pad = PadKeyOf(virtualKey);
    const PadKey turbo = pad == PadKeyI ? PadKeyTurboI : pad == PadKeyII ? PadKeyTurboII : PadKeyNone;
    return turbo != PadKeyNone && AnyDown(R().mapping.keys[turbo], state, count) &&
           TurboPressed(milliseconds, R().turboRate);
}

// Starting again discards the mapping and rate set before and returns to the defaults.
void StartKeyMap() { records.emplace(); }
void EndKeyMap() { records.reset(); }

}  // namespace platform::sdl

/*
 * Turns SDL key presses into menu commands through a table the caller supplies, and remembers for
 * each scancode whether its press was taken. KeyPressCommand only looks up; the outcome is stored
 * by KeyPressed, and SendsCommand reports it until KeyReleased clears it. The table, handler and
 * marks share one record that exists from StartCommandKeys to EndCommandKeys.
 */
#include "platform/sdl/command_keys.h"

#include <optional>

#include "platform/sdl/records.h"

namespace platform::sdl {

namespace {

struct CommandKeyRecords {
    const KeyCommand* keyCommands = nullptr;
    size_t keyCommandCount = 0;
    DropFileHandler dropFileHandler = nullptr;
    bool commandHeld[SDL_NUM_SCANCODES] = {};
};
std::optional<CommandKeyRecords>& records = *new std::optional<CommandKeyRecords>;  // never destroyed: see records.h

CommandKeyRecords& R() { return Live(records); }

}  // namespace

void SetKeyCommands(const KeyCommand* table, size_t count) {
    R().keyCommands = table;
    // A null table forces the count to 0, so the stored pair never promises entries that are
    // absent.
    R().keyCommandCount = table ? count : 0;
}

uint8_t CommandKey(SDL_Scancode scancode) {
    // SDL numbers F1 to F12 consecutively, so F5 gives KeyF1 + 4.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<uint8_t>(KeyF1 + (scancode - SDL_SCANCODE_F1));
    if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)
        return KeyEnter;
    if (scancode == SDL_SCANCODE_O)
        return KeyO;
    return 0;
}

uint8_t CommandModifiers(uint16_t mod) {
    uint8_t bits = KeyModifierNone;
    // Each SDL mask covers the left and right key, so either sets the same bit.
    if (mod & KMOD_SHIFT)
        bits |= KeyModifierShift;
    if (mod & KMOD_CTRL)
        bits |= KeyModifierControl;
    if (mod & KMOD_ALT)
        bits |= KeyModifierAlt;
    return bits;
}

uint32_t KeyPressCommand(SDL_Scancode scancode, uint16_t mod) {
    const uint8_t key = CommandKey(scancode);
    if (key == 0)
        return 0;
    return FindKeyCommand(R().keyCommands, R().keyCommandCount, key, CommandModifiers(mod));
}

void KeyPressed(SDL_Scancode scancode, bool taken) {
    // An untaken press stores false, clearing any stale mark.
    if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
        R().commandHeld[scancode] = taken;
}

void KeyReleased(SDL_Scancode scancode) {
    if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
        R().commandHeld[scancode] = false;
}

bool SendsCommand(SDL_Scancode scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES && R().commandHeld[scancode];
}

void SetDropFileHandler(DropFileHandler handler) { R().dropFileHandler = handler; }

void DropFile(const char* path) {
    if (R().dropFileHandler && path)
        R().dropFileHandler(path);
}

// Starting again replaces the record, dropping table, handler and marks.
void StartCommandKeys() { records.emplace(); }
void EndCommandKeys() { records.reset(); }

}  // namespace platform::sdl

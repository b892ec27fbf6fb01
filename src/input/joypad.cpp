#include "input/joypad.h"

#include "core/host.h"

namespace {

constexpr uint16_t Released = 0x000F;

// Positions on the 0..0xFFFF scale; a press lies strictly beyond them.
constexpr uint32_t LowThreshold = 0x4000;
constexpr uint32_t HighThreshold = 0xC000;

struct PadInput {
    uint8_t key;
    uint8_t joystick;  // 0: no joystick input
};

// Nibble bits 0 to 3 for each select line.
constexpr PadInput Directions[4] = {
    {VK_UP, JoyUp}, {VK_RIGHT, JoyRight}, {VK_DOWN, JoyDown}, {VK_LEFT, JoyLeft}};
constexpr PadInput Buttons[4] = {
    {VK_SHIFT, JoyButton2}, {VK_CONTROL, JoyButton1}, {VK_SPACE, 0}, {VK_RETURN, 0}};

}  // namespace

uint8_t joystick_poll() {
    HostJoystickState s;
    if (!HostJoystick(s))
        return 0;
    uint8_t bits = 0;
    if (s.buttons & 1)
        bits |= JoyButton1;
    if (s.buttons & 2)
        bits |= JoyButton2;
    if (s.y < LowThreshold)
        bits |= JoyUp;
    if (s.y > HighThreshold)
        bits |= JoyDown;
    if (s.x < LowThreshold)
        bits |= JoyLeft;
    if (s.x > HighThreshold)
        bits |= JoyRight;
    return bits;
}

void pad_scan(uint8_t value) {
    pad.pad_nibble |= Released;
    const uint8_t joystick = joystick_poll();
    const PadInput* inputs = (value & 1) ? Directions : Buttons;
    for (int bit = 0; bit < 4; ++bit)
        if (HostKeyDown(inputs[bit].key) || (joystick & inputs[bit].joystick))
            pad.pad_nibble &= ~(1u << bit);
}

void pad_write(uint16_t, uint8_t value) {
    if (HostKeyDown(VK_H)) {
        // The mask is only set by writes while the pad is not live; a pad made
        // live by the very first write would otherwise read as every button
        // pressed for the rest of the run.
        if (!(pad.JoypadMode & PadLive))
            pad.pad_mask = Released;
        pad.JoypadMode = PadModeHeld;
    }
    if (pad.JoypadMode & PadLive) {
        if (pad.JoypadMode & PadAnalog)
            pad_scan(value);
        else
            pad.pad_nibble = Released;
    } else {
        pad.pad_nibble = Released;
        pad.pad_mask = Released;
    }
}

// "-noanalog" still turns the scanning off.
void pad_write_live(uint16_t, uint8_t value) {
    pad.pad_mask = Released;
    if (pad.JoypadMode & PadAnalog)
        pad_scan(value);
    else
        pad.pad_nibble = Released;
}

uint8_t pad_read(uint16_t) { return static_cast<uint8_t>((pad.pad_mask & pad.pad_nibble) | pad.region); }

// Keys that send a menu command, as a menu's accelerators do: the platform
// turns such a key press into the WM_COMMAND the item sends.
//
//   KeyF1 .. KeyF12, KeyEnter, KeyO   the keys, by their virtual-key codes
//   KeyModifier*                the modifiers that must be held (and no others)
//   KeyCommand                  one key and modifiers -> one command
//   FindKeyCommand              the command of a key press, 0 for none
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr uint8_t KeyEnter = 0x0D;  // Return or the keypad's Enter
inline constexpr uint8_t KeyO = 0x4F;
inline constexpr uint8_t KeyF1 = 0x70;
inline constexpr uint8_t KeyF3 = 0x72;
inline constexpr uint8_t KeyF5 = 0x74;
inline constexpr uint8_t KeyF6 = 0x75;
inline constexpr uint8_t KeyF7 = 0x76;
inline constexpr uint8_t KeyF11 = 0x7A;
inline constexpr uint8_t KeyF12 = 0x7B;

inline constexpr uint8_t KeyModifierNone = 0;
inline constexpr uint8_t KeyModifierShift = 1;
inline constexpr uint8_t KeyModifierControl = 2;
inline constexpr uint8_t KeyModifierAlt = 4;

struct KeyCommand {
    uint8_t key;
    uint8_t modifiers;
    uint32_t command;
};

constexpr uint32_t FindKeyCommand(const KeyCommand* table, size_t count, uint8_t key, uint8_t modifiers) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].key == key && table[i].modifiers == modifiers)
            return table[i].command;
    return 0;
}

}  // namespace platform

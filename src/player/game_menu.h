// The desktop program's "&Game" menu, appended after "&Help": its command
// numbers, its tree, and the keys that send its commands.
//
//   Command numbers        ID_GAME_* (41001 and up, beside menu 101's)
//   SlotCommand, CommandSlot          State Slot n <-> its command
//   RecentCommand, CommandRecent      Recent Cartridges entry i <-> its command
//   GameMenu               the pop-up as one table
//   GameKeys               the keys of its items (accelerators)
//   GameMenuPosition       where "&Game" sits on the menu bar, and
//   GameSlotMenuPosition, GameRecentMenuPosition   its two sub-menus in it
//   IsGameCommand          whether a command number is the Game menu's
//   AttachGameMenu         appends the pop-up to a window's menu bar
//   UpdateGameMenu         brings one of its pop-ups up to date as it opens
//   SlotItemText, RecentItemText      the texts those items get
//   SlotThumbnail          a slot item's picture, read as the slot menu opened
//   ResetGameMenu          every record of game_menu.cpp to its program-start value
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/menu.h"
#include "platform/key_commands.h"
#include "platform/platform.h"
#include "platform/png_file.h"

namespace player {

inline constexpr uint32_t ID_GAME_SAVE_STATE = 41001;
inline constexpr uint32_t ID_GAME_LOAD_STATE = 41002;
inline constexpr uint32_t ID_GAME_NEXT_SLOT = 41003;
inline constexpr uint32_t ID_GAME_PREVIOUS_SLOT = 41004;
inline constexpr uint32_t ID_GAME_PAUSE = 41005;
inline constexpr uint32_t ID_GAME_RESET = 41006;
inline constexpr uint32_t ID_GAME_SCREENSHOT = 41007;
inline constexpr uint32_t ID_GAME_HARDWARE_MODE = 41008;
inline constexpr uint32_t ID_GAME_FULL_SCREEN = 41009;
inline constexpr uint32_t ID_GAME_SETTINGS = 41010;
inline constexpr uint32_t ID_GAME_KEYBOARD_AND_PAD = 41011;
inline constexpr uint32_t ID_GAME_KEY_HELP = 41012;
inline constexpr uint32_t ID_GAME_RECENT_NONE = 41020;  // the greyed "(none)" of an empty list
inline constexpr uint32_t ID_GAME_SLOT_FIRST = 41021;   // slot 1; slot n is 41020 + n
inline constexpr uint32_t ID_GAME_RECENT_FIRST = 41031; // the newest; entry i is 41031 + i
inline constexpr int GameSlotCount = 9;
inline constexpr int GameRecentCount = 10;
inline constexpr uint32_t ID_GAME_FIRST = 41001;
inline constexpr uint32_t ID_GAME_LAST = ID_GAME_RECENT_FIRST + GameRecentCount - 1;

constexpr uint32_t SlotCommand(int slot) { return ID_GAME_SLOT_FIRST + static_cast<uint32_t>(slot - 1); }
// 1..9, or 0 when the command is no slot's.
constexpr int CommandSlot(uint32_t command) {
    return command >= ID_GAME_SLOT_FIRST && command < ID_GAME_SLOT_FIRST + GameSlotCount
               ? static_cast<int>(command - ID_GAME_SLOT_FIRST) + 1
               : 0;
}
constexpr uint32_t RecentCommand(int index) { return ID_GAME_RECENT_FIRST + static_cast<uint32_t>(index); }
// 0..9, or -1 when the command is no recent entry's.
constexpr int CommandRecent(uint32_t command) {
    return command >= ID_GAME_RECENT_FIRST && command < ID_GAME_RECENT_FIRST + GameRecentCount
               ? static_cast<int>(command - ID_GAME_RECENT_FIRST)
               : -1;
}
constexpr bool IsGameCommand(uint32_t command) { return command >= ID_GAME_FIRST && command <= ID_GAME_LAST; }

// The slot items get their date and the recent list its paths when the pop-up
// opens; the texts here are what an empty slot and an empty list show.
using platform::MenuEntryKind;
inline constexpr platform::MenuEntry GameMenu[] = {
    {0, MenuEntryKind::Popup, 0, "&Game"},
    {1, MenuEntryKind::Item, ID_GAME_SAVE_STATE, "&Save State\tF5"},
    {1, MenuEntryKind::Item, ID_GAME_LOAD_STATE, "&Load State\tF7"},
    {1, MenuEntryKind::Popup, 0, "State Sl&ot"},
    {2, MenuEntryKind::Item, SlotCommand(1), "Slot &1"},
    {2, MenuEntryKind::Item, SlotCommand(2), "Slot &2"},
    {2, MenuEntryKind::Item, SlotCommand(3), "Slot &3"},
    {2, MenuEntryKind::Item, SlotCommand(4), "Slot &4"},
    {2, MenuEntryKind::Item, SlotCommand(5), "Slot &5"},
    {2, MenuEntryKind::Item, SlotCommand(6), "Slot &6"},
    {2, MenuEntryKind::Item, SlotCommand(7), "Slot &7"},
    {2, MenuEntryKind::Item, SlotCommand(8), "Slot &8"},
    {2, MenuEntryKind::Item, SlotCommand(9), "Slot &9"},
    {2, MenuEntryKind::Separator, 0, nullptr},
    {2, MenuEntryKind::Item, ID_GAME_NEXT_SLOT, "&Next Slot\tF6"},
    {2, MenuEntryKind::Item, ID_GAME_PREVIOUS_SLOT, "&Previous Slot\tShift+F6"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_GAME_PAUSE, "&Pause\tF3"},
    {1, MenuEntryKind::Item, ID_GAME_RESET, "&Reset\tF11"},
    {1, MenuEntryKind::Item, ID_GAME_SCREENSHOT, "Scree&nshot\tF12"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Popup, 0, "Recent &Cartridges"},
    {2, MenuEntryKind::Item, ID_GAME_RECENT_NONE, "(none)"},
    {1, MenuEntryKind::Item, ID_GAME_HARDWARE_MODE, "&Hardware Mode"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_GAME_FULL_SCREEN, "&Full Screen\tAlt+Enter"},
    {1, MenuEntryKind::Item, ID_GAME_SETTINGS, "Se&ttings..."},
    {1, MenuEntryKind::Item, ID_GAME_KEYBOARD_AND_PAD, "&Keyboard and Pad..."},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_GAME_KEY_HELP, "&Keys\tF1"},
};
inline constexpr size_t GameMenuEntries = sizeof GameMenu / sizeof GameMenu[0];

// Positions inside the pop-up, for the sub-menus filled at run time.
inline constexpr int GameSlotMenuPosition = 2;
inline constexpr int GameRecentMenuPosition = 8;
// "&File", "&View", "&Options", "&Help", then "&Game".
inline constexpr int GameMenuPosition = 4;

using platform::KeyCommand;
using platform::KeyModifierAlt;
using platform::KeyModifierControl;
using platform::KeyModifierNone;
using platform::KeyModifierShift;
inline constexpr KeyCommand GameKeys[] = {
    {platform::KeyF1, KeyModifierNone, ID_GAME_KEY_HELP},
    {platform::KeyF3, KeyModifierNone, ID_GAME_PAUSE},
    {platform::KeyF5, KeyModifierNone, ID_GAME_SAVE_STATE},
    {platform::KeyF6, KeyModifierNone, ID_GAME_NEXT_SLOT},
    {platform::KeyF6, KeyModifierShift, ID_GAME_PREVIOUS_SLOT},
    {platform::KeyF7, KeyModifierNone, ID_GAME_LOAD_STATE},
    {platform::KeyF11, KeyModifierNone, ID_GAME_RESET},
    {platform::KeyF12, KeyModifierNone, ID_GAME_SCREENSHOT},
    {platform::KeyEnter, KeyModifierAlt, ID_GAME_FULL_SCREEN},
    {platform::KeyO, KeyModifierControl, ID_FILE_OPEN},
};
inline constexpr size_t GameKeyCount = sizeof GameKeys / sizeof GameKeys[0];

// ---- game_menu.cpp ----
void AttachGameMenu(platform::Window* window);
// False for a pop-up that is not the Game menu's.
bool UpdateGameMenu(platform::Menu* popup);
// "Slot &3" and, when the slot holds a state, its time ("Slot &3\t12-24 18:05").
std::string SlotItemText(int slot, const std::string& statePath);
// Null for an item that is no slot's or a slot without a readable thumbnail;
// serial changes each time the pictures are read again.
const Picture* SlotThumbnail(uint32_t command, uint32_t& serial);
// "&1 game.pce\t/path/to" (the tenth "1&0"): the file's name, its folder
// where the key's name would be (its end, when long), ampersands doubled.
inline constexpr size_t RecentFolderColumns = 28;
std::string RecentItemText(int index, const std::string& path);
// For a process that starts the player more than once (the tests); the
// pop-ups themselves belong to the window.
void ResetGameMenu();

}  // namespace player

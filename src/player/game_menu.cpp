/*
 * Builds the Game menu on a window's menu bar and refreshes its pop-ups just before they are
 * shown. AttachGameMenu must run first: it records the three pop-ups that UpdateGameMenu later
 * compares with the one being opened. Nothing is pushed here when a setting, slot or pause
 * changes; each refresh reads the current state through Services and the player's queries, so
 * StartPlayer must have supplied the services by then. Opening the slot pop-up also reads the slot
 * pictures, which SlotThumbnail hands out until the next opening.
 */
#include "player/game_menu.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "core/save_state.h"
#include "frontend/emulator_run.h"
#include "platform/menu_tree.h"
#include "player/game_commands.h"
#include "player/screen_messages.h"
#include "player/state_slots.h"

namespace player {

namespace {

platform::Menu* gamePopup;
platform::Menu* slotPopup;
platform::Menu* recentPopup;
Picture thumbnails[GameSlotCount];  // width 0: none
// Raised before each reading of the pictures, so the first opening gives 1 and a caller can tell
// that a picture it kept is out of date.
uint32_t thumbnailSerial;

void SetItem(platform::Menu* menu, int position, bool enabled, bool checked) {
    platform::EnableMenuItem(menu, position, enabled);
    platform::CheckMenuItem(menu, position, checked);
}

// Sets both the enabled state and the check mark of every position, so nothing lingers from the
// last opening. Load State follows the selected slot only.
void UpdateGamePopup() {
    const bool loadable = SlotHasState(StateSlot());
    for (int position = 0; position < platform::MenuItemCount(gamePopup); ++position) {
        switch (platform::MenuItemCommand(gamePopup, position)) {
        case ID_GAME_LOAD_STATE: SetItem(gamePopup, position, loadable, false); break;
        case ID_GAME_PAUSE: SetItem(gamePopup, position, true, GamePaused()); break;
        // The mode of the current run, not the saved setting, which can differ from it.
        case ID_GAME_HARDWARE_MODE: SetItem(gamePopup, position, true, options.hardwareMode); break;
        case ID_GAME_KEY_HELP: SetItem(gamePopup, position, true, KeyHelpShown()); break;
        case ID_GAME_FULL_SCREEN:
            SetItem(gamePopup, position, Services().toggle_full_screen != nullptr,
                    Services().full_screen && Services().full_screen());
            break;
        case ID_GAME_SETTINGS: SetItem(gamePopup, position, Services().open_settings != nullptr, false); break;
        case ID_GAME_KEYBOARD_AND_PAD:
            SetItem(gamePopup, position, Services().open_keyboard_and_pad != nullptr, false);
            break;
        default: SetItem(gamePopup, position, true, false); break;
        }
    }
}

void UpdateSlotPopup() {
    // Between runs no cartridge is loaded: its CRC is 0, as an empty console's.
    const uint32_t crc = runningConsole != nullptr ? CartridgeCrc32(*runningConsole) : 0;
    ++thumbnailSerial;
    for (int position = 0; position < platform::MenuItemCount(slotPopup); ++position) {
        const uint32_t command = platform::MenuItemCommand(slotPopup, position);
        if (const int slot = CommandSlot(command)) {
            platform::SetMenuItemText(slotPopup, position, SlotItemText(slot, StatePath(crc, slot)).c_str());
            SetItem(slotPopup, position, true, slot == StateSlot());
            // Slots count from 1 and the array from 0: slot 9 uses element 8.
            Picture& thumbnail = thumbnails[slot - 1];
            // A failed load clears the element, or the slot would go on showing the picture of an
            // earlier opening.
            if (!LoadSlotThumbnail(slot, thumbnail))
                thumbnail = {};
        } else if (command != 0) {
            // Next Slot and Previous Slot; the separator has command 0 and is passed over.
            SetItem(slotPopup, position, true, false);
        }
    }
}

void UpdateRecentPopup() {
    while (platform::MenuItemCount(recentPopup) > 0)
        platform::RemoveMenuItem(recentPopup, 0);
    const std::vector<std::string>& recent = Services().settings().recent_cartridges;
    // The command numbers reserve ten entries, so a longer list is cut to keep RecentCommand
    // within the Game menu's range.
    const int count = static_cast<int>(std::min<size_t>(recent.size(), GameRecentCount));
    for (int i = 0; i < count; ++i)
        platform::InsertMenuItem(recentPopup, i, RecentCommand(i), RecentItemText(i, recent[static_cast<size_t>(i)]).c_str());
    if (count == 0) {
        platform::InsertMenuItem(recentPopup, 0, ID_GAME_RECENT_NONE, "(none)");
        platform::EnableMenuItem(recentPopup, 0, false);
    }
}

}  // namespace

void AttachGameMenu(platform::Window* window) {
    platform::Menu* bar = platform::WindowMenu(window);
    platform::AppendMenuTree(bar, GameMenu, GameMenuEntries);
    // Found by position, so the bar must already hold exactly four menus when the tree is
    // appended; the sub-menu positions likewise follow the order of GameMenu.
    gamePopup = platform::SubMenu(bar, GameMenuPosition);
    slotPopup = platform::SubMenu(gamePopup, GameSlotMenuPosition);
    recentPopup = platform::SubMenu(gamePopup, GameRecentMenuPosition);
}

bool UpdateGameMenu(platform::Menu* popup) {
    // Before AttachGameMenu the recorded pop-ups are null too, so a null argument would match
    // gamePopup and be walked.
    if (!popup)
        return false;
    if (popup == gamePopup)
        UpdateGamePopup();
    else if (popup == slotPopup)
        UpdateSlotPopup();
    else if (popup == recentPopup)
        UpdateRecentPopup();
    else
        return false;
    return true;
}

const Picture* SlotThumbnail(uint32_t command, uint32_t& serial) {
    const int slot = CommandSlot(command);
    // The test for 0 comes first, as slot - 1 would otherwise index before the array. The serial
    // is left untouched when null is returned.
    if (slot == 0 || thumbnails[slot - 1].width == 0)
        return nullptr;
    serial = thumbnailSerial;
    return &thumbnails[slot - 1];
}

std::string SlotItemText(int slot, const std::string& statePath) {
    std::string text = "Slot &" + std::to_string(slot);
    struct stat status {};
    // A missing file, or a path that is no regular file, gives the bare "Slot &3" without a time.
    if (::stat(statePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return text;
    std::tm local{};
    char when[32];
    if (localtime_r(&status.st_mtime, &local) && std::strftime(when, sizeof when, "%m-%d %H:%M", &local) > 0)
        text += std::string("\t") + when;
    return text;
}

std::string RecentItemText(int index, const std::string& path) {
    const std::filesystem::path file(path);
    std::string folder = file.parent_path().string();
    // A folder of 40 characters becomes "..." and its last 25, 28 in all. The cut comes before
    // ampersands are doubled, so the doubled ones don't count.
    if (folder.size() > RecentFolderColumns)
        folder = "..." + folder.substr(folder.size() - (RecentFolderColumns - 3));
    // Index 0 gives "&1 " and index 9 "1&0 ", so the tenth entry answers to the key 0. This
    // ampersand stays single to mark the key; only those from the path are doubled below.
    std::string text = index == 9 ? "1&0 " : "&" + std::to_string(index + 1) + " ";
    for (const std::string& part : {file.filename().string(), std::string("\t"), folder}) {
        for (const char c : part) {
            if (c == '&')
                text += '&';
            text += c;
        }
    }
    return text;
}

// Afterwards UpdateGameMenu returns false for every pop-up until AttachGameMenu runs again.
void ResetGameMenu() {
    gamePopup = slotPopup = recentPopup = nullptr;
    for (Picture& thumbnail : thumbnails)
        thumbnail = {};
    thumbnailSerial = 0;
}

}  // namespace player

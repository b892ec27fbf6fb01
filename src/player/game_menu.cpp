#include "player/game_menu.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "core/save_state.h"
#include "frontend/emulator_run.h"
#include "frontend/front_end.h"
#include "platform/menu_tree.h"
#include "player/game_commands.h"
#include "player/player.h"
#include "player/screen_messages.h"
#include "player/state_slots.h"

namespace player {

namespace {

void SetItem(platform::Menu* menu, int position, bool enabled, bool checked) {
    platform::EnableMenuItem(menu, position, enabled);
    platform::CheckMenuItem(menu, position, checked);
}

void UpdateGamePopup() {
    const bool loadable = SlotHasState(StateSlot());
    for (int position = 0; position < platform::MenuItemCount(pl().gamePopup); ++position) {
        switch (platform::MenuItemCommand(pl().gamePopup, position)) {
        case ID_GAME_LOAD_STATE: SetItem(pl().gamePopup, position, loadable, false); break;
        case ID_GAME_PAUSE: SetItem(pl().gamePopup, position, true, GamePaused()); break;
        case ID_GAME_HARDWARE_MODE: SetItem(pl().gamePopup, position, true, fe().options.hardwareMode); break;
        case ID_GAME_KEY_HELP: SetItem(pl().gamePopup, position, true, KeyHelpShown()); break;
        case ID_GAME_FULL_SCREEN:
            SetItem(pl().gamePopup, position, Services().toggle_full_screen != nullptr,
                    Services().full_screen && Services().full_screen());
            break;
        case ID_GAME_SETTINGS: SetItem(pl().gamePopup, position, Services().open_settings != nullptr, false); break;
        case ID_GAME_KEYBOARD_AND_PAD:
            SetItem(pl().gamePopup, position, Services().open_keyboard_and_pad != nullptr, false);
            break;
        default: SetItem(pl().gamePopup, position, true, false); break;
        }
    }
}

void UpdateSlotPopup() {
    // Between runs no cartridge is loaded: its CRC is 0, as an empty console's.
    const uint32_t crc = fe().runningConsole != nullptr ? CartridgeCrc32(*fe().runningConsole) : 0;
    ++pl().thumbnailSerial;
    for (int position = 0; position < platform::MenuItemCount(pl().slotPopup); ++position) {
        const uint32_t command = platform::MenuItemCommand(pl().slotPopup, position);
        if (const int slot = CommandSlot(command)) {
            platform::SetMenuItemText(pl().slotPopup, position, SlotItemText(slot, StatePath(crc, slot)).c_str());
            SetItem(pl().slotPopup, position, true, slot == StateSlot());
            Picture& thumbnail = pl().thumbnails[slot - 1];
            if (!LoadSlotThumbnail(slot, thumbnail))
                thumbnail = {};
        } else if (command != 0) {
            SetItem(pl().slotPopup, position, true, false);
        }
    }
}

void UpdateRecentPopup() {
    while (platform::MenuItemCount(pl().recentPopup) > 0)
        platform::RemoveMenuItem(pl().recentPopup, 0);
    const std::vector<std::string>& recent = Services().settings().recent_cartridges;
    const int count = static_cast<int>(std::min<size_t>(recent.size(), GameRecentCount));
    for (int i = 0; i < count; ++i)
        platform::InsertMenuItem(pl().recentPopup, i, RecentCommand(i), RecentItemText(i, recent[static_cast<size_t>(i)]).c_str());
    if (count == 0) {
        platform::InsertMenuItem(pl().recentPopup, 0, ID_GAME_RECENT_NONE, "(none)");
        platform::EnableMenuItem(pl().recentPopup, 0, false);
    }
}

}  // namespace

void AttachGameMenu(platform::Window* window) {
    platform::Menu* bar = platform::WindowMenu(window);
    platform::AppendMenuTree(bar, GameMenu, GameMenuEntries);
    pl().gamePopup = platform::SubMenu(bar, GameMenuPosition);
    pl().slotPopup = platform::SubMenu(pl().gamePopup, GameSlotMenuPosition);
    pl().recentPopup = platform::SubMenu(pl().gamePopup, GameRecentMenuPosition);
}

bool UpdateGameMenu(platform::Menu* popup) {
    if (!popup)
        return false;
    if (popup == pl().gamePopup)
        UpdateGamePopup();
    else if (popup == pl().slotPopup)
        UpdateSlotPopup();
    else if (popup == pl().recentPopup)
        UpdateRecentPopup();
    else
        return false;
    return true;
}

const Picture* SlotThumbnail(uint32_t command, uint32_t& serial) {
    const int slot = CommandSlot(command);
    if (slot == 0 || pl().thumbnails[slot - 1].width == 0)
        return nullptr;
    serial = pl().thumbnailSerial;
    return &pl().thumbnails[slot - 1];
}

std::string SlotItemText(int slot, const std::string& statePath) {
    std::string text = "Slot &" + std::to_string(slot);
    struct stat status {};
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
    if (folder.size() > RecentFolderColumns)
        folder = "..." + folder.substr(folder.size() - (RecentFolderColumns - 3));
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

}  // namespace player

// Menus of the win32 platform: a Menu* is an HMENU, items are addressed by
// position. The menu bar comes from resource 101, which the build makes from
// the same table the front end passes; a table the resource does not match is
// built item by item.
#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

// Builds, edits and queries Win32 menus. CreateMenuTree first loads the menu resource and has
// LevelMatches walk it beside the caller's table; on a difference it destroys the loaded menu and
// lets BuildLevel create one from the table. Both walk the flat table recursively, an entry's
// depth marking its level and a popup's children following it directly. The remaining functions
// work on the resulting menu or one of its submenus, counting positions from zero.
constexpr int MenuResource = 101;

// The record size of the original platform, without the later hbmpItem.
constexpr UINT MenuItemInfoSize = 44;
// The shorter cbSize tells Windows that hbmpItem is absent, which is right only while that field
// starts at byte 44.
static_assert(offsetof(MENUITEMINFOA, hbmpItem) == MenuItemInfoSize);

HMENU HandleOf(Menu* menu) { return reinterpret_cast<HMENU>(menu); }

// Does the menu hold exactly entries[index..] at this depth? index moves past them.
bool LevelMatches(HMENU menu, const MenuEntry* entries, size_t count, size_t& index, uint8_t depth) {
    // A failed count is -1, which no position equals, so a bad handle never matches.
    const int items = GetMenuItemCount(menu);
    int position = 0;
    // The level ends at the first entry of another depth. With depths 0, 1, 1, 0 and a popup
    // first, the inner call starts at index 1, consumes 1 and 2, and this loop resumes at index 3
    // as position 1.
    for (; index < count && entries[index].depth == depth; ++position) {
        const MenuEntry& e = entries[index++];
        if (position >= items)
            return false;
        char text[128] = "";
        const int length = GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        // An entry without text is compared as an empty string, which is what the buffer holds for
        // a separator.
        const char* expected = e.text ? e.text : "";
        if (length < 0 || std::strcmp(text, expected) != 0)
            return false;
        const UINT id = GetMenuItemID(menu, position);
        switch (e.kind) {
        case MenuEntryKind::Popup: {
            HMENU sub = GetSubMenu(menu, position);
            if (!sub || !LevelMatches(sub, entries, count, index, static_cast<uint8_t>(depth + 1)))
                return false;
            break;
        }
        case MenuEntryKind::Separator:
            if (!(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR))
                return false;
            break;
        case MenuEntryKind::Item:
            if (id != e.command || GetSubMenu(menu, position))
                return false;
            break;
        }
    }
    // Items left over in the menu are a mismatch too.
    return position == items;
}

size_t BuildLevel(HMENU menu, const MenuEntry* entries, size_t count, size_t index, uint8_t depth) {
    while (index < count && entries[index].depth == depth) {
        const MenuEntry& e = entries[index++];
        switch (e.kind) {
        case MenuEntryKind::Popup: {
            HMENU sub = CreatePopupMenu();
            index = BuildLevel(sub, entries, count, index, static_cast<uint8_t>(depth + 1));
            // Attaching hands the submenu to its parent, so destroying the top menu frees the
            // whole tree.
            AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), e.text);
            break;
        }
        case MenuEntryKind::Separator: AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); break;
        case MenuEntryKind::Item: AppendMenuA(menu, MF_STRING, e.command, e.text); break;
        }
    }
    return index;
}

}  // namespace

Menu* CreateMenuTree(const MenuEntry* entries, size_t count) {
    if (HMENU loaded = LoadMenuA(win32::ModuleInstance(), MAKEINTRESOURCEA(MenuResource))) {
        size_t index = 0;
        // LevelMatches also stops at a depth it does not expect, so index must reach count to
        // prove that no entries were left over.
        if (LevelMatches(loaded, entries, count, index, 0) && index == count)
            return reinterpret_cast<Menu*>(loaded);
        DestroyMenu(loaded);
    }
    HMENU menu = CreateMenu();
    BuildLevel(menu, entries, count, 0, 0);
    return reinterpret_cast<Menu*>(menu);
}

void DestroyMenuTree(Menu* menu) {
    if (menu)
        DestroyMenu(HandleOf(menu));
}

int MenuItemCount(Menu* menu) { return GetMenuItemCount(HandleOf(menu)); }

// An item that opens a submenu gives 0xFFFFFFFF, the system's -1.
uint32_t MenuItemCommand(Menu* menu, int position) { return GetMenuItemID(HandleOf(menu), position); }

Menu* SubMenu(Menu* menu, int position) { return reinterpret_cast<Menu*>(GetSubMenu(HandleOf(menu), position)); }

void InsertMenuItem(Menu* menu, int position, uint32_t command, const char* text) {
    MENUITEMINFOA item{};
    item.cbSize = MenuItemInfoSize;
    item.fMask = MIIM_ID | MIIM_TYPE | MIIM_DATA;
    item.fType = MFT_STRING;
    item.wID = command;
    item.dwTypeData = const_cast<char*>(text);
    item.cch = static_cast<UINT>(lstrlenA(text));
    // TRUE makes the second argument a position rather than a command id.
    InsertMenuItemA(HandleOf(menu), static_cast<UINT>(position), TRUE, &item);
}

void InsertMenuSeparator(Menu* menu, int position) {
    MENUITEMINFOA item{};
    item.cbSize = MenuItemInfoSize;
    item.fMask = MIIM_TYPE;
    item.fType = MFT_SEPARATOR;
    InsertMenuItemA(HandleOf(menu), static_cast<UINT>(position), TRUE, &item);
}

void EnableMenuItem(Menu* menu, int position, bool enabled) {
    ::EnableMenuItem(HandleOf(menu), static_cast<UINT>(position), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}

void CheckMenuItem(Menu* menu, int position, bool checked) {
    ::CheckMenuItem(HandleOf(menu), static_cast<UINT>(position), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// The system draws its own menus; the text is read back into one buffer,
// valid until the next call.
const char* MenuItemText(Menu* menu, int position) {
    static char text[128];
    text[0] = '\0';
    if (GetMenuStringA(HandleOf(menu), static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION) < 0)
        return nullptr;
    return text;
}

bool MenuItemEnabled(Menu* menu, int position) {
    const UINT state = GetMenuState(HandleOf(menu), static_cast<UINT>(position), MF_BYPOSITION);
    // A missing item reports -1, which has every bit set, so it is ruled out before the flags
    // count.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

bool MenuItemChecked(Menu* menu, int position) {
    const UINT state = GetMenuState(HandleOf(menu), static_cast<UINT>(position), MF_BYPOSITION);
    // Without the first test a missing item would read as checked, since -1 contains MF_CHECKED.
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

}  // namespace platform

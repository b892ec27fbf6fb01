// Menus as trees of items in memory, for the platforms that draw their own
// menu bar (sdl/, which draws it with Dear ImGui) or none (headless/).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/menu_tree.h"
#include "platform/platform.h"

namespace platform {

// Keeps menus as nested lists of items, built from flat tables and then read or changed by
// position. A menu owns its items and an item owns its sub-menu, so deleting a root frees the
// whole tree. Positions count from 0, separators included, and the calls on single items go
// through one range check that turns a null menu or bad position into a null item.
struct MenuItem {
    MenuEntryKind kind;
    uint32_t command;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::unique_ptr<Menu> submenu;
};

struct Menu {
    std::vector<MenuItem> items;
};

namespace {

// The pointer is good only until the menu's items are inserted, removed or appended to, since the
// vector may move them.
MenuItem* ItemAt(Menu* menu, int position) {
    if (!menu || position < 0 || position >= static_cast<int>(menu->items.size()))
        return nullptr;
    return &menu->items[static_cast<size_t>(position)];
}

// Builds the items of one level from entries[index] on; returns the index of
// the first entry not at this depth.
size_t BuildLevel(Menu& menu, const MenuEntry* entries, size_t count, size_t index, uint8_t depth) {
    // For depths 0, 1, 1, 0 with a pop-up first, the inner call takes entries 1 and 2 and returns
    // 3, where this loop goes on. An entry deeper than the current level ends this level and those
    // around it.
    while (index < count && entries[index].depth == depth) {
        const MenuEntry& e = entries[index];
        MenuItem item{e.kind, e.kind == MenuEntryKind::Popup ? MenuSubmenuCommand : e.command,
                      e.text ? e.text : "", true, false, nullptr};
        ++index;
        if (e.kind == MenuEntryKind::Popup) {
            item.submenu = std::make_unique<Menu>();
            // A pop-up with no deeper entries after it gets an empty sub-menu rather than none.
            index = BuildLevel(*item.submenu, entries, count, index, static_cast<uint8_t>(depth + 1));
        }
        menu.items.push_back(std::move(item));
    }
    return index;
}

}  // namespace

// The caller owns the tree until it hands it to a window or to DestroyMenuTree.
Menu* CreateMenuTree(const MenuEntry* entries, size_t count) {
    auto* menu = new Menu{};
    BuildLevel(*menu, entries, count, 0, 0);
    return menu;
}

void DestroyMenuTree(Menu* menu) { delete menu; }

void AppendMenuTree(Menu* bar, const MenuEntry* entries, size_t count) {
    if (bar)
        BuildLevel(*bar, entries, count, 0, 0);
}

void SetMenuItemText(Menu* menu, int position, const char* text) {
    if (MenuItem* item = ItemAt(menu, position))
        item->text = text ? text : "";
}

void RemoveMenuItem(Menu* menu, int position) {
    // Erasing also frees the item's sub-menu, so pointers obtained from SubMenu for it become
    // invalid. Later items move up by one position.
    if (ItemAt(menu, position))
        menu->items.erase(menu->items.begin() + position);
}

// A null menu gives -1, which sets it apart from an empty one.
int MenuItemCount(Menu* menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

uint32_t MenuItemCommand(Menu* menu, int position) {
    const MenuItem* item = ItemAt(menu, position);
    // A position out of range reports the same value as a pop-up; SubMenu tells them apart, being
    // null for the former.
    return item ? item->command : MenuSubmenuCommand;
}

Menu* SubMenu(Menu* menu, int position) {
    MenuItem* item = ItemAt(menu, position);
    // The sub-menu has its own allocation, so this pointer survives insertions into the parent
    // menu.
    return item ? item->submenu.get() : nullptr;
}

void InsertMenuItem(Menu* menu, int position, uint32_t command, const char* text) {
    if (!menu || position < 0)
        return;
    // A position past the end appends: 99 in a menu of 3 items becomes 3.
    const size_t at = std::min(static_cast<size_t>(position), menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<long>(at),
                       MenuItem{MenuEntryKind::Item, command, text ? text : "", true, false, nullptr});
}

void InsertMenuSeparator(Menu* menu, int position) {
    if (!menu || position < 0)
        return;
    const size_t at = std::min(static_cast<size_t>(position), menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<long>(at),
                       MenuItem{MenuEntryKind::Separator, 0, "", true, false, nullptr});
}

void EnableMenuItem(Menu* menu, int position, bool enabled) {
    if (MenuItem* item = ItemAt(menu, position))
        item->enabled = enabled;
}

void CheckMenuItem(Menu* menu, int position, bool checked) {
    if (MenuItem* item = ItemAt(menu, position))
        item->checked = checked;
}

const char* MenuItemText(Menu* menu, int position) {
    const MenuItem* item = ItemAt(menu, position);
    // Points into the item's own string, so it is valid only until the text is replaced or the
    // menu's items move.
    return item ? item->text.c_str() : nullptr;
}

bool MenuItemEnabled(Menu* menu, int position) {
    const MenuItem* item = ItemAt(menu, position);
    return item && item->enabled;
}

bool MenuItemChecked(Menu* menu, int position) {
    const MenuItem* item = ItemAt(menu, position);
    return item && item->checked;
}

}  // namespace platform

// What the menus kept in memory (menu_tree.cpp: the headless and SDL
// platforms) offer beyond platform.h, for menus that change while the program
// runs.
//
//   AppendMenuTree    adds a table's pop-ups at the end of a menu bar
//   SetMenuItemText   replaces an item's text
//   RemoveMenuItem    takes an item (and its sub-menu) out
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace platform {

// The table as for CreateMenuTree, its depth 0 entries joining the bar.
void AppendMenuTree(Menu* bar, const MenuEntry* entries, size_t count);
void SetMenuItemText(Menu* menu, int position, const char* text);
void RemoveMenuItem(Menu* menu, int position);

}  // namespace platform

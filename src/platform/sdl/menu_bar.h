// The window's menu tree drawn as a Dear ImGui menu bar, with the messages a
// menu loop sends: WM_ENTERMENULOOP when the first pop-up opens,
// WM_INITMENUPOPUP for each pop-up as it opens (before its items are drawn),
// WM_COMMAND posted for a chosen item, WM_EXITMENULOOP when the last closes.
//
//   DrawMenuBar   one ImGui frame's menu bar (between NewFrame and Render):
//                 the menus whose labels do not fit on it are sub-menus of a
//                 "»" pop-up at its right end; a sub-menu opens beside its
//                 parent, or where the window is too narrow for both, below
//                 (or above) the item it opened from, whose row stays in view
//   MenuTreeSize  the area below the bar its labels and each of its pop-ups need
//   MenuLoopOpen  a pop-up is open: the emulation waits
//   EndMenuLoop   forgets the open pop-ups (the window is going), ending the loop
//   CloseMenus    closes the open pop-ups at the next drawing (Escape)
//   MenuLabel     an item's text as shown: mnemonic '&' dropped, shortcut apart
//   MenuItemPicture, SetMenuItemPictureSource   a picture beside a hovered item
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

void DrawMenuBar(Window* window, Menu* bar);
// The smallest area below the bar, and as wide as it, in which all its labels
// fit on it, each of its pop-ups fits whole across and each of the bar's own
// pop-ups down (a sub-menu goes up to fit; one taller than the room it has
// scrolls), as their texts are now; in a frame, after DrawMenuBar.
void MenuTreeSize(Menu* bar, int32_t& width, int32_t& height);
bool MenuLoopOpen();
void EndMenuLoop(Window* window);
void CloseMenus();

// Splits text at its tab into the label (with "&&" as '&' and other '&'
// dropped) and the shortcut label; both terminated and cut to their sizes.
void MenuLabel(const char* text, char* label, size_t labelSize, char* shortcut, size_t shortcutSize);

// A picture shown in a tooltip while the pointer is over an item (a save
// slot's thumbnail): RGB bytes, rows top first, valid until the source is
// asked again; serial changes whenever the picture does.
struct MenuItemPicture {
    int32_t width, height;
    const uint8_t* rgb;
    uint32_t serial;
};
// False for an item without a picture.
using MenuItemPictureSource = bool (*)(uint32_t command, MenuItemPicture& picture);
void SetMenuItemPictureSource(MenuItemPictureSource source);

}  // namespace platform::sdl

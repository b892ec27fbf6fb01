// The window's menu tree drawn as a Dear ImGui menu bar, with the messages a
// menu loop sends: WM_ENTERMENULOOP when the first pop-up opens,
// WM_INITMENUPOPUP for each pop-up as it opens (before its items are drawn),
// WM_COMMAND posted for a chosen item, WM_EXITMENULOOP when the last closes.
//
//   DrawMenuBar   one ImGui frame's menu bar (between NewFrame and Render)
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

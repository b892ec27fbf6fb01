// The main window's menu (resource 101): its tree and command numbers, the
// commands, and the enabled and checked states set each time a pop-up opens.
//
//   FrontEndFlags, frontEndFlags   sound_enabled, joystick_enabled
//   Command numbers                ID_*
//   MainMenu                       menu 101 as one table
//   WebAddress*                    the addresses the Help items open
//   MenuExtension, menuExtension   menus a program adds beside menu 101 (the hook)
//   CartridgeOpener, cartridgeOpener   what File > Open... does with the chosen file
//   HandleCommand                  performs a command; false for default processing
//   UpdateMenuStates               greys and checks the items of a pop-up
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct FrontEndFlags {
    int32_t sound_enabled;     // the audio stream is open
    int32_t joystick_enabled;  // the pad reads the first joystick
};
inline FrontEndFlags frontEndFlags;


// Command numbers of the menu items.
inline constexpr uint32_t ID_FILE_OPEN = 57601;
inline constexpr uint32_t ID_FILE_SAVE = 57603;
inline constexpr uint32_t ID_EXIT = 40001;
inline constexpr uint32_t ID_ABOUT = 40004;
inline constexpr uint32_t ID_SHOW_ALL_FRAMES = 40007;
inline constexpr uint32_t ID_SHOW_NO_FRAMES = 40008;
inline constexpr uint32_t ID_SHOW_EVERY_OTHER_FRAME = 40009;
inline constexpr uint32_t ID_VBLANK_SYNC = 40010;
inline constexpr uint32_t ID_NORMAL_SIZE = 40011;
inline constexpr uint32_t ID_DOUBLE_SIZE = 40012;
inline constexpr uint32_t ID_ENABLE_SOUND = 40013;
inline constexpr uint32_t ID_ENABLE_JOYSTICK = 40014;
inline constexpr uint32_t ID_WINDOWED = 40015;
inline constexpr uint32_t ID_WEB_ORBEK = 40016;
inline constexpr uint32_t ID_WEB_ORBEK_DESKTOP = 40017;
inline constexpr uint32_t ID_WEB_KESTWYN = 40018;
inline constexpr uint32_t ID_FIT_TO_WINDOW = 40019;

// Menu 101, row for row as the menu reads.
using platform::MenuEntryKind;
inline constexpr platform::MenuEntry MainMenu[] = {
    {0, MenuEntryKind::Popup, 0, "&File"},
    {1, MenuEntryKind::Item, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {1, MenuEntryKind::Item, ID_FILE_SAVE, "&Save...\tCtrl+S"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_EXIT, "E&xit"},
    {0, MenuEntryKind::Popup, 0, "&View"},
    {1, MenuEntryKind::Item, ID_SHOW_ALL_FRAMES, "Show &All Frames"},
    {1, MenuEntryKind::Item, ID_SHOW_EVERY_OTHER_FRAME, "Show Every Other Frame"},
    {1, MenuEntryKind::Item, ID_SHOW_NO_FRAMES, "Show No Frames"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_VBLANK_SYNC, "&V-Blank Sync"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_NORMAL_SIZE, "&Normal Size"},
    {1, MenuEntryKind::Item, ID_DOUBLE_SIZE, "&Double Size"},
    {1, MenuEntryKind::Item, ID_FIT_TO_WINDOW, "&Fit to Window"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Popup, 0, "Display &Mode"},
    {2, MenuEntryKind::Item, ID_WINDOWED, "&Windowed"},
    {0, MenuEntryKind::Popup, 0, "&Options"},
    {1, MenuEntryKind::Item, ID_ENABLE_SOUND, "Enable &Sound"},
    {1, MenuEntryKind::Item, ID_ENABLE_JOYSTICK, "Enable &Joystick"},
    {0, MenuEntryKind::Popup, 0, "&Help"},
    {1, MenuEntryKind::Popup, 0, "On the &Web"},
    {2, MenuEntryKind::Item, ID_WEB_ORBEK, "Orbek Homepage"},
    {2, MenuEntryKind::Item, ID_WEB_ORBEK_DESKTOP, "Orbek/Win32 Homepage"},
    {2, MenuEntryKind::Separator, 0, nullptr},
    {2, MenuEntryKind::Item, ID_WEB_KESTWYN, "Kestwyn Headquarters"},
    {1, MenuEntryKind::Separator, 0, nullptr},
    {1, MenuEntryKind::Item, ID_ABOUT, "&About"},
};
inline constexpr size_t MainMenuEntries = sizeof MainMenu / sizeof MainMenu[0];

// The pages of the three Help items.
inline constexpr const char* WebAddressOrbek = "https://orbek.example.org/";
inline constexpr const char* WebAddressOrbekDesktop = "https://orbek.example.org/desktop/";
inline constexpr const char* WebAddressKestwyn = "https://kestwyn.example.org/";

// Menus the front end does not own: the Linux desktop program sets this before
// WinMain to add its own pop-ups; the other programs leave it null.
struct MenuExtension {
    // WM_CREATE, once menu 101 is complete: pop-ups may be appended to the bar.
    void (*attach)(platform::Window* window);
    // A command menu 101 does not hold; true when it was performed.
    bool (*command)(platform::Window* window, uint32_t command);
    // A pop-up opening; true when it is the extension's own and has been
    // brought up to date (menu 101's states are then left alone).
    bool (*update)(platform::Menu* popup);
};
inline const MenuExtension* menuExtension = nullptr;

// File > Open... offers the open-file dialog and hands the chosen path to this;
// without one (the headless program) the item does nothing.
using CartridgeOpener = void (*)(const char* path);
inline CartridgeOpener cartridgeOpener = nullptr;

// ---- menu.cpp ----
bool HandleCommand(platform::Window* window, uint32_t command);
int UpdateMenuStates(platform::Menu* popup);

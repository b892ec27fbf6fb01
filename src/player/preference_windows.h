// The two windows the Game menu opens over the picture, drawn with Dear ImGui
// each frame while open.
//
//   OpenSettingsWindow         "Settings…": picture scaling, turbo rate
//   OpenKeyboardAndPadWindow   "Keyboard and Pad…": the key and pad button of each pad input
//   DrawPreferenceWindows      draws whichever is open; whether one holds the game
//   ClosePreferenceWindow      Escape: closes the open one; false when none is
//   DrawScreenTexts            the player's words over the picture (screen_messages.h)
#pragma once

namespace player {

void OpenSettingsWindow();
void OpenKeyboardAndPadWindow();
// Between ImGui's NewFrame and Render.
bool DrawPreferenceWindows();
bool ClosePreferenceWindow();
struct ScreenTexts;
void DrawScreenTexts(const ScreenTexts& texts);

}  // namespace player

// The two windows the Game menu opens over the picture, drawn with Dear ImGui
// each frame while open.
//
//   OpenSettingsWindow         "Settings…": picture scaling, turbo rate
//   OpenKeyboardAndPadWindow   "Keyboard and Pad…": the key and pad button of each pad input
//   DrawPreferenceWindows      draws whichever is open (the platform's per-frame ImGui hook)
#pragma once

namespace player {

void OpenSettingsWindow();
void OpenKeyboardAndPadWindow();
void DrawPreferenceWindows();

}  // namespace player

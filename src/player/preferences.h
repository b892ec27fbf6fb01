// The settings of the running program: read at start and put into the front
// end and the platform, read back from them, and written when they changed.
//
//   StartPreferences       loads the file and applies it (the platform's part now,
//                          the front end's at the first presentation)
//   CurrentSettings        the values in force, for the menu and the windows
//   ChangeSettings         applies new values and writes the file at once
//   SavePreferencesAtExit  reads the front end's state back; writes only when it changed
#pragma once

#include "player/settings.h"

namespace player {

void StartPreferences();
const Settings& CurrentSettings();
void ChangeSettings(const Settings& settings);
void SavePreferencesAtExit();

}  // namespace player

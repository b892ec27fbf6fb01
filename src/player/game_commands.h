// The Game menu's commands and what they do to the run: the actions that
// change the machine wait for the start of the next frame (the frame
// presenter's hook), where the frame just finished is still free of on-screen
// text; opening another cartridge or switching the rules ends the console and
// the run goes on with a new one.
//
//   PlayerServices        what the desktop program's other pieces do for the player
//   StartPlayer           before WinMain: the front end's hooks and the run loop
//   Services              the services given to StartPlayer
//   HandleGameCommand     a Game command (the front end's hook); false for others
//   PlayerFrame           the frame presenter's hook: actions, pause, on-screen text
//   RunGames              the emulator entry: a new console after a restart, and
//                         the cartridge before when the new one does not load
//   OpenCartridge         a new console on a file (Recent Cartridges, a dropped file)
//   OpenDroppedFile       a file dropped on the window: a HuCard image opens
//   GamePaused            whether the emulation is paused
//   StateSlot             the slot F5 and F7 use
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "player/settings.h"

namespace player {

// The settings in force and their change (written at once), and the windows
// and the full screen of the SDL platform; an item whose function is null is
// greyed.
struct PlayerServices {
    const Settings& (*settings)();
    void (*change_settings)(const Settings& settings);
    void (*open_settings)();
    void (*open_keyboard_and_pad)();
    void (*toggle_full_screen)();
    bool (*full_screen)();
};

void StartPlayer(const PlayerServices& services);
const PlayerServices& Services();
bool HandleGameCommand(platform::Window* window, uint32_t command);
void PlayerFrame();
int RunGames(int argc, const char* const* argv);

// A file that cannot be read leaves the run as it is, says so on the picture
// and leaves the recent list; so does a path longer than the run takes,
// without leaving the list.
void OpenCartridge(const std::string& path);

// As the file chooser offers them: ".pce" and ".rom" (any letter case) open
// as a recent cartridge does; any other file is refused on the picture.
void OpenDroppedFile(const std::string& path);

bool GamePaused();
int StateSlot();

}  // namespace player

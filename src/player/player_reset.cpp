/*
 * Returns the player to its start by calling three modules' own resets.
 */
#include "player/player_reset.h"

#include "player/game_commands.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"

namespace player {

void ResetPlayer() {
    ResetGameCommands();
    ResetGameMenu();
    ResetScreenMessages();
}

}  // namespace player

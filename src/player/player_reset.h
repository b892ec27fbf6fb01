// The player as the program found it at start-up, for a process that starts
// it more than once (the tests, one case after another).
//
//   ResetPlayer   the Game commands (services, pause, pending actions), the
//                 Game menu's pop-ups and thumbnails, and the on-screen texts
//                 back to their program-start values
//
// The hooks StartPlayer sets are the front end's (ResetFrontEnd). The
// preferences and their windows are left out: they live on the SDL platform,
// whose program starts the player once.
#pragma once

namespace player {

void ResetPlayer();

}  // namespace player

#include "player/game_menu.h"

namespace player {

// Every item of the pop-up is the Game menu's own, so the front end can hand
// them on; the positions named in the header are the sub-menus they say.
static_assert(GameMenu[GameSlotMenuPosition + 1].kind == MenuEntryKind::Popup);
static_assert(CommandSlot(SlotCommand(GameSlotCount)) == GameSlotCount);
static_assert(CommandRecent(RecentCommand(GameRecentCount - 1)) == GameRecentCount - 1);

}  // namespace player

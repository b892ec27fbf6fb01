// Key presses that send a menu command in the Windows program, as the
// accelerators beside its menu items say ("Ctrl+O"). Free of windows.h, so
// the program's entry can set them.
//
//   SetKeyCommands   the table the message dispatch looks key presses up in
#pragma once

#include <cstddef>

#include "platform/key_commands.h"

namespace platform::win32 {

// The table is kept, not copied; null: no key sends a command.
void SetKeyCommands(const KeyCommand* table, size_t count);

}  // namespace platform::win32

// What the Keyboard and Pad window does with a key or button pressed while it
// waits for one.
//
//   AssignKey, AssignButton    puts it on an input, taking it off any other
#pragma once

#include <array>
#include <string>

#include "player/settings.h"

namespace player {

// The key becomes the input's only key; a key or button drives one input at most.
void AssignKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key);
void AssignButton(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& button);

}  // namespace player

// What the Keyboard and Pad window does with a key or button pressed while it
// waits for one.
//
//   AssignKey, AssignButton    puts it on an input, taking it off any other
//   KeyOwner                   the other input a key drives, if any
//   SwapKey                    puts it on an input, the other input taking the input's key
#pragma once

#include <array>
#include <string>

#include "player/settings.h"

namespace player {

// The key becomes the input's only key; a key or button drives one input at most.
void AssignKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key);
void AssignButton(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& button);

// PadInputCount when no input but this one has the key.
PadInput KeyOwner(const std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key);
// The key becomes the input's only key; the input that had it takes, in its
// place, the input's first key (or loses it, when the input had none).
void SwapKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key);

}  // namespace player

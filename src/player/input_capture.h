// What the Keyboard and Pad window does with a key or button pressed while it
// waits for one.
//
//   NewlyDown                  the first entry down now that was up before
//   AssignKey, AssignButton    puts it on an input, taking it off any other
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "player/settings.h"

namespace player {

// before and now: count entries each, non-zero for down; -1 when none went down.
int NewlyDown(const uint8_t* before, const uint8_t* now, int count);

// The key becomes the input's only key; a key or button drives one input at most.
void AssignKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key);
void AssignButton(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& button);

}  // namespace player

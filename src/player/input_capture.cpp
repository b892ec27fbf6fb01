/*
 * Edits the bindings table it is given and keeps nothing between calls; SwapKey asks KeyOwner who
 * has the key and leaves the taking away to AssignKey.
 */
#include "player/input_capture.h"

namespace player {

void AssignKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key) {
    for (InputBinding& b : bindings) {
        // The other key of a pair moves up when the first goes.
        if (b.keys[1] == key)
            b.keys[1].clear();
        if (b.keys[0] == key) {
            b.keys[0] = b.keys[1];
            b.keys[1].clear();
        }
    }
    // Comes after the loop, which strips the key from this input too, so choosing an input's
    // second key leaves it alone in first place.
    bindings[input].keys = {key, ""};
}

PadInput KeyOwner(const std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key) {
    for (int i = 0; i < PadInputCount; ++i)
        if (i != input && !key.empty() && (bindings[i].keys[0] == key || bindings[i].keys[1] == key))
            return static_cast<PadInput>(i);
    return PadInputCount;
}

void SwapKey(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& key) {
    const PadInput owner = KeyOwner(bindings, input, key);
    // A copy, since AssignKey overwrites the input's keys.
    const std::string given = bindings[input].keys[0];
    if (owner == PadInputCount || given.empty() || given == key) {
        AssignKey(bindings, input, key);
        return;
    }
    // In the place the key had.
    std::array<std::string, 2> keys = bindings[owner].keys;
    (keys[0] == key ? keys[0] : keys[1]) = given;
    // AssignKey closes the gap in the owner's pair, so the pair is worked out before it and put
    // back after. With X here and Z, C on the owner, swapping Z gives Z here and X, C there.
    AssignKey(bindings, input, key);
    bindings[owner].keys = keys;
}

void AssignButton(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& button) {
    for (InputBinding& b : bindings)
        if (b.button == button)
            b.button.clear();
    bindings[input].button = button;
}

}  // namespace player

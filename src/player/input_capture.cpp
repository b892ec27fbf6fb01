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
    bindings[input].keys = {key, ""};
}

void AssignButton(std::array<InputBinding, PadInputCount>& bindings, PadInput input, const std::string& button) {
    for (InputBinding& b : bindings)
        if (b.button == button)
            b.button.clear();
    bindings[input].button = button;
}

}  // namespace player

// Stand-ins while no headless wave device is linked: nothing is played.
// The device's own definitions take their place.
#include "platform/headless/wave_stand_in.h"

namespace platform::headless {

__attribute__((weak)) void ConsumeWaveSamples(size_t) {}

__attribute__((weak)) const std::vector<uint8_t>& PlayedWave() {
    static const std::vector<uint8_t> nothing;
    return nothing;
}

}  // namespace platform::headless

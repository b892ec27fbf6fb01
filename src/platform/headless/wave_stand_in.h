// The headless wave device's control, as the device declares it: samples
// played per presented frame, and everything it has played so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::headless {

void ConsumeWaveSamples(size_t samples);
const std::vector<uint8_t>& PlayedWave();

}  // namespace platform::headless

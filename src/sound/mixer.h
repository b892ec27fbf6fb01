// Mixing the PSG channel records into 8-bit unsigned samples (128 = silence)
// at the 11025 Hz rate of the audio stream.
//
//   psg_mix   fills a buffer from a PSG's records 1 to 6 and advances their phases
//
// Per sample: the sum of wave[phase >> 12] * volume over the channels that are
// on, divided by 96, plus 128. Six channels at full scale give 5766 / 96 = 60,
// so the bytes lie between 128 and 188. A channel that is off keeps its phase.
// Runs on the audio worker; it allocates nothing and takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>

struct PsgState;

// mixer.cpp
void psg_mix(PsgState& psg, uint8_t* destination, size_t count);

/*
 * Turns the channel records into output bytes one sample at a time: each pass adds up the records
 * that are on, moves their phases forward and scales the sum.
 */
#include "sound/mixer.h"

#include <algorithm>

#include "sound/psg.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int FirstHeard = 1;
constexpr int LastHeard = 6;

}  // namespace

void psg_mix(PsgState& psg, uint8_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t sum = 0;
        for (int n = FirstHeard; n <= LastHeard; ++n) {
            PsgChannel& c = psg.channels[n];
            if (!(c.control.load(relaxed) & PsgControlOn))
                continue;
            uint32_t phase = c.phase.load(relaxed);
            // The mask keeps the index inside the waveform whatever the
            // emulation thread stored meanwhile.
            const uint32_t sample = c.wave[(phase >> PsgPhaseShift) & (PsgWaveSamples - 1)].load(relaxed);
            sum += sample * c.volume.load(relaxed);
            phase += c.step.load(relaxed);
            // One subtraction is enough: phase starts below PsgPhaseWrap and psg_update_step
            // stores no step above it, so the sum stays below twice the wrap.
            if (phase >= PsgPhaseWrap)
                phase -= PsgPhaseWrap;
            c.phase.store(phase, relaxed);
        }
        const uint32_t v = std::min(sum / 96, 255u);
        destination[i] = static_cast<uint8_t>(v + 128);
    }
}

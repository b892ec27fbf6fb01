// psg_mix of one stream buffer (1024 samples, about 93 ms of sound) with all
// six audible channels on, at different pitches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/console.h"
#include "sound/mixer.h"
#include "sound/psg.h"

namespace {

void SixChannelsOn(Console& con) {
    for (uint8_t n = 1; n <= 6; ++n) {
        psg_write(con, 0x0800, n);
        // Bit 7 clear keeps the channel off while the 0x0806 writes fill its wave.
        psg_write(con, 0x0804, 0x00);
        for (int i = 0; i < PsgWaveSamples; ++i)
            psg_write(con, 0x0806, static_cast<uint8_t>((i * 7 + n) & 0x1F));
        // Runs from 197 for n = 1 to 882 (0x372) for n = 6, so the high byte matters too.
        const uint16_t period = static_cast<uint16_t>(60 + 137 * n);
        psg_write(con, 0x0802, period & 0xFF);
        psg_write(con, 0x0803, static_cast<uint8_t>(period >> 8));
        // Comes last, so the channel starts with wave and period in place; n = 1 gives 0x95,
        // volume 21.
        psg_write(con, 0x0804, static_cast<uint8_t>(0x80 | (20 + n)));
    }
}

void BM_PsgMixBuffer(benchmark::State& state) {
    const auto console = std::make_unique<Console>();
    SixChannelsOn(*console);
    uint8_t buffer[1024];
    for (auto _ : state) {
        psg_mix(console->psg, buffer, sizeof buffer);
        // With ClobberMemory, makes the compiler treat the samples as read, so it cannot drop the
        // mixing.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof buffer));
}
BENCHMARK(BM_PsgMixBuffer);

}  // namespace

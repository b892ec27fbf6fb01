// The chip's PSG for one frame (262 lines, about 800 stereo samples at
// 48 kHz) with all six channels playing, with a game's register writes, and
// silent (what the resampler and the 96 kHz intervals cost by themselves).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "sound/chip_psg.h"

namespace {

constexpr uint32_t FrameClocks = 262 * 455;

// Six channels at different pitches and balances; channel 5 plays noise.
std::unique_ptr<ChipPsg> SixChannels() {
    auto psg = std::make_unique<ChipPsg>();
    chip_psg_reset(*psg);
    chip_psg_write(*psg, 0, 1, 0xFF);
    for (uint8_t n = 0; n < ChipPsgChannels; ++n) {
        chip_psg_write(*psg, 0, 0, n);
        chip_psg_write(*psg, 0, 4, 0x40);
        chip_psg_write(*psg, 0, 4, 0x00);
        for (int i = 0; i < ChipPsgWaveSamples; ++i)
            chip_psg_write(*psg, 0, 6, static_cast<uint8_t>((i * 7 + n) & 0x1F));
        const uint16_t period = static_cast<uint16_t>(60 + 137 * n);
        chip_psg_write(*psg, 0, 2, period & 0xFF);
        chip_psg_write(*psg, 0, 3, static_cast<uint8_t>(period >> 8));
        chip_psg_write(*psg, 0, 5, static_cast<uint8_t>(0xF0 | (10 + n)));
        chip_psg_write(*psg, 0, 4, static_cast<uint8_t>(0x80 | (20 + n)));
    }
    chip_psg_write(*psg, 0, 7, 0x80 | 0x18);
    return psg;
}

void BM_ChipPsgFrameSixChannels(benchmark::State& state) {
    auto psg = SixChannels();
    int16_t samples[2 * ChipPsgMaxFrameSamples];
    for (auto _ : state) {
        benchmark::DoNotOptimize(chip_psg_end_frame(*psg, FrameClocks, samples, ChipPsgMaxFrameSamples));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChipPsgFrameSixChannels);

// A frame as a game writes it: a volume write on every line (262 writes).
void BM_ChipPsgFrameWithWrites(benchmark::State& state) {
    auto psg = SixChannels();
    int16_t samples[2 * ChipPsgMaxFrameSamples];
    uint8_t volume = 0;
    for (auto _ : state) {
        for (uint32_t line = 0; line < 262; ++line) {
            chip_psg_write(*psg, line * 455, 0, static_cast<uint8_t>(line % 6));
            chip_psg_write(*psg, line * 455, 4, static_cast<uint8_t>(0x80 | (++volume & 0x1F)));
        }
        benchmark::DoNotOptimize(chip_psg_end_frame(*psg, FrameClocks, samples, ChipPsgMaxFrameSamples));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChipPsgFrameWithWrites);

// All channels off: the 96 kHz intervals and the resampler without the
// channels' work.
void BM_ChipPsgFrameSilent(benchmark::State& state) {
    auto psg = std::make_unique<ChipPsg>();
    chip_psg_reset(*psg);
    int16_t samples[2 * ChipPsgMaxFrameSamples];
    for (auto _ : state) {
        benchmark::DoNotOptimize(chip_psg_end_frame(*psg, FrameClocks, samples, ChipPsgMaxFrameSamples));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChipPsgFrameSilent);

}  // namespace

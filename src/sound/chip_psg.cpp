#include "sound/chip_psg.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "sound/psg_registers.h"

namespace {

enum : uint8_t {
    NoiseOn = 0x80,
    NoiseFrequency = 0x1F,
    LfoHold = 0x80,
    LfoDepth = 0x03,
};

constexpr uint64_t ClockUnits = 2816;
constexpr uint64_t TickUnits = ClockUnits * ChipPsgClocksPerTick;
// 7,159,090.9 clocks a second (39,375,000 x 2 / 11) over 96,000 intervals.
constexpr uint64_t IntervalUnits = 210000;
constexpr uint32_t IntermediateRate = 2 * ChipPsgOutputRate;
static_assert(IntervalUnits * IntermediateRate * 11 == ClockUnits * 39375000 * 2);

// speexdsp's quality 0 (fastest) to 10. What folds back from the 96 kHz
// integration, not the resampler, limits how clean high notes are: above 1
// the resampler costs more (3 takes twice as long) and sounds no cleaner.
constexpr int ResamplerQuality = 1;
constexpr int FirstNoiseChannel = 4;
constexpr uint32_t LfsrBits = 18;
constexpr int FullLevel = 31;        // a 5-bit DAC value
constexpr int64_t GainOne = 32768;   // Q15

// Attenuation in the chip's 1.5 dB steps, as Q15 gains: step n is
// 10^(-1.5 n / 20). At 31 steps (46.5 dB) and beyond the attenuator is shut.
constexpr int AttenuationSteps = 31;
constexpr std::array<int32_t, AttenuationSteps> AttenuationGains = [] {
    std::array<int32_t, AttenuationSteps> gains{};
    constexpr double step = 0.8413951416451951;  // 10^(-1.5 / 20)
    double g = 1.0;
    for (int32_t& gain : gains) {
        gain = static_cast<int32_t>(g * GainOne + 0.5);
        g *= step;
    }
    return gains;
}();

int32_t SideGain(int volume, int balance, int main_balance) {
    // A balance nibble of 0 switches its side off; otherwise the volume's
    // 1.5 dB steps and the balances' 3 dB steps add up.
    if (volume == 0 || balance == 0 || main_balance == 0)
        return 0;
    const int steps = (FullLevel - volume) + 2 * (15 - balance) + 2 * (15 - main_balance);
    return steps < AttenuationSteps ? AttenuationGains[steps] : 0;
}

void UpdateGains(ChipPsg& psg, int n) {
    ChipPsgChannel& c = psg.channels[n];
    const int volume = c.control & ChipPsgVolume;
    c.gain_left = SideGain(volume, c.balance >> 4, psg.main_balance >> 4);
    c.gain_right = SideGain(volume, c.balance & 15, psg.main_balance & 15);
}

uint32_t IntervalFor(int32_t ppm) {
    return static_cast<uint32_t>((IntervalUnits * 1000000 + (1000000 + ppm) / 2) / (1000000 + ppm));
}

void SetInterval(ChipPsgClock& k, int32_t ppm) {
    k.rate_adjust = ppm;
    k.interval = IntervalFor(ppm);
    // Full scale: six channels at level 31 and gain 1 for a whole interval.
    k.scale = 1.0 / (static_cast<double>(k.interval) * FullLevel * GainOne * ChipPsgChannels);
}

int64_t Centred(uint8_t level) { return 2 * static_cast<int64_t>(level) - FullLevel; }

bool LfoActive(const ChipPsg& psg) { return (psg.lfo.control & LfoDepth) != 0; }

uint32_t Period(const ChipPsgChannel& c) { return c.period ? c.period : 4096; }

// Channel 0's period under the LFO: channel 1's sample, signed around 16,
// shifted by the depth, added in the 12-bit counter.
uint32_t ChannelTicks(const ChipPsg& psg, int n) {
    const ChipPsgChannel& c = psg.channels[n];
    if (!LfoActive(psg))
        return Period(c);
    if (n == 1)
        return Period(c) * (psg.lfo.frequency ? psg.lfo.frequency : 256u);
    if (n != 0)
        return Period(c);
    static constexpr int Shift[4] = {0, 0, 4, 8};
    const ChipPsgChannel& lfo = psg.channels[1];
    const int offset = (static_cast<int>(lfo.wave[lfo.index]) - 16) * (1 << Shift[psg.lfo.control & LfoDepth]);
    const uint32_t period = static_cast<uint32_t>(c.period + offset) & 0x0FFF;
    return period ? period : 4096;
}

// 64 ticks a step for each step below the highest setting.
uint32_t NoiseTicks(uint8_t noise) {
    const uint32_t n = noise & NoiseFrequency;
    return n == NoiseFrequency ? 32 : 64 * (NoiseFrequency - n);
}

void StepLfsr(ChipPsgChannel& c) {
    const uint32_t s = c.lfsr;
    const uint32_t feedback = (s ^ (s >> 1) ^ (s >> 11) ^ (s >> 12) ^ (s >> 17)) & 1;
    c.lfsr = (s >> 1) | (feedback << (LfsrBits - 1));
}

// Sum of the centred levels of `count` samples from `first` on (count <= 32).
int64_t WaveSum(const ChipPsgChannel& c, uint32_t first, uint32_t count) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += Centred(c.wave[(first + i) & (ChipPsgWaveSamples - 1)]);
    return sum;
}

// The waveform over `length` units: the area under its steps. The index moves
// on each time the countdown runs out, reloaded with the period of that moment.
int64_t IntegrateWave(ChipPsgChannel& c, uint64_t length, uint64_t segment) {
    if (length < c.countdown) {
        c.countdown -= length;
        return Centred(c.wave[c.index]) * static_cast<int64_t>(length);
    }
    int64_t area = Centred(c.wave[c.index]) * static_cast<int64_t>(c.countdown);
    length -= c.countdown;
    uint32_t index = (c.index + 1) & (ChipPsgWaveSamples - 1);
    if (length < segment) {  // the common case, without a division
        c.index = static_cast<uint8_t>(index);
        c.countdown = segment - length;
        return area + Centred(c.wave[index]) * static_cast<int64_t>(length);
    }
    const uint64_t whole = length / segment;
    const uint64_t rest = length % segment;
    if (whole > 0) {
        const uint64_t cycles = whole / ChipPsgWaveSamples;
        const uint32_t extra = static_cast<uint32_t>(whole % ChipPsgWaveSamples);
        int64_t sum = WaveSum(c, index, extra);
        if (cycles > 0)
            sum += static_cast<int64_t>(cycles) * WaveSum(c, 0, ChipPsgWaveSamples);
        area += sum * static_cast<int64_t>(segment);
        index = static_cast<uint32_t>((index + whole) & (ChipPsgWaveSamples - 1));
    }
    c.index = static_cast<uint8_t>(index);
    c.countdown = segment - rest;
    return area + Centred(c.wave[c.index]) * static_cast<int64_t>(rest);
}

enum : uint8_t { StreamNone, StreamWave, StreamNoise };
constexpr uint64_t Never = UINT64_MAX;

bool Muted(const ChipPsg& psg, int n) { return n == 1 && LfoActive(psg); }

// Which of the channel's counters runs: the waveform's, the noise's or none.
uint8_t StreamOf(const ChipPsg& psg, int n) {
    const ChipPsgChannel& c = psg.channels[n];
    if (Muted(psg, n))
        return psg.lfo.control & LfoHold ? StreamNone : StreamWave;
    if (!(c.control & ChipPsgOn) || (c.control & ChipPsgDda))
        return StreamNone;
    return n >= FirstNoiseChannel && (c.noise & NoiseOn) ? StreamNoise : StreamWave;
}

// The centred level the channel puts out now.
int64_t Heard(const ChipPsg& psg, int n) {
    const ChipPsgChannel& c = psg.channels[n];
    if (Muted(psg, n) || !(c.control & ChipPsgOn))
        return 0;
    if (c.control & ChipPsgDda)
        return Centred(c.dda);
    if (n >= FirstNoiseChannel && (c.noise & NoiseOn))
        return c.lfsr & 1 ? FullLevel : -FullLevel;
    return Centred(c.wave[c.index]);
}

// Where time t (units from the frame's start) falls: its interval, and how
// far into it.
struct Slot {
    uint32_t index;
    uint32_t into;
};
inline Slot SlotOf(const ChipPsgClock& k, uint64_t t) {
    const uint32_t position = static_cast<uint32_t>(t) + k.filled;
    const uint32_t index = position / k.interval;
    return {index, position - index * k.interval};
}

// The mix steps by (left, right) at t.
inline void AddStep(ChipPsg& psg, uint64_t t, int64_t left, int64_t right) {
    psg.clock.stepped = true;
    const Slot s = SlotOf(psg.clock, t);
    const int64_t rest = psg.clock.interval - s.into;
    psg.steps.left[s.index] += left * rest;
    psg.steps.left[s.index + 1] += left * s.into;
    psg.steps.right[s.index] += right * rest;
    psg.steps.right[s.index + 1] += right * s.into;
}

// The same step on both sides.
inline void AddStepBoth(ChipPsg& psg, uint64_t t, int64_t change) {
    psg.clock.stepped_both = true;
    const Slot s = SlotOf(psg.clock, t);
    psg.steps.both[s.index] += change * (psg.clock.interval - s.into);
    psg.steps.both[s.index + 1] += change * s.into;
}

// An area (already in gain units) belonging to one interval only.
inline void AddArea(ChipPsg& psg, uint32_t slot, int64_t left, int64_t right) {
    psg.clock.stepped = true;
    psg.steps.left[slot] += left;
    psg.steps.left[slot + 1] -= left;
    psg.steps.right[slot] += right;
    psg.steps.right[slot + 1] -= right;
}

// The channel's share of the mix becomes `level` at t.
inline void SetLevel(ChipPsg& psg, int n, uint64_t t, int64_t level) {
    ChipPsgChannel& c = psg.channels[n];
    const int64_t left = level * c.gain_left, right = level * c.gain_right;
    if (left != c.level_left || right != c.level_right) {
        AddStep(psg, t, left - c.level_left, right - c.level_right);
        psg.clock.mix_left += left - c.level_left;
        psg.clock.mix_right += right - c.level_right;
        c.level_left = left;
        c.level_right = right;
    }
}

// Steps within one interval: integrated interval by interval instead of
// stepped, and no share in the mix's level.
bool Dense(const ChipPsg& psg, int n) {
    return psg.channels[n].stream == StreamWave && !LfoActive(psg) &&
           Period(psg.channels[n]) * TickUnits < psg.clock.interval;
}

// A waveform channel from its counter's firing at c.next to `end`: each
// firing moves the index on and steps the mix by the change in level.
void RunWave(ChipPsg& psg, ChipPsgChannel& c, uint64_t end) {
    const uint64_t segment = Period(c) * TickUnits;
    const ChipPsgClock& k = psg.clock;
    const int32_t gain_left = c.gain_left, gain_right = c.gain_right;
    const uint32_t interval = k.interval;
    uint64_t t = c.next;
    uint32_t index = c.index;
    int64_t level = Centred(c.wave[index]);
    int32_t changes = 0;  // nonzero once the level has changed
    // Each firing's change, split between the interval it falls in and the
    // next. A change in gain units stays below 2^21 and an interval below
    // 2^18: each share is one 32 x 32-bit product, widened (hosts with 32-bit
    // words need no 64 x 64-bit multiplication).
    const auto fire = [&](auto add) {
        while (t < end) {
            index = (index + 1) & (ChipPsgWaveSamples - 1);
            const int64_t next_level = Centred(c.wave[index]);
            const auto change = static_cast<int32_t>(next_level - level);
            level = next_level;
            changes |= change;
            const uint32_t position = static_cast<uint32_t>(t) + k.filled;
            const uint32_t slot = position / interval;
            const auto into = static_cast<int32_t>(position - slot * interval);
            add(slot, change, static_cast<int32_t>(interval) - into, into);
            t += segment;
        }
    };
    if (gain_left == gain_right) {
        int64_t* both = psg.steps.both;
        fire([both, gain_left](uint32_t slot, int32_t change, int32_t before, int32_t into) {
            const int32_t step = change * gain_left;
            both[slot] += int64_t{step} * before;
            both[slot + 1] += int64_t{step} * into;
        });
        psg.clock.stepped_both |= changes != 0 && gain_left != 0;
    } else {
        int64_t* left = psg.steps.left;
        int64_t* right = psg.steps.right;
        fire([left, right, gain_left, gain_right](uint32_t slot, int32_t change, int32_t before, int32_t into) {
            const int32_t step_left = change * gain_left, step_right = change * gain_right;
            left[slot] += int64_t{step_left} * before;
            left[slot + 1] += int64_t{step_left} * into;
            right[slot] += int64_t{step_right} * before;
            right[slot + 1] += int64_t{step_right} * into;
        });
        psg.clock.stepped |= changes != 0;
    }
    c.index = static_cast<uint8_t>(index);
    c.next = t;
    const int64_t now_left = level * gain_left, now_right = level * gain_right;
    psg.clock.mix_left += now_left - c.level_left;
    psg.clock.mix_right += now_right - c.level_right;
    c.level_left = now_left;
    c.level_right = now_right;
}

// The noise register of a channel from c.next to `end`.
void RunNoise(ChipPsg& psg, ChipPsgChannel& c, uint64_t end) {
    const uint64_t segment = NoiseTicks(c.noise) * TickUnits;
    int64_t level = c.lfsr & 1 ? FullLevel : -FullLevel;
    uint64_t t = c.next;
    while (t < end) {
        StepLfsr(c);
        const int64_t next_level = c.lfsr & 1 ? FullLevel : -FullLevel;
        if (next_level != level) {
            const int64_t change = next_level - level;
            if (c.gain_left == c.gain_right)
                AddStepBoth(psg, t, change * c.gain_left);
            else
                AddStep(psg, t, change * c.gain_left, change * c.gain_right);
            level = next_level;
        }
        t += segment;
    }
    c.next = t;
    const int64_t now_left = level * c.gain_left, now_right = level * c.gain_right;
    psg.clock.mix_left += now_left - c.level_left;
    psg.clock.mix_right += now_right - c.level_right;
    c.level_left = now_left;
    c.level_right = now_right;
}

// A dense channel over [t, end), an interval's piece at a time.
void RunDense(ChipPsg& psg, ChipPsgChannel& c, uint64_t t, uint64_t end) {
    const uint64_t segment = Period(c) * TickUnits;
    c.countdown = c.next - t;
    while (t < end) {
        const Slot s = SlotOf(psg.clock, t);
        const uint64_t stop = std::min(end, t + (psg.clock.interval - s.into));
        const int64_t area = IntegrateWave(c, stop - t, segment);
        AddArea(psg, s.index, area * c.gain_left, area * c.gain_right);
        t = stop;
    }
    c.next = end + c.countdown;
}

// Channels 0 and 1 under the LFO, firing by firing in time order: channel
// 0's reload reads channel 1's sample of that moment (channel 0 first when
// both fire at once).
void RunLfo(ChipPsg& psg, uint64_t end) {
    ChipPsgChannel& c0 = psg.channels[0];
    ChipPsgChannel& c1 = psg.channels[1];
    for (;;) {
        const uint64_t t = std::min(c0.next, c1.next);
        if (t >= end)
            return;
        if (c0.next == t) {
            c0.index = (c0.index + 1) & (ChipPsgWaveSamples - 1);
            c0.next = t + ChannelTicks(psg, 0) * TickUnits;
            SetLevel(psg, 0, t, Centred(c0.wave[c0.index]));
        }
        if (c1.next == t) {
            c1.index = (c1.index + 1) & (ChipPsgWaveSamples - 1);
            c1.next = t + ChannelTicks(psg, 1) * TickUnits;
        }
    }
}

// The channels of `mask` up to time t (units), from wherever each stands:
// they sound apart, so each waits until something reaches it. Under the LFO
// channels 0 and 1 go together.
void RunChannels(ChipPsg& psg, uint32_t mask, uint64_t t) {
    const bool lfo = LfoActive(psg);
    if (lfo && (mask & 3))
        mask |= 3;
    for (uint32_t left = lfo ? mask & ~3u : mask; left != 0; left &= left - 1) {
        const int n = std::countr_zero(left);
        ChipPsgChannel& c = psg.channels[n];
        if (c.stream == StreamNone) {
        } else if (Dense(psg, n)) {
            RunDense(psg, c, c.done, t);
        } else if (c.next < t) {
            if (c.stream == StreamNoise)
                RunNoise(psg, c, t);
            else
                RunWave(psg, c, t);
        }
        c.done = t;
    }
    if (lfo && (mask & 3)) {
        for (int n = 0; n < 2; ++n) {
            if (psg.channels[n].stream == StreamNone)
                psg.channels[n].next = Never;
            psg.channels[n].done = t;
        }
        RunLfo(psg, t);
    }
}

constexpr uint32_t AllChannels = (1u << ChipPsgChannels) - 1;

// After a register write reaching channel n at time t: a counter that stops
// keeps what it had left, one that starts goes on from there.
void Refresh(ChipPsg& psg, int n, uint64_t t) {
    ChipPsgChannel& c = psg.channels[n];
    if (c.stream == StreamWave)
        c.countdown = c.next - t;
    else if (c.stream == StreamNoise)
        c.noise_countdown = c.next - t;
    c.stream = StreamOf(psg, n);
    c.next = c.stream == StreamWave ? t + c.countdown : c.stream == StreamNoise ? t + c.noise_countdown : Never;
    UpdateGains(psg, n);
    SetLevel(psg, n, t, Dense(psg, n) ? 0 : Heard(psg, n));
}

// At clock 0 of a frame, where the first interval's area is steps[0] (its
// share so far and the rest at the level now) and every later one the
// level's: the interval of the rate asked for from here on.
void StartFrame(ChipPsg& psg) {
    ChipPsgClock& k = psg.clock;
    const int64_t area_left = psg.steps.left[0] - k.mix_left * (k.interval - k.filled);
    const int64_t area_right = psg.steps.right[0] - k.mix_right * (k.interval - k.filled);
    SetInterval(k, k.rate_adjust);
    k.filled = std::min(k.filled, k.interval - 1);
    psg.steps.left[0] = area_left + k.mix_left * (k.interval - k.filled);
    psg.steps.right[0] = area_right + k.mix_right * (k.interval - k.filled);
    psg.steps.left[1] = k.mix_left * k.interval - psg.steps.left[0];
    psg.steps.right[1] = k.mix_right * k.interval - psg.steps.right[0];
}

// The last ChipPsgHistory sample frames of the `taken` from the front of the input.
void Remember(ChipPsgResampler& r, uint32_t taken) {
    const uint32_t kept = taken < ChipPsgHistory ? ChipPsgHistory - taken : 0;
    std::memmove(r.history, r.history + 2 * (ChipPsgHistory - kept), sizeof(float) * 2 * kept);
    std::memcpy(r.history + 2 * kept, r.input + 2 * (taken - (ChipPsgHistory - kept)),
                sizeof(float) * 2 * (ChipPsgHistory - kept));
}

SpeexResamplerState* Resampler(ChipPsg& psg) { return static_cast<SpeexResamplerState*>(psg.resampler.state.get()); }

// speexdsp from silence, its output starting with the next sample taken.
void Restart(SpeexResamplerState* s) {
    // speexdsp's reset clears the filter memory of the first channel only as
    // far as it reaches into the second's: silence pushed through clears what
    // each channel uses.
    const float silence[2 * ChipPsgHistory] = {};
    float discarded[2 * ChipPsgHistory];
    for (int i = 0; i < 2; ++i) {
        spx_uint32_t in = ChipPsgHistory, out = ChipPsgHistory;
        speex_resampler_process_interleaved_float(s, silence, &in, discarded, &out);
    }
    speex_resampler_reset_mem(s);
    // Output starts with the first input sample, not the filter's delay.
    speex_resampler_skip_zeros(s);
}

// speexdsp's memory rebuilt from the samples it last took: as after them.
void Prime(ChipPsg& psg) {
    ChipPsgResampler& r = psg.resampler;
    r.stale = false;
    r.right_stale = false;
    r.started = true;
    if (SpeexResamplerState* s = Resampler(psg)) {
        Restart(s);
        float discarded[2 * ChipPsgHistory];
        spx_uint32_t in = ChipPsgHistory, out = ChipPsgHistory;
        speex_resampler_process_interleaved_float(s, r.history, &in, discarded, &out);
    }
}

// Power-on: from silence, the first samples taken aligned with the first
// samples given.
void RestartResampler(ChipPsg& psg) {
    ChipPsgResampler& r = psg.resampler;
    r.pending = 0;
    std::fill(std::begin(r.history), std::end(r.history), 0.0f);
    r.stale = false;
    r.right_stale = false;
    r.started = false;
    if (SpeexResamplerState* s = Resampler(psg))
        Restart(s);
}

// What a level held longer than the filter comes out as, per unit.
float DcGain(ChipPsg& psg) {
    ChipPsgResampler& r = psg.resampler;
    std::fill(std::begin(r.history), std::end(r.history), 1.0f);
    Prime(psg);
    float out[2 * ChipPsgHistory];
    spx_uint32_t in = ChipPsgHistory, produced = ChipPsgHistory;
    speex_resampler_process_interleaved_float(Resampler(psg), r.history, &in, out, &produced);
    return produced > 0 ? out[2 * produced - 2] : 1.0f;
}

// The first `count` sample frames of `input`, and the history, alike on
// both sides: the right side's filter would give what the left one gives.
// Those from `known` on are known to be alike. Whole passes without an early
// exit: the compiler vectorises them, and the frames they look at are nearly
// always alike to the end.
bool Mono(const ChipPsgResampler& r, uint32_t count, uint32_t known) {
    bool differs = false;
    for (uint32_t i = 0; i < ChipPsgHistory; ++i)
        differs |= r.history[2 * i] != r.history[2 * i + 1];
    for (uint32_t i = 0; i < std::min(count, known); ++i)
        differs |= r.input[2 * i] != r.input[2 * i + 1];
    return !differs;
}

// The first `count` sample frames of `input` and all of the history hold
// one level a side: the resampler would put out that level throughout.
bool Steady(const ChipPsgResampler& r, uint32_t count) {
    // Each left-right pair's bits against the next one's: all alike when
    // every pair equals the one after it (memcmp runs this wide). The levels
    // are whole numbers scaled, never -0 or NaN, so bits alike are levels alike.
    constexpr size_t Pair = 2 * sizeof(float);
    const auto alike = [](const float* at, uint32_t pairs) {
        return pairs < 2 || std::memcmp(at, at + 2, (pairs - 1) * Pair) == 0;
    };
    return alike(r.history, ChipPsgHistory) &&
           (count == 0 || (std::memcmp(r.input, r.history, Pair) == 0 && alike(r.input, count)));
}

int16_t ToSample(float v) {
    const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<int16_t>(scaled + std::copysign(0.5f, scaled));
}

// Little-endian, field by field.
struct Writer {
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint16_t u16() {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | u8() << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | static_cast<uint32_t>(u16()) << 16;
    }
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | static_cast<uint64_t>(u32()) << 32;
    }
};

}  // namespace

void ChipPsgResampler::Release::operator()(void* state) const {
    speex_resampler_destroy(static_cast<SpeexResamplerState*>(state));
}

bool chip_psg_reset(ChipPsg& psg) {
    psg.selected = 0;
    psg.main_balance = 0;
    psg.lfo = {};
    psg.clock = {};
    SetInterval(psg.clock, 0);
    for (ChipPsgChannel& c : psg.channels) {
        c = {};
        c.countdown = 4096 * TickUnits;
        c.noise_countdown = NoiseTicks(0) * TickUnits;
        c.lfsr = 1;
        c.next = Never;
    }
    std::fill(std::begin(psg.steps.left), std::end(psg.steps.left), 0);
    std::fill(std::begin(psg.steps.right), std::end(psg.steps.right), 0);
    std::fill(std::begin(psg.steps.both), std::end(psg.steps.both), 0);
    if (!psg.resampler.state) {
        int error = 0;
        psg.resampler.state.reset(speex_resampler_init(2, IntermediateRate, ChipPsgOutputRate, ResamplerQuality, &error));
        if (psg.resampler.state)
            psg.resampler.dc_gain = DcGain(psg);
    }
    RestartResampler(psg);
    return psg.resampler.state != nullptr;
}

void chip_psg_run(ChipPsg& psg, uint32_t clock) {
    ChipPsgClock& k = psg.clock;
    k.now = std::max(k.now, std::min(clock, ChipPsgMaxFrameClocks));
    RunChannels(psg, AllChannels, uint64_t{k.now} * ClockUnits);
}

void chip_psg_write(ChipPsg& psg, uint32_t clock, uint8_t reg, uint8_t value) {
    ChipPsgClock& k = psg.clock;
    k.now = std::max(k.now, std::min(clock, ChipPsgMaxFrameClocks));
    const uint64_t t = uint64_t{k.now} * ClockUnits;
    // Only the channels a register reaches are brought up to the write.
    switch (reg) {
    case PsgRegSelect: psg.selected = value & 7; return;
    case PsgRegMainBalance:
        RunChannels(psg, AllChannels, t);
        psg.main_balance = value;
        for (int n = 0; n < ChipPsgChannels; ++n)
            Refresh(psg, n, t);
        return;
    case PsgRegLfoFrequency:
        RunChannels(psg, 3, t);
        psg.lfo.frequency = value;
        Refresh(psg, 1, t);
        return;
    case PsgRegLfoControl:
        RunChannels(psg, 3, t);
        psg.lfo.control = value;
        if (value & LfoHold)
            psg.channels[1].index = 0;
        Refresh(psg, 0, t);
        Refresh(psg, 1, t);
        return;
    default: break;
    }
    if (psg.selected >= ChipPsgChannels || reg > PsgRegNoise)
        return;
    RunChannels(psg, 1u << psg.selected, t);
    ChipPsgChannel& c = psg.channels[psg.selected];
    switch (reg) {
    case PsgRegPeriodLow: c.period = static_cast<uint16_t>((c.period & 0x0F00) | value); break;
    case PsgRegPeriodHigh: c.period = static_cast<uint16_t>(((value & 15) << 8) | (c.period & 0x00FF)); break;
    case PsgRegControl:
        // DDA on with the channel off rewinds the waveform to sample 0: how a
        // waveform is loaded.
        if ((value & (ChipPsgOn | ChipPsgDda)) == ChipPsgDda)
            c.index = 0;
        c.control = value;
        break;
    case PsgRegBalance: c.balance = value; break;
    case PsgRegWave:
        if (c.control & ChipPsgDda) {
            c.dda = value & 0x1F;
        } else {
            c.wave[c.index] = value & 0x1F;
            c.index = (c.index + 1) & (ChipPsgWaveSamples - 1);
        }
        break;
    case PsgRegNoise: c.noise = value; break;
    default: return;
    }
    Refresh(psg, psg.selected, t);
}

size_t chip_psg_end_frame(ChipPsg& psg, uint32_t frame_clocks, int16_t* samples, size_t capacity) {
    chip_psg_run(psg, frame_clocks);
    ChipPsgClock& k = psg.clock;
    ChipPsgResampler& r = psg.resampler;
    ChipPsgSteps& steps = psg.steps;
    // The finished intervals' areas, and the last one's start carried over.
    const uint64_t end = uint64_t{k.now} * ClockUnits;
    const Slot last = SlotOf(k, end);
    int64_t left = 0, right = 0;
    const uint32_t kept = std::min<uint32_t>(last.index, 2 * ChipPsgMaxFrameSamples - r.pending);
    float* input = r.input + 2 * r.pending;
    const float scale = k.scale;
    // Nothing stepped one side alone, from a start alike on both: every
    // interval's area is too.
    const bool alike = !k.stepped && steps.left[0] == steps.right[0] && steps.left[1] == steps.right[1];
    if (alike && k.stepped_both) {
        for (uint32_t i = 0; i < kept; ++i) {
            left += std::exchange(steps.left[i], 0) + std::exchange(steps.both[i], 0);
            input[2 * i] = input[2 * i + 1] = chip_psg_area_to_float(left) * scale;
        }
        for (uint32_t i = kept; i <= last.index; ++i)
            left += std::exchange(steps.left[i], 0) + std::exchange(steps.both[i], 0);
        right = left;
        steps.right[0] = steps.right[1] = 0;
        steps.left[last.index + 1] = 0;
        steps.both[last.index + 1] = 0;
    } else if (k.stepped || k.stepped_both) {
        // Emptied as they are read, for the next frame.
        const auto sum = [&](auto read) {
            for (uint32_t i = 0; i < kept; ++i) {
                read(i);
                input[2 * i] = chip_psg_area_to_float(left) * scale;
                input[2 * i + 1] = chip_psg_area_to_float(right) * scale;
            }
            for (uint32_t i = kept; i <= last.index; ++i)
                read(i);
        };
        if (k.stepped_both) {
            sum([&](uint32_t i) {
                const int64_t both = std::exchange(steps.both[i], 0);
                left += std::exchange(steps.left[i], 0) + both;
                right += std::exchange(steps.right[i], 0) + both;
            });
        } else {
            sum([&](uint32_t i) {
                left += std::exchange(steps.left[i], 0);
                right += std::exchange(steps.right[i], 0);
            });
        }
        steps.left[last.index + 1] = 0;
        steps.right[last.index + 1] = 0;
        steps.both[last.index + 1] = 0;
    } else {
        // No level changed: the first interval as it was carried over, every
        // later one at the level held.
        const int64_t held_left = k.mix_left * k.interval, held_right = k.mix_right * k.interval;
        if (kept > 0) {
            input[0] = static_cast<float>(steps.left[0]) * scale;
            input[1] = static_cast<float>(steps.right[0]) * scale;
        }
        if (kept > 1) {
            input[2] = static_cast<float>(held_left) * scale;
            input[3] = static_cast<float>(held_right) * scale;
            // The held pair doubled along the rest.
            for (uint32_t done = 1; done < kept - 1; done *= 2)
                std::memcpy(input + 2 + 2 * done, input + 2, std::min(done, kept - 1 - done) * 2 * sizeof(float));
        }
        left = last.index == 0 ? steps.left[0] : held_left;
        right = last.index == 0 ? steps.right[0] : held_right;
        steps.left[0] = steps.left[1] = steps.right[0] = steps.right[1] = 0;
    }
    k.stepped = k.stepped_both = false;
    const uint32_t known_alike = alike ? r.pending : UINT32_MAX;
    r.pending += kept;
    // The next frame starts at clock 0, at the rate now asked for.
    for (ChipPsgChannel& c : psg.channels) {
        if (c.next != Never)
            c.next -= end;
        c.done = 0;
    }
    k.now = 0;
    k.filled = last.into;
    steps.left[0] = left;
    steps.right[0] = right;
    StartFrame(psg);

    SpeexResamplerState* s = Resampler(psg);
    capacity = std::min(capacity, ChipPsgMaxFrameSamples);
    if (!s) {
        r.pending = 0;
        return 0;
    }
    // An even count keeps the resampler at the same phase at every frame's
    // end, so a state saved there (with the odd sample left over) resumes
    // where it stood.
    spx_uint32_t consumed = r.pending & ~1u;
    spx_uint32_t produced = static_cast<spx_uint32_t>(capacity);
    const bool steady = r.started && Steady(r, consumed) && consumed / 2 <= produced;
    bool converted = steady;
    if (steady) {
        // Silence, or a level held: what the filter would give, without it.
        produced = consumed / 2;
        const int16_t left = ToSample(r.input[0] * r.dc_gain), right = ToSample(r.input[1] * r.dc_gain);
        for (uint32_t i = 0; i < produced; ++i) {
            samples[2 * i] = left;
            samples[2 * i + 1] = right;
        }
        r.stale = true;
    } else if (Mono(r, consumed, known_alike)) {
        // Both sides alike: the left filtered, the right a copy of it.
        if (r.stale)
            Prime(psg);
        speex_resampler_set_input_stride(s, 2);
        speex_resampler_set_output_stride(s, 2);
        speex_resampler_process_float(s, 0, r.input, &consumed, r.output, &produced);
        for (uint32_t i = 0; i < produced; ++i)
            samples[2 * i] = samples[2 * i + 1] = ToSample(r.output[2 * i]);
        converted = true;
        r.right_stale = true;
        r.started = r.started || consumed >= ChipPsgHistory;
    } else {
        if (r.stale || r.right_stale)
            Prime(psg);
        speex_resampler_process_interleaved_float(s, r.input, &consumed, r.output, &produced);
        // Past the filter's delay, its output keeps pace with its input.
        r.started = r.started || consumed >= ChipPsgHistory;
    }
    Remember(r, consumed);
    // What did not fit waits for the next frame.
    std::memmove(r.input, r.input + 2 * consumed, sizeof(float) * 2 * (r.pending - consumed));
    r.pending -= consumed;
    if (!converted)
        for (size_t i = 0; i < 2 * size_t{produced}; ++i)
            samples[i] = ToSample(r.output[i]);
    return produced;
}

void chip_psg_set_rate_adjust(ChipPsg& psg, int32_t ppm) {
    psg.clock.rate_adjust = std::clamp(ppm, -ChipPsgMaxRateAdjust, ChipPsgMaxRateAdjust);
    if (psg.clock.now == 0)
        StartFrame(psg);
}

void chip_psg_save(const ChipPsg& psg, uint8_t* bytes) {
    const uint64_t t = uint64_t{psg.clock.now} * ClockUnits;
    Writer w{bytes};
    w.u8(psg.selected);
    w.u8(psg.main_balance);
    w.u8(psg.lfo.frequency);
    w.u8(psg.lfo.control);
    for (const ChipPsgChannel& c : psg.channels) {
        w.u16(c.period);
        w.u8(c.control);
        w.u8(c.balance);
        w.u8(c.noise);
        w.u8(c.index);
        w.u8(c.dda);
        for (uint8_t v : c.wave)
            w.u8(v);
        // A running counter's time left is kept as when it fires.
        w.u64(c.stream == StreamWave ? c.next - t : c.countdown);
        w.u64(c.stream == StreamNoise ? c.next - t : c.noise_countdown);
        w.u32(c.lfsr);
    }
    const ChipPsgClock& k = psg.clock;
    w.u32(k.now);
    w.u32(k.filled);
    w.u32(static_cast<uint32_t>(k.rate_adjust));
    // The first interval's area up to the frame's start.
    const int64_t before = k.interval - k.filled;
    w.u64(static_cast<uint64_t>(psg.steps.left[0] - k.mix_left * before));
    w.u64(static_cast<uint64_t>(psg.steps.right[0] - k.mix_right * before));
    const ChipPsgResampler& r = psg.resampler;
    const bool left_over = r.pending == 1;
    w.u8(left_over);
    w.u32(left_over ? std::bit_cast<uint32_t>(r.input[0]) : 0);
    w.u32(left_over ? std::bit_cast<uint32_t>(r.input[1]) : 0);
    for (float v : r.history)
        w.u32(std::bit_cast<uint32_t>(v));
}

bool chip_psg_load(ChipPsg& psg, const uint8_t* bytes, size_t size) {
    if (!bytes || size != ChipPsgStateBytes)
        return false;
    // The longest a countdown can be: channel 1 as the LFO at period 4096 and
    // frequency 256.
    constexpr uint64_t LongestSegment = 4096 * 256 * TickUnits;
    Reader r{bytes};
    const uint8_t selected = r.u8();
    const uint8_t main_balance = r.u8();
    ChipPsgLfo lfo;
    lfo.frequency = r.u8();
    lfo.control = r.u8();
    bool valid = selected < 8;
    ChipPsgChannel channels[ChipPsgChannels];
    for (ChipPsgChannel& c : channels) {
        c = {};
        c.period = r.u16();
        c.control = r.u8();
        c.balance = r.u8();
        c.noise = r.u8();
        c.index = r.u8();
        c.dda = r.u8();
        for (uint8_t& v : c.wave) {
            v = r.u8();
            valid = valid && v <= FullLevel;
        }
        c.countdown = r.u64();
        c.noise_countdown = r.u64();
        c.lfsr = r.u32();
        valid = valid && c.period <= 0x0FFF && c.index < ChipPsgWaveSamples && c.dda <= FullLevel &&
                c.countdown >= 1 && c.countdown <= LongestSegment && c.noise_countdown >= 1 &&
                c.noise_countdown <= NoiseTicks(0) * TickUnits && c.lfsr != 0 && c.lfsr < (1u << LfsrBits);
    }
    ChipPsgClock clock{};
    clock.now = r.u32();
    clock.filled = r.u32();
    clock.rate_adjust = static_cast<int32_t>(r.u32());
    const int64_t area_left = static_cast<int64_t>(r.u64());
    const int64_t area_right = static_cast<int64_t>(r.u64());
    const uint8_t left_over = r.u8();
    const float waiting[2] = {std::bit_cast<float>(r.u32()), std::bit_cast<float>(r.u32())};
    valid = valid && left_over <= 1 && std::abs(waiting[0]) <= 1.0f && std::abs(waiting[1]) <= 1.0f;
    float history[2 * ChipPsgHistory];
    for (float& v : history) {
        v = std::bit_cast<float>(r.u32());
        valid = valid && std::abs(v) <= 1.0f;  // false for NaN too
    }
    valid = valid && clock.now <= ChipPsgMaxFrameClocks && clock.rate_adjust >= -ChipPsgMaxRateAdjust &&
            clock.rate_adjust <= ChipPsgMaxRateAdjust;
    if (!valid)
        return false;
    SetInterval(clock, clock.rate_adjust);
    const int64_t most = static_cast<int64_t>(clock.interval) * FullLevel * GainOne * ChipPsgChannels;
    if (clock.filled >= clock.interval || area_left < -most || area_left > most || area_right < -most ||
        area_right > most)
        return false;

    psg.selected = selected;
    psg.main_balance = main_balance;
    psg.lfo = lfo;
    std::copy(std::begin(channels), std::end(channels), psg.channels);
    psg.clock = clock;
    std::fill(std::begin(psg.steps.left), std::end(psg.steps.left), 0);
    std::fill(std::begin(psg.steps.right), std::end(psg.steps.right), 0);
    std::fill(std::begin(psg.steps.both), std::end(psg.steps.both), 0);
    const uint64_t t = uint64_t{clock.now} * ClockUnits;
    for (ChipPsgChannel& c : psg.channels) {
        c.next = Never;
        c.done = t;
    }
    for (int n = 0; n < ChipPsgChannels; ++n)
        Refresh(psg, n, t);
    AddArea(psg, SlotOf(psg.clock, t).index, area_left, area_right);
    // The filter's memory as the saved machine's: the samples it last took,
    // taken again before it is next used.
    std::copy(std::begin(history), std::end(history), psg.resampler.history);
    psg.resampler.stale = true;
    psg.resampler.started = true;
    psg.resampler.pending = left_over;
    psg.resampler.input[0] = waiting[0];
    psg.resampler.input[1] = waiting[1];
    return true;
}

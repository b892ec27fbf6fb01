// The chip's PSG driven through its registers, its 48 kHz output measured:
// pitch, noise, DDA, LFO, balance, the volume law, timing, determinism and
// save states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "sound/chip_psg.h"

namespace {

constexpr uint32_t FrameClocks = 262 * 455;
constexpr double ClockRate = 39375000.0 * 2 / 11;  // the 7.16 MHz clock
constexpr double TickRate = ClockRate / 2;           // the PSG's 3.58 MHz
constexpr double ClocksPerSample = ClockRate / ChipPsgOutputRate;
// One channel at level 31, volume 31 and full balance.
constexpr double ChannelFullScale = 32767.0 / ChipPsgChannels;

// A chip on an absolute clock: frames end as the writes pass them, and the
// samples are collected (left and right apart).
struct Chip {
    std::unique_ptr<ChipPsg> psg = std::make_unique<ChipPsg>();
    uint64_t frame_start = 0;
    std::vector<double> left, right;
    std::vector<int16_t> raw;

    Chip() {
        EXPECT_TRUE(chip_psg_reset(*psg));
        at(0, 1, 0xFF);
    }
    void end_frame() {
        int16_t samples[2 * ChipPsgMaxFrameSamples];
        const size_t n = chip_psg_end_frame(*psg, FrameClocks, samples, ChipPsgMaxFrameSamples);
        raw.insert(raw.end(), samples, samples + 2 * n);
        for (size_t i = 0; i < n; ++i) {
            left.push_back(samples[2 * i]);
            right.push_back(samples[2 * i + 1]);
        }
        frame_start += FrameClocks;
    }
    void at(uint64_t clock, uint8_t reg, uint8_t value) {
        while (clock >= frame_start + FrameClocks)
            end_frame();
        chip_psg_write(*psg, static_cast<uint32_t>(clock - frame_start), reg, value);
    }
    void play_until(uint64_t clock) {
        while (frame_start + FrameClocks <= clock)
            end_frame();
    }
    // Selects the channel, loads the waveform, sets period and balance and
    // switches it on.
    void tone(uint64_t clock, int channel, uint16_t period, const uint8_t (&wave)[32], uint8_t volume = 31,
              uint8_t balance = 0xFF) {
        at(clock, 0, static_cast<uint8_t>(channel));
        at(clock, 4, 0x40);
        at(clock, 4, 0x00);
        for (uint8_t v : wave)
            at(clock, 6, v);
        at(clock, 2, period & 0xFF);
        at(clock, 3, static_cast<uint8_t>(period >> 8));
        at(clock, 5, balance);
        at(clock, 4, static_cast<uint8_t>(0x80 | volume));
    }
};

struct Waves {
    uint8_t sine[32];
    uint8_t square[32];
    Waves() {
        for (int i = 0; i < 32; ++i) {
            sine[i] = static_cast<uint8_t>(std::lround(15.5 + 15.5 * std::sin(2 * std::numbers::pi * i / 32)));
            square[i] = i < 16 ? 31 : 0;
        }
    }
};
const Waves waves;

uint64_t Seconds(double s) { return static_cast<uint64_t>(s * ClockRate); }
size_t Sample(double s) { return static_cast<size_t>(s * ChipPsgOutputRate); }

// Frequency from the rising zero crossings in [from, to) seconds.
double Pitch(const std::vector<double>& x, double from, double to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = std::max<size_t>(Sample(from), 1); i < std::min(Sample(to), x.size()); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * ChipPsgOutputRate / (last - first);
}

double Rms(const std::vector<double>& x, double from, double to) {
    double sum = 0;
    const size_t a = Sample(from), b = std::min(Sample(to), x.size());
    for (size_t i = a; i < b; ++i)
        sum += x[i] * x[i];
    return b > a ? std::sqrt(sum / (b - a)) : 0;
}

// Power per bin of the real signal x[from .. from + size), size a power of 2.
std::vector<double> Spectrum(const std::vector<double>& x, size_t from, size_t size) {
    // Blackman-Harris window: leakage stays below -90 dB.
    std::vector<std::complex<double>> a(size);
    for (size_t i = 0; i < size; ++i) {
        const double p = 2 * std::numbers::pi * i / size;
        a[i] = x[from + i] * (0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p));
    }
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= size; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / len);
        for (size_t i = 0; i < size; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; ++k, u *= w) {
                const std::complex<double> e = a[i + k], o = a[i + k + len / 2] * u;
                a[i + k] = e + o;
                a[i + k + len / 2] = e - o;
            }
        }
    }
    std::vector<double> power(size / 2);
    for (size_t i = 0; i < size / 2; ++i)
        power[i] = std::norm(a[i]);
    return power;
}

double ToneHz(uint16_t period) { return TickRate / (32.0 * (period ? period : 4096)); }

// --- pitch ---------------------------------------------------------------

struct PitchCase {
    int channel;
    uint16_t period;
};

class ChipPsgPitch : public testing::TestWithParam<PitchCase> {};

TEST_P(ChipPsgPitch, EachPeriodSoundsAtTheChipsFrequency) {
    const PitchCase c = GetParam();
    Chip chip;
    chip.tone(0, c.channel, c.period, waves.sine);
    chip.play_until(Seconds(1.2));
    const double expected = ToneHz(c.period);
    EXPECT_NEAR(Pitch(chip.left, 0.1, 1.1), expected, expected * 0.005);
    EXPECT_NEAR(Pitch(chip.right, 0.1, 1.1), expected, expected * 0.005);
    // A sine of level 0..31 at full volume: amplitude 31 of the channel's scale.
    EXPECT_NEAR(Rms(chip.left, 0.1, 1.1), ChannelFullScale / std::sqrt(2.0), ChannelFullScale * 0.03);
}

std::vector<PitchCase> PitchCases() {
    std::vector<PitchCase> cases;
    for (int channel = 0; channel < ChipPsgChannels; ++channel)
        for (uint16_t period : {0, 1000, 254, 64, 16})
            cases.push_back({channel, period});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(AllChannels, ChipPsgPitch, testing::ValuesIn(PitchCases()), [](const auto& info) {
    return "channel" + std::to_string(info.param.channel) + "_period" + std::to_string(info.param.period);
});

TEST(ChipPsg, HighNotesDoNotAlias) {
    // Squares: their odd harmonics reach far past 24 kHz, and whatever of them
    // folds back lands between the harmonics below. The resampler stops what
    // lies above 24 kHz; the 96 kHz integration before it lets the harmonics
    // near 96 kHz fold through, weakened (about -33 dB at 7 kHz).
    struct Case {
        uint16_t period;
        double decibels;  // the most power allowed between the harmonics
    };
    for (const Case c : {Case{16, -30}, Case{32, -36}, Case{64, -38}, Case{254, -58}}) {
        Chip chip;
        chip.tone(0, 2, c.period, waves.square);
        chip.play_until(Seconds(0.5));
        const size_t size = 16384;
        const std::vector<double> power = Spectrum(chip.left, Sample(0.1), size);
        const double bin = double(ChipPsgOutputRate) / size;
        const double f0 = ToneHz(c.period);
        double harmonics = 0, rest = 0;
        for (size_t i = 1; i < power.size(); ++i) {
            const double h = i * bin / f0;
            (std::abs(h - std::round(h)) * f0 < 4 * bin ? harmonics : rest) += power[i];
        }
        EXPECT_LT(10 * std::log10(rest / harmonics), c.decibels) << "period " << c.period;
    }
}

// --- noise ---------------------------------------------------------------

TEST(ChipPsg, NoiseOnChannels4And5IsBroadband) {
    struct Case {
        int channel;
        bool broadband;
    };
    for (const Case c : {Case{4, true}, Case{5, true}, Case{3, false}}) {
        Chip chip;
        chip.tone(0, c.channel, 254, waves.sine);
        chip.at(0, 7, 0x80 | 0x1F);
        chip.play_until(Seconds(0.5));
        const size_t size = 16384;
        const std::vector<double> power = Spectrum(chip.left, Sample(0.1), size);
        const double bin = double(ChipPsgOutputRate) / size;
        // Power per hertz in octaves from 250 Hz to 16 kHz: flat for noise.
        std::vector<double> density;
        for (double low = 250; low < 16000; low *= 2) {
            double sum = 0;
            for (size_t i = size_t(low / bin); i < size_t(2 * low / bin); ++i)
                sum += power[i];
            density.push_back(sum / low);
        }
        const auto [least, most] = std::minmax_element(density.begin(), density.end());
        if (c.broadband)
            EXPECT_LT(*most / *least, 4.0) << "channel " << c.channel;
        else
            EXPECT_GT(*most / *least, 1000.0) << "channel " << c.channel << " plays its tone, not noise";
    }
}

TEST(ChipPsg, NoiseFrequencyFollowsItsRegister) {
    for (uint8_t n : {0, 10, 20}) {
        Chip chip;
        chip.tone(0, 5, 254, waves.sine);
        chip.at(0, 7, static_cast<uint8_t>(0x80 | n));
        chip.play_until(Seconds(1.1));
        // A random bit changes at half the shifts.
        const double shifts = TickRate / (64.0 * (31 - n));
        int changes = 0;
        for (size_t i = Sample(0.1) + 1; i < Sample(1.1); ++i)
            changes += (chip.left[i - 1] < 0) != (chip.left[i] < 0);
        EXPECT_NEAR(changes, shifts / 2, shifts / 2 * 0.1) << "noise frequency " << int(n);
    }
}

// --- DDA -----------------------------------------------------------------

TEST(ChipPsg, DdaLevelsComeOutAsWrittenAtTheirRate) {
    const uint8_t levels[] = {31, 0, 16, 24, 8, 31, 4, 28, 0, 20};
    const uint64_t every = 3580;  // about 2 kHz, as a timer interrupt would
    Chip chip;
    chip.at(0, 0, 3);
    chip.at(0, 5, 0xFF);
    chip.at(0, 4, 0x80 | 0x40 | 31);
    const uint64_t start = Seconds(0.05);
    for (size_t k = 0; k < 40; ++k)
        chip.at(start + k * every, 6, levels[k % std::size(levels)]);
    chip.play_until(start + 41 * every + Seconds(0.05));
    for (size_t k = 0; k < 40; ++k) {
        const double middle = (start + k * every + every / 2.0) / ClocksPerSample;
        const double expected = (2.0 * levels[k % std::size(levels)] - 31) / 31 * ChannelFullScale;
        EXPECT_NEAR(chip.left[size_t(middle)], expected, ChannelFullScale * 0.02) << "write " << k;
    }
}

// --- LFO -----------------------------------------------------------------

TEST(ChipPsg, LfoSwingsChannel0AndSilencesChannel1) {
    uint8_t steps[32];
    for (int i = 0; i < 32; ++i)
        steps[i] = i < 16 ? 20 : 12;  // +4 and -4 around 16
    Chip chip;
    chip.tone(0, 1, 1000, steps);
    chip.tone(0, 0, 256, waves.sine);
    chip.at(0, 8, 56);        // channel 1 steps every 56,000 ticks: the LFO at 2 Hz
    chip.at(0, 9, 0x02);      // depth: the sample shifted left by 4
    chip.play_until(Seconds(1.1));
    const double lfo_hz = TickRate / (32.0 * 1000 * 56);
    const double half = 0.5 / lfo_hz;
    for (int k = 0; k < 4; ++k) {
        const double period = k % 2 == 0 ? 256 + 64 : 256 - 64;
        const double middle = (k + 0.5) * half;
        EXPECT_NEAR(Pitch(chip.left, middle - 0.08, middle + 0.08), ToneHz(uint16_t(period)),
                    ToneHz(uint16_t(period)) * 0.005)
            << "LFO half " << k;
    }

    // Channel 1 on at full volume, channel 0 off: silence.
    chip.at(chip.frame_start, 0, 0);
    chip.at(chip.frame_start, 4, 0x00);
    const double from = chip.frame_start / ClockRate + 0.01;
    chip.play_until(chip.frame_start + Seconds(0.3));
    EXPECT_EQ(Rms(chip.left, from, from + 0.25), 0);
}

// --- balance and volume ----------------------------------------------------

// The same left side whether the right one matches it or not (one side
// filtered and copied, or both filtered), and whether a side holds still.
TEST(ChipPsg, EachSideSoundsTheSameWhateverTheOtherDoes) {
    Chip alike, apart;
    for (Chip* chip : {&alike, &apart})
        chip->tone(0, 2, 254, waves.sine);
    apart.tone(Seconds(0.2), 3, 100, waves.square, 31, 0x0F);  // the right side only
    apart.at(Seconds(0.4), 0, 3);
    apart.at(Seconds(0.4), 4, 0x00);
    for (Chip* chip : {&alike, &apart})
        chip->play_until(Seconds(0.6));
    ASSERT_GT(Rms(apart.right, 0.25, 0.35), 100);
    EXPECT_TRUE(alike.left == apart.left);
}

TEST(ChipPsg, BalanceSendsEachSideItsShare) {
    struct Case {
        uint8_t channel_balance, main_balance;
        double left, right;  // against full balance
    };
    const Case cases[] = {
        {0xFF, 0xFF, 1, 1},           {0xF0, 0xFF, 1, 0},          {0x0F, 0xFF, 0, 1},
        {0x00, 0xFF, 0, 0},           {0xFF, 0xF0, 1, 0},          {0xFF, 0x0F, 0, 1},
        {0xFF, 0x00, 0, 0},           {0xEF, 0xFF, 0.7079, 1},     {0xFF, 0xDF, 0.5012, 1},
        {0xDD, 0xEE, 0.3548, 0.3548},
    };
    for (const Case& c : cases) {
        Chip chip;
        chip.at(0, 1, c.main_balance);
        chip.tone(0, 2, 254, waves.sine, 31, c.channel_balance);
        chip.play_until(Seconds(0.3));
        const double full = ChannelFullScale / std::sqrt(2.0);
        EXPECT_NEAR(Rms(chip.left, 0.05, 0.25), full * c.left, full * 0.02)
            << std::hex << int(c.channel_balance) << "/" << int(c.main_balance);
        EXPECT_NEAR(Rms(chip.right, 0.05, 0.25), full * c.right, full * 0.02)
            << std::hex << int(c.channel_balance) << "/" << int(c.main_balance);
    }
}

TEST(ChipPsg, VolumeStepsAre1point5Decibels) {
    for (uint8_t volume : {31, 30, 27, 23, 11, 0}) {
        Chip chip;
        chip.tone(0, 4, 254, waves.sine, volume);
        chip.play_until(Seconds(0.3));
        const double expected =
            volume == 0 ? 0 : ChannelFullScale / std::sqrt(2.0) * std::pow(10.0, -1.5 * (31 - volume) / 20);
        EXPECT_NEAR(Rms(chip.left, 0.05, 0.25), expected, expected * 0.02 + 0.5) << "volume " << int(volume);
    }
}

// --- timing, determinism, rate control, save states -----------------------

TEST(ChipPsg, AWriteTakesEffectAtItsClock) {
    for (uint64_t on : {Seconds(0.1), Seconds(0.1) + 50000, Seconds(0.2) + 12345}) {
        Chip chip;
        chip.at(0, 0, 2);
        chip.at(0, 5, 0xFF);
        chip.at(0, 4, 0xC0 | 31);
        chip.at(0, 6, 16);  // DDA at the middle level: silence until...
        chip.at(on, 6, 31);  // ...a step to full
        chip.play_until(on + Seconds(0.05));
        size_t first = 0;
        while (chip.left[first] < ChannelFullScale / 2)
            ++first;
        EXPECT_NEAR(double(first), on / ClocksPerSample, 2.0) << "at clock " << on;
    }
}

void Script(Chip& chip, uint64_t shift) {
    chip.tone(1000, 0, 300, waves.sine);
    chip.tone(2000 + shift, 4, 77, waves.square, 25, 0xC7);
    chip.at(90000 + shift, 7, 0x80 | 0x1A);
    chip.tone(120000, 2, 20, waves.sine, 28, 0x9F);  // faster than a 96 kHz interval
    chip.tone(150000, 1, 900, waves.square);
    chip.at(151000, 8, 3);
    chip.at(151001, 9, 0x01);
    for (uint64_t k = 0; k < 200; ++k) {
        chip.at(200000 + k * 3001, 0, 3);
        chip.at(200000 + k * 3001, 4, 0xDF);
        chip.at(200000 + k * 3001 + shift, 6, static_cast<uint8_t>((k * 7) & 31));
    }
    chip.play_until(Seconds(0.5));
}

TEST(ChipPsg, IdenticalWritesGiveIdenticalSamples) {
    Chip a, b, late;
    Script(a, 0);
    Script(b, 0);
    Script(late, 1);  // the same writes one clock later
    ASSERT_EQ(a.raw.size(), b.raw.size());
    EXPECT_EQ(a.raw, b.raw);
    EXPECT_NE(a.raw, late.raw);
}

// Areas reach the resampler rounded to the nearest float, ties to even, on
// every host: the same samples from 32-bit and 64-bit builds.
TEST(ChipPsg, AreasRoundToTheNearestFloat) {
    struct Case {
        int64_t area;
        float expected;
    };
    const Case cases[] = {
        {0, 0.0f},
        {-1, -1.0f},
        {16777217, 16777216.0f},                                  // 2^24 + 1: a tie, to even
        {16777219, 16777220.0f},                                  // 2^24 + 3: a tie, to even
        {0x7FFFFFFF, 2147483648.0f},                              // the low half's top
        {0xFFFFFFFF, 4294967296.0f},
        {-0x80000001LL, -2147483648.0f},
        {(int64_t{1} << 40) + (1 << 16), 1099511627776.0f},       // a tie, to even
        {(int64_t{1} << 40) + (1 << 16) + 1, 1099511758848.0f},   // just past it
        {(int64_t{1} << 41) + 0x7FFFFFFF, 2201170739200.0f},
        {1234567890123, 1234567954432.0f},
        {-987654321987, -987654324224.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chip_psg_area_to_float(c.area), c.expected) << c.area;
}

TEST(ChipPsg, RateAdjustmentChangesTheSampleCountAndNothingElse) {
    const auto play = [](int32_t ppm) {
        Chip chip;
        chip_psg_set_rate_adjust(*chip.psg, ppm);
        chip.tone(0, 3, 254, waves.sine);
        chip.play_until(Seconds(2.0));
        return chip.left;
    };
    const std::vector<double> plain = play(0);
    for (int32_t ppm : {-5000, 3000, 5000, 9000}) {
        const double factor = 1 + std::clamp(ppm, -ChipPsgMaxRateAdjust, ChipPsgMaxRateAdjust) / 1e6;
        const std::vector<double> adjusted = play(ppm);
        EXPECT_NEAR(double(adjusted.size()), plain.size() * factor, 2) << ppm;
        // In output samples the tone is that much lower.
        EXPECT_NEAR(Pitch(adjusted, 0.1, 1.9), ToneHz(254) / factor, ToneHz(254) * 0.0005) << ppm;
    }
}

TEST(ChipPsg, ALoadedStatePlaysOnAsTheSavedOne) {
    Chip saved;
    Script(saved, 0);
    std::vector<uint8_t> state(ChipPsgStateBytes);
    chip_psg_save(*saved.psg, state.data());

    Chip loaded;
    ASSERT_TRUE(chip_psg_load(*loaded.psg, state.data(), state.size()));
    std::vector<uint8_t> again(ChipPsgStateBytes);
    chip_psg_save(*loaded.psg, again.data());
    EXPECT_EQ(again, state);

    const size_t before = saved.raw.size();
    for (int f = 0; f < 10; ++f) {
        saved.end_frame();
        loaded.end_frame();
    }
    // Sample for sample: the resampler's memory comes back with the state.
    const std::vector<int16_t> continued(saved.raw.begin() + before, saved.raw.end());
    EXPECT_TRUE(continued == loaded.raw);
    EXPECT_GT(Rms(loaded.left, 0.01, 0.15), 100);
}

TEST(ChipPsg, LoadRefusesWhatIsNotAState) {
    Chip chip;
    chip.tone(0, 0, 254, waves.sine);
    chip.play_until(FrameClocks);
    std::vector<uint8_t> state(ChipPsgStateBytes);
    chip_psg_save(*chip.psg, state.data());

    Chip other;
    std::vector<uint8_t> before(ChipPsgStateBytes);
    chip_psg_save(*other.psg, before.data());
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Channel 0's index (offset 4 + 5) and its first wave sample (4 + 7).
    const Case cases[] = {{"selected channel 8", 0, 8}, {"index 32", 9, 32}, {"wave level 32", 11, 32}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = state;
        bad[c.offset] = c.value;
        EXPECT_FALSE(chip_psg_load(*other.psg, bad.data(), bad.size())) << c.what;
    }
    EXPECT_FALSE(chip_psg_load(*other.psg, state.data(), state.size() - 1));
    std::vector<uint8_t> after(ChipPsgStateBytes);
    chip_psg_save(*other.psg, after.data());
    EXPECT_EQ(after, before);
}

}  // namespace

// The sound cartridges (psg_script.inc) run under -hw through orbek-headless,
// their --wav files analysed: pitch, noise, DDA, the LFO, balance, the volume
// law, note onsets; and identical runs give identical files in both rule sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

constexpr double Rate = 48000;
constexpr double ClockRate = 39375000.0 * 2 / 11;           // 7.16 MHz
constexpr double FrameSeconds = 262 * 455 / ClockRate;       // the chip's frame
constexpr double SamplesPerFrame = Rate * FrameSeconds;      // 799.3
constexpr double ChannelPeak = 32767.0 / 6 / 31;             // one level step of one channel
double ToneHz(int period) { return ClockRate / 2 / (32.0 * period); }

struct Stereo {
    std::vector<double> left, right;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// The cartridge's sound over `frames` frames under -hw (or the described rules).
std::vector<uint8_t> Record(const std::string& cartridge, int frames, bool hardware = true) {
    TempDir dir;
    std::vector<std::string> args{"--frames", std::to_string(frames), "--wav", "sound.wav", "--",
                                  orbek_test::RomPath(cartridge).string(), "-run"};
    if (hardware)
        args.push_back("-hw");
    const auto run = RunHeadless(dir.path(), args);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
    EXPECT_GE(ram.size() >= 2 ? ram[0] | ram[1] << 8 : 0, frames - 5) << cartridge << ": the script did not follow the frames";
    return ReadFile(dir / "sound.wav");
}

// A 48 kHz 16-bit stereo RIFF file's samples; fails the test when it is not one.
Stereo Parse(const std::vector<uint8_t>& file) {
    Stereo s;
    bool format = false;
    for (size_t at = 12; file.size() >= 12 && at + 8 <= file.size();) {
        const uint32_t size = Le(file, at + 4, 4);
        const size_t body = at + 8;
        if (body + size > file.size())
            break;
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
            format = Le(file, body, 2) == 1 && Le(file, body + 2, 2) == 2 && Le(file, body + 4, 4) == 48000 &&
                     Le(file, body + 14, 2) == 16;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            for (size_t i = body; i + 4 <= body + size; i += 4) {
                s.left.push_back(static_cast<int16_t>(Le(file, i, 2)));
                s.right.push_back(static_cast<int16_t>(Le(file, i + 2, 2)));
            }
        }
        at = body + size + (size & 1);
    }
    EXPECT_TRUE(format) << "not a 48 kHz 16-bit stereo PCM file";
    return s;
}

size_t AtFrame(double frame) { return static_cast<size_t>(frame * SamplesPerFrame); }

std::vector<double> Slice(const std::vector<double>& x, size_t from, size_t count) {
    if (from + count > x.size()) {
        ADD_FAILURE() << "the recording ends at " << x.size() << " samples, before " << from + count;
        return std::vector<double>(count, 0.0);
    }
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

double Rms(const std::vector<double>& x) {
    double mean = 0, sum = 0;
    for (double v : x)
        mean += v / x.size();
    for (double v : x)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / x.size()) / 32768;
}

// Power per bin through a Blackman-Harris window; x.size() a power of 2.
std::vector<double> Spectrum(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = 2 * std::numbers::pi * i / n;
        a[i] = x[i] * (0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p));
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; ++k, u *= w) {
                const std::complex<double> t = a[i + k + len / 2] * u;
                a[i + k + len / 2] = a[i + k] - t;
                a[i + k] += t;
            }
        }
    }
    std::vector<double> power(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        power[i] = std::norm(a[i]);
    return power;
}

// The strongest frequency above 40 Hz, between bins by a parabola through
// the peak's logarithms.
double PeakHz(const std::vector<double>& x) {
    const std::vector<double> p = Spectrum(x);
    const double bin = Rate / x.size();
    size_t k = static_cast<size_t>(40 / bin);
    for (size_t i = k; i + 1 < p.size(); ++i)
        if (p[i] > p[k])
            k = i;
    const double a = std::log(p[k - 1] + 1e-9), b = std::log(p[k] + 1e-9), c = std::log(p[k + 1] + 1e-9);
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * bin;
}

// Rising zero crossings of x around its mean, in samples.
std::vector<double> Crossings(const std::vector<double>& x) {
    double mean = 0;
    for (double v : x)
        mean += v / x.size();
    std::vector<double> at;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < mean && x[i] >= mean)
            at.push_back(i - 1 + (mean - x[i - 1]) / (x[i] - x[i - 1]));
    return at;
}

// Each 28-frame note's samples from 4 frames after its start (the scripts'
// notes start at frame 10 + 30 k).
std::vector<double> Note(const std::vector<double>& x, int k, size_t count = 16384) {
    return Slice(x, AtFrame(14 + 30 * k), count);
}

TEST(HwPsg, EachChannelPlaysEachPeriodAtTheChipsPitch) {
    const Stereo s = Parse(Record("hw_psg_pitch", 560));
    for (int k = 0; k < 18; ++k) {
        constexpr int Periods[] = {1000, 254, 64};
        const int channel = k / 3, period = Periods[k % 3];
        const double hz = PeakHz(Note(s.left, k));
        EXPECT_NEAR(hz, ToneHz(period), ToneHz(period) * 0.005) << "channel " << channel << ", period " << period;
        EXPECT_GT(Rms(Note(s.right, k)), 0.05) << "channel " << channel << ", period " << period;
    }
}

TEST(HwPsg, NoiseIsBroadbandAndFollowsItsFrequency) {
    const Stereo s = Parse(Record("hw_psg_noise", 200));
    for (int channel : {4, 5}) {
        double previousRate = 0;
        for (int step = 0; step < 3; ++step) {
            const std::vector<double> x = Note(s.left, 3 * (channel - 4) + step);
            const std::vector<double> p = Spectrum(x);
            double total = 0, most = 0;
            for (double v : p) {
                total += v;
                most = std::max(most, v);
            }
            EXPECT_GT(Rms(x), 0.05) << "channel " << channel << ", step " << step;
            // A tone puts a good part of its power in one bin; noise spreads it.
            EXPECT_LT(most / total, 0.01) << "channel " << channel << ", step " << step;
            const double rate = Crossings(x).size() / (x.size() / Rate);
            EXPECT_GT(rate, previousRate * 1.3) << "channel " << channel << ", step " << step;
            previousRate = rate;
        }
    }
}

TEST(HwPsg, DdaLevelsFromTheTimerComeOutAtItsRate) {
    const Stereo s = Parse(Record("hw_psg_dda", 260));
    const std::vector<double> x = Slice(s.left, AtFrame(20), 3 * 48000);
    // Each level is held for the same time: the quarters' middles are the levels.
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    const double levels[] = {-31, -15, 15, 31};  // 0, 8, 23 and 31, centred
    for (int q = 0; q < 4; ++q) {
        const double seen = sorted[static_cast<size_t>((q + 0.5) / 4 * sorted.size())];
        EXPECT_NEAR(seen, levels[q] * ChannelPeak, std::abs(levels[q]) * ChannelPeak * 0.02) << "level " << q;
    }
    // The four levels make one cycle every 4 x 128 x 1024 clocks.
    const std::vector<double> up = Crossings(x);
    ASSERT_GE(up.size(), 10u);
    const double cycle = (up.back() - up.front()) / (up.size() - 1);
    EXPECT_NEAR(cycle, 4 * 128 * 1024 / ClockRate * Rate, 1.0);
}

TEST(HwPsg, TheLfoSwingsChannel0AtItsRate) {
    const Stereo s = Parse(Record("hw_psg_lfo", 260));
    const std::vector<double> x = Slice(s.left, AtFrame(20), 3 * 48000);
    // The pitch of each cycle of the tone, and how it swings.
    const std::vector<double> up = Crossings(x);
    ASSERT_GE(up.size(), 100u);
    std::vector<double> pitch, when;
    for (size_t i = 1; i < up.size(); ++i) {
        pitch.push_back(Rate / (up[i] - up[i - 1]));
        when.push_back(up[i]);
    }
    const auto [low, high] = std::minmax_element(pitch.begin(), pitch.end());
    // Periods 238 to 268 around 254.
    EXPECT_NEAR(*high, ToneHz(238), ToneHz(238) * 0.01);
    EXPECT_NEAR(*low, ToneHz(268), ToneHz(268) * 0.01);
    // The swing's rate: the pitch track (averaged over 15 cycles) rising
    // through its middle, after falling below its lower quarter.
    const double middle = (*low + *high) / 2, quarter = (*high - *low) / 4;
    std::vector<double> swings;
    bool below = false;
    for (size_t i = 15; i < pitch.size(); ++i) {
        double average = 0;
        for (size_t j = i - 15; j < i; ++j)
            average += pitch[j] / 15;
        if (average < middle - quarter)
            below = true;
        else if (below && average >= middle) {
            swings.push_back(when[i]);
            below = false;
        }
    }
    ASSERT_GE(swings.size(), 5u);
    const double lfoHz = ClockRate / 2 / (32.0 * 218 * 128);
    EXPECT_NEAR((swings.size() - 1) / ((swings.back() - swings.front()) / Rate), lfoHz, lfoHz * 0.02);
}

TEST(HwPsg, BalanceSendsEachSideItsShare) {
    const Stereo s = Parse(Record("hw_psg_balance", 170));
    struct Case {
        const char* name;
        bool left, right;
    };
    const Case cases[] = {{"both", true, true}, {"left only", true, false}, {"right only", false, true},
                          {"silent", false, false}, {"right only by the main balance", false, true}};
    for (int k = 0; k < 5; ++k) {
        const double left = Rms(Note(s.left, k)), right = Rms(Note(s.right, k));
        EXPECT_EQ(left > 0.05, cases[k].left) << cases[k].name << ": left " << left;
        EXPECT_EQ(right > 0.05, cases[k].right) << cases[k].name << ": right " << right;
        EXPECT_TRUE(left > 0.05 || left < 0.001) << cases[k].name << ": left " << left;
        EXPECT_TRUE(right > 0.05 || right < 0.001) << cases[k].name << ": right " << right;
    }
}

TEST(HwPsg, VolumeStepsFollowTheLogarithmicLaw) {
    const Stereo s = Parse(Record("hw_psg_volume", 200));
    const double full = Rms(Note(s.left, 0));
    ASSERT_GT(full, 0.05);
    // Four volume steps, or two balance steps, are 6 dB.
    for (int k = 1; k < 6; ++k) {
        const double expected = std::pow(10.0, -6.0 * (k < 5 ? k : 1) / 20);
        EXPECT_NEAR(Rms(Note(s.left, k)) / full, expected, expected * 0.03) << "note " << k;
    }
}

TEST(HwPsg, ANoteOnForThreeFramesAndOffForThreeStartsTenTimesASecond) {
    const Stereo s = Parse(Record("psg_on_off", 320));
    // Onsets: the first sample above a hundredth of full scale after 2 ms of silence.
    std::vector<double> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < s.left.size(); ++i) {
        if (std::abs(s.left[i]) < 0.01 * 32768) {
            ++quiet;
            continue;
        }
        if (quiet >= 96)
            onsets.push_back(static_cast<double>(i));
        quiet = 0;
    }
    ASSERT_EQ(onsets.size(), 50u);
    // Ten a second (6 frames of the chip's 60.05 a second).
    EXPECT_NEAR((onsets.size() - 1) / ((onsets.back() - onsets.front()) / Rate), 1 / (6 * FrameSeconds), 0.01);
    // Each 6 frames after the first, within 1 ms; the first within one frame of frame 10.
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[0], k * 6 * SamplesPerFrame, Rate / 1000) << "onset " << k;
    EXPECT_NEAR(onsets[0], AtFrame(10), SamplesPerFrame);
}

TEST(HwPsg, IdenticalRunsGiveIdenticalFilesInBothRuleSets) {
    for (bool hardware : {true, false}) {
        const std::vector<uint8_t> first = Record("psg_on_off", 300, hardware);
        // Not silence: the file holds the notes.
        if (hardware) {
            EXPECT_GT(Rms(Parse(first).left), 0.02);
        } else {
            EXPECT_GT(std::count_if(first.begin() + 44, first.end(), [](uint8_t b) { return b != 128; }), 1000);
        }
        for (int run = 1; run < 5; ++run)
            EXPECT_TRUE(Record("psg_on_off", 300, hardware) == first) << (hardware ? "-hw" : "described") << ", run " << run;
    }
}

}  // namespace

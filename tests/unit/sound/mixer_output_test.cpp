// psg_mix: the channel records turned into 8-bit samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sound/mixer.h"
#include "sound/psg.h"
#include "support/fresh_console.h"

namespace {

// Fills channel records directly, without register writes, has psg_mix render them and checks the
// bytes and the phases left behind. SetChannel and single stores prepare a record, Mix collects
// the output, and the expected values come from plain arithmetic or from ModelMix, which applies
// the same rule to copies. Phases stay in the console's records after a call, so a test that mixes
// again must first set what it depends on.
constexpr auto relaxed = std::memory_order_relaxed;

// Gives the whole waveform one value, so the level does not depend on the phase. Tests that need a
// shape store samples afterwards.
void SetChannel(PsgState& psg, int n, uint8_t control, uint8_t volume, uint8_t sample, uint32_t step,
                uint32_t phase = 0) {
    PsgChannel& c = psg.channels[n];
    c.control.store(control, relaxed);
    c.volume.store(volume, relaxed);
    for (auto& s : c.wave)
        s.store(sample, relaxed);
    c.step.store(step, relaxed);
    c.phase.store(phase, relaxed);
}

std::vector<uint8_t> Mix(PsgState& psg, size_t count) {
    // 0x55 is 85, below the 128 of silence, so a sample left unwritten cannot pass for a mixed
    // one.
    std::vector<uint8_t> out(count, 0x55);
    psg_mix(psg, out.data(), count);
    return out;
}

// The mixing rule written out plainly, on copies of the records.
struct ModelChannel {
    bool on;
    uint32_t volume, step, phase;
    uint32_t wave[PsgWaveSamples];
};

std::vector<uint8_t> ModelMix(std::vector<ModelChannel> channels, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t sum = 0;
        for (ModelChannel& c : channels) {
            if (!c.on)
                continue;
            // The low 12 bits of the phase are the fraction: 0x20000 / 4096 gives 32 samples per
            // pass. The sample is read before the step is added, so a starting phase of 0x5000
            // plays wave[5] first.
            sum += c.wave[c.phase / 4096] * c.volume;
            c.phase = (c.phase + c.step) % 0x20000;
        }
        // Six channels at 31 * 31 sum to 5766, and 5766 / 96 is 60, so the byte ends at 188 and
        // the cast loses nothing.
        out.push_back(static_cast<uint8_t>(128 + sum / 96));
    }
    return out;
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < PsgChannels; ++n)
            SetChannel(psg, n, 0, 0, 0, 0);
    }

    orbek_test::FreshConsole fresh;
    // Refers into fresh, which therefore has to be declared first.
    PsgState& psg = fresh.con.psg;
};

TEST_F(Mixer, NoChannelOnIsSilence) {
    SetChannel(psg, 3, 0x1F, 31, 31, 0x800);  // volume and samples set, but off
    EXPECT_EQ(Mix(psg, 1024), std::vector<uint8_t>(1024, 128));
}

TEST_F(Mixer, OneFullChannelGives138) {
    SetChannel(psg, 1, 0x9F, 31, 31, 0x1234);
    EXPECT_EQ(Mix(psg, 1024), std::vector<uint8_t>(1024, 128 + 961 / 96));
}

TEST_F(Mixer, SixFullChannelsStayAt188) {
    for (int n = 1; n <= 6; ++n)
        SetChannel(psg, n, 0x9F, 31, 31, 0x800 * n);
    EXPECT_EQ(Mix(psg, 1024), std::vector<uint8_t>(1024, 188));
}

// Both records are on at full level, so counting either one would raise the output to 138.
TEST_F(Mixer, RecordsZeroAndSevenAreNeverHeard) {
    SetChannel(psg, 0, 0x9F, 31, 31, 0x800);
    SetChannel(psg, 7, 0x9F, 31, 31, 0x800);
    EXPECT_EQ(Mix(psg, 64), std::vector<uint8_t>(64, 128));
    EXPECT_EQ(psg.channels[0].phase.load(), 0u);
    EXPECT_EQ(psg.channels[7].phase.load(), 0u);
}

TEST_F(Mixer, StepZeroRepeatsOneSample) {
    SetChannel(psg, 2, 0x9F, 31, 0, 0, 5 << 12);
    // The next sample is louder, so a phase that crept on to sample 6 would give 138 instead of
    // 134.
    psg.channels[2].wave[5].store(20, relaxed);
    psg.channels[2].wave[6].store(31, relaxed);
    EXPECT_EQ(Mix(psg, 1024), std::vector<uint8_t>(1024, 128 + 620 / 96));
    EXPECT_EQ(psg.channels[2].phase.load(), 5u << 12);
}

TEST_F(Mixer, PhaseAdvancesAndWrapsAtOnePass) {
    struct Case {
        uint32_t start, step;
        size_t samples;
    } cases[] = {
        {0, 0x20000, 7},           // one pass per sample: always back where it started
        {0x1F000, 0x3000, 1},      // passes the end: 0x22000 - 0x20000
        {0x1FFFF, 1, 1},           // exactly at the end
        {0, 0x80, 5000},           // period 4095 over several buffers
        {0x10000, 0xAAAA, 1023},   // period 3
    };
    for (const Case& c : cases) {
        SetChannel(psg, 4, 0x9F, 1, 0, c.step, c.start);
        Mix(psg, c.samples);
        // For example, 5000 steps of 0x80 make 640000, which leaves 0x1C400 after four whole
        // passes.
        EXPECT_EQ(psg.channels[4].phase.load(), (c.start + c.samples * c.step) % 0x20000)
            << std::hex << c.start << " + " << c.samples << " x " << c.step;
    }
}

TEST_F(Mixer, PhaseSelectsTheSampleAndOffChannelsKeepTheirPhase) {
    // Samples 0..31 at volume 31; step 0x10000 plays samples 0, 16, 0, 16, ...
    for (int i = 0; i < PsgWaveSamples; ++i)
        psg.channels[5].wave[i].store(static_cast<uint8_t>(i), relaxed);
    psg.channels[5].control.store(0x9F, relaxed);
    psg.channels[5].volume.store(31, relaxed);
    psg.channels[5].step.store(0x10000, relaxed);
    SetChannel(psg, 6, 0x1F, 31, 31, 0x4000, 0x3000);  // off
    // 16 * 31 is 496, and 496 / 96 is 5, so the output alternates between 128 and 133.
    EXPECT_EQ(Mix(psg, 4), (std::vector<uint8_t>{128, 128 + 16 * 31 / 96, 128, 128 + 16 * 31 / 96}));
    EXPECT_EQ(psg.channels[6].phase.load(), 0x3000u);
}

TEST_F(Mixer, IndexStaysInsideTheWaveformWhateverThePhaseHolds) {
    // Both phases start beyond 0x1FFFF, the end of a pass. Two full channels sum to 1922, and 1922
    // / 96 is 20, hence the ceiling of 148.
    SetChannel(psg, 1, 0x9F, 31, 31, 0x20000, 0xFFFFFFFF);
    SetChannel(psg, 2, 0x9F, 31, 31, 0x1FFFF, 0x7FFFF000);
    for (uint8_t b : Mix(psg, 256)) {
        EXPECT_GE(b, 128);
        EXPECT_LE(b, 148);
    }
}

TEST_F(Mixer, MatchesTheRuleForRandomChannels) {
    // The fixed seed repeats the same channels on each run, so the round number identifies a
    // failing case.
    std::mt19937 random(20261222);
    for (int round = 0; round < 50; ++round) {
        std::vector<ModelChannel> model;
        for (int n = 1; n <= 6; ++n) {
            ModelChannel m{};
            const uint8_t control = static_cast<uint8_t>(random());
            // Only bit 7 counts in the model. The record gets the other bits too, so the mix must
            // not depend on them.
            m.on = control & 0x80;
            m.volume = random() % 32;
            // The modulus is one above 0x20000, so a step of exactly one pass can also come up.
            m.step = random() % 0x20001;
            m.phase = random() % 0x20000;
            for (uint32_t& s : m.wave)
                s = random() % 32;
            PsgChannel& c = psg.channels[n];
            c.control.store(control, relaxed);
            c.volume.store(static_cast<uint8_t>(m.volume), relaxed);
            c.step.store(m.step, relaxed);
            c.phase.store(m.phase, relaxed);
            for (int i = 0; i < PsgWaveSamples; ++i)
                c.wave[i].store(static_cast<uint8_t>(m.wave[i]), relaxed);
            model.push_back(m);
        }
        ASSERT_EQ(Mix(psg, 1024), ModelMix(model, 1024)) << "round " << round;
    }
}

}  // namespace

// A cartridge that plays a steady tone, recorded through orbek-headless --wav:
// the recording holds exactly the bytes the mixing rule gives for that tone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

// The tone of sound_tone.s.
constexpr uint32_t TonePeriod = 254;
uint32_t ToneSample(uint32_t i) { return 31 - i * 21 / 31; }

std::vector<uint8_t> ExpectedTone(size_t count) {
    std::vector<uint8_t> out;
    const uint32_t step = 0x80000 / TonePeriod;
    uint32_t phase = 0;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(128 + ToneSample(phase >> 12) * 31 / 96));
        phase = (phase + step) % 0x20000;
    }
    return out;
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

struct Wave {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> samples;
};

// A RIFF WAVE file's fmt and data chunks; false when it is not one.
bool ParseWave(const std::vector<uint8_t>& file, Wave& wave) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false, haveData = false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le(file, at + 4, 4);
        const size_t body = at + 8;
        if (body + size > file.size())
            return false;
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wave.format = static_cast<uint16_t>(Le(file, body, 2));
            wave.channels = static_cast<uint16_t>(Le(file, body + 2, 2));
            wave.rate = Le(file, body + 4, 4);
            wave.bits = static_cast<uint16_t>(Le(file, body + 14, 2));
            haveFormat = true;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            wave.samples.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                                file.begin() + static_cast<std::ptrdiff_t>(body + size));
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    return haveFormat && haveData;
}

TEST(SoundTone, RecordingHoldsTheMixedTone) {
    TempDir dir;
    const int frames = 150;
    const auto run = RunHeadless(dir.path(), {"--frames", std::to_string(frames), "--wav", "tone.wav", "--",
                                              orbek_test::RomPath("sound_tone").string(), "-run"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
    ASSERT_EQ(ram.at(0), 0xA5) << "the cartridge did not program the tone";
    ASSERT_NE(ram.at(1), 0x5A) << "the cartridge stopped itself: the frame limit was never reached";

    Wave wave;
    ASSERT_TRUE(ParseWave(ReadFile(dir / "tone.wav"), wave));
    EXPECT_EQ(wave.format, 1);  // PCM
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.rate, 11025u);
    EXPECT_EQ(wave.bits, 8);

    // Silence until the mixer first sees the channel on (the stream may start
    // before the cartridge has programmed it), then the tone from sample 0;
    // the tone never mixes to 128.
    const std::vector<uint8_t>& s = wave.samples;
    size_t start = 0;
    while (start < s.size() && s[start] == 128)
        ++start;
    const std::vector<uint8_t> tone(s.begin() + static_cast<std::ptrdiff_t>(start), s.end());
    ASSERT_GE(tone.size(), 8u * 1024) << "recorded " << s.size() << " samples in " << frames << " frames";
    EXPECT_EQ(tone, ExpectedTone(tone.size()));
}

}  // namespace

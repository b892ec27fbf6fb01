// The sound stream on the headless wave device: the ring of six buffers, the
// worker's life, and what the user sees when the device fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "frontend/audio_stream.h"
#include "platform/headless/headless.h"
#include "platform/headless/wave_control.h"
#include "sound/psg.h"
#include "support/fresh_console.h"
#include "support/program.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

namespace headless = platform::headless;
using namespace std::chrono_literals;

constexpr size_t Buffer = AudioBufferBytes;

using orbek_test::ThreadCount;

// A joined thread can linger in /proc for a moment after it has ended.
size_t SettledThreadCount(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    size_t n = ThreadCount();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        n = ThreadCount();
    }
    return n;
}

// The worker refills asynchronously: wait (bounded) for the whole ring to be queued again.
bool RingRefilled() {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (headless::QueuedWaveBuffers() != AudioBufferCount) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

void WritePsg(Console& con, uint8_t reg, uint8_t value) { psg_write(con, static_cast<uint16_t>(0x0800 | reg), value); }

// Channel 1: a falling sawtooth from 31 to 10 at volume 31, period 254.
constexpr uint16_t TonePeriod = 254;
uint8_t ToneSample(int i) { return static_cast<uint8_t>(31 - i * 21 / 31); }

void ProgramTone(Console& con) {
    WritePsg(con, 0, 1);
    WritePsg(con, 4, 0x00);
    for (int i = 0; i < PsgWaveSamples; ++i)
        WritePsg(con, 6, ToneSample(i));
    WritePsg(con, 2, TonePeriod & 0xFF);
    WritePsg(con, 3, TonePeriod >> 8);
    WritePsg(con, 4, 0x9F);
}

std::vector<uint8_t> ExpectedTone(size_t count) {
    std::vector<uint8_t> out;
    const uint32_t step = 0x80000 / TonePeriod;
    uint32_t phase = 0;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(128 + ToneSample(static_cast<int>(phase >> 12)) * 31 / 96));
        phase = (phase + step) % 0x20000;
    }
    return out;
}

// The stream plays the PSG of the fixture's console, as it plays the running one's.
class AudioStreamTest : public ::testing::Test {
protected:
    const orbek_test::Program program;
    void SetUp() override {
        SetSoundSource(&con.psg);
        headless::ClearMessageBoxes();
        // Some runtimes (ThreadSanitizer's) start a thread of their own with
        // the first thread: let that happen before counting.
        std::thread([] {}).join();
        std::this_thread::sleep_for(10ms);
        baseline_ = ThreadCount();
        playedBefore_ = headless::PlayedWave().size();
        refusedBefore_ = headless::RefusedWaveCalls();
    }
    void TearDown() override {
        sound_switch(nullptr, false);
        SetSoundSource(nullptr);
    }

    // Closed and nothing left behind: no worker, no open device, no queued buffer.
    void ExpectNothingLeft() {
        EXPECT_EQ(SettledThreadCount(baseline_), baseline_);
        EXPECT_FALSE(fe().audioStream.worker.joinable());
        EXPECT_FALSE(fe().audioStream.running);
        EXPECT_EQ(fe().audioStream.device, nullptr);
        EXPECT_FALSE(headless::WaveDeviceOpen());
        EXPECT_EQ(headless::QueuedWaveBuffers(), 0u);
    }

    // What this test played; call from the consuming thread.
    std::vector<uint8_t> Played() const {
        const std::vector<uint8_t>& all = headless::PlayedWave();
        return {all.begin() + static_cast<std::ptrdiff_t>(playedBefore_), all.end()};
    }
    size_t Refused() const { return headless::RefusedWaveCalls() - refusedBefore_; }

    orbek_test::FreshConsole fresh_;
    Console& con = fresh_.con;
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_{dir_.path()};  // debug.txt lands here
    size_t baseline_ = 0;
    size_t playedBefore_ = 0;
    size_t refusedBefore_ = 0;
};

TEST_F(AudioStreamTest, RingOfSixKeepsCirculatingForManyBuffers) {
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    EXPECT_EQ(fe().audioStream.buffer_count, AudioBufferCount);
    EXPECT_EQ(headless::QueuedWaveBuffers(), AudioBufferCount);
    EXPECT_EQ(SettledThreadCount(baseline_ + 1), baseline_ + 1);

    constexpr int Rounds = 300;
    for (int i = 0; i < Rounds; ++i) {
        headless::ConsumeWaveSamples(Buffer);
        ASSERT_TRUE(RingRefilled()) << "after buffer " << i;
    }
    // A silent PSG plays silence from the first byte on.
    EXPECT_EQ(Played(), std::vector<uint8_t>(Rounds * Buffer, 128));
    EXPECT_TRUE(headless::MessageBoxes().empty());

    EXPECT_EQ(sound_switch(nullptr, false), platform::S_OK);
    ExpectNothingLeft();
    EXPECT_EQ(Refused(), 0u);
}

TEST_F(AudioStreamTest, BuffersReturnedTogetherAreAllRefilled) {
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    for (size_t together : {2, 6, 3, 2, 6}) {
        for (int round = 0; round < 20; ++round) {
            headless::ConsumeWaveSamples(together * Buffer);
            ASSERT_TRUE(RingRefilled()) << together << " buffers at once, round " << round;
        }
    }
}

TEST_F(AudioStreamTest, ToneIsMixedInOrderAcrossBuffers) {
    ProgramTone(con);
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    for (int i = 0; i < 10; ++i) {
        headless::ConsumeWaveSamples(Buffer);
        ASSERT_TRUE(RingRefilled());
    }
    headless::ConsumeWaveSamples(500);  // part of a buffer
    EXPECT_EQ(Played(), ExpectedTone(10 * Buffer + 500));
}

// Under the chip's rules: the frames handed over, in order, once the queue
// has filled to its target; the rate asked for pulls the queue back to it.
TEST_F(AudioStreamTest, ChipFramesPlayInOrderAndTheRateHoldsTheQueueAtItsTarget) {
    SetChipSound(nullptr, true);
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    EXPECT_EQ(fe().audioStream.buffer_count, ChipBufferCount);
    EXPECT_EQ(headless::WaveDeviceRate(), ChipSampleRate);
    std::vector<int16_t> frame(2 * 800), sent;
    int16_t next = 1;
    for (int f = 0; f < 6; ++f) {
        for (size_t i = 0; i < 800; ++i) {
            frame[2 * i] = next;
            frame[2 * i + 1] = static_cast<int16_t>(-next);
            ++next;
        }
        PushFrameSound(frame);
        sent.insert(sent.end(), frame.begin(), frame.end());
        if (f == 0) {
            EXPECT_GT(SoundRateAdjust(), 0) << "below the target: more samples";
        }
        headless::ConsumeWaveSamples(800);
    }
    // Two frames more than were played.
    PushFrameSound(frame);
    PushFrameSound(frame);
    EXPECT_LT(SoundRateAdjust(), 0) << "above the target: fewer samples";
    // Silence while the queue fills, then every frame as it was sent.
    const std::vector<uint8_t> bytes = Played();
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), 2 * played.size());
    const auto start = std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(start, played.end()) << "nothing of the frames was played";
    const std::vector<int16_t> heard(start, played.end());
    ASSERT_GE(heard.size(), 2u * 1600);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), sent.begin()));
    EXPECT_EQ(sound_switch(nullptr, false), platform::S_OK);
    SetChipSound(nullptr, false);
    ExpectNothingLeft();
}

// Under the chip's rules at the desktop's pace, on a virtual clock: a frame
// handed over every 262 x 455 console clocks (up to 4 ms late), with the
// samples the rate asked for gives, and the device taking 240 sample frames
// every 5 ms (as the SDL device asks for them). Every sample frame plays once
// and in order (none held over for want of the next), and each frame's last
// reaches the device at most 44 ms after the frame was handed over: with the
// device's own 5 ms, a register write is heard within 50 ms. (Windows's
// larger buffers for waveOut: 54 ms.)
TEST_F(AudioStreamTest, ChipFramesReachTheDeviceInTimeAndNeverRunDry) {
#ifdef _WIN32
    constexpr double Longest = 0.054;
#else
    constexpr double Longest = 0.044;
#endif
    SetChipSound(nullptr, true);
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    constexpr double FrameSeconds = 262.0 * 455 * 11 / (39375000.0 * 2);
    constexpr double ChunkSeconds = 240.0 / ChipSampleRate;
    constexpr int Frames = 900;
    std::minstd_rand late(7);
    std::vector<double> handedOver;  // when each frame was
    std::vector<uint32_t> lastOf;    // the number of each frame's last sample frame
    std::vector<int16_t> frame;
    uint32_t number = 0;  // sample frames are numbered from 1, left the low 15 bits, right the rest
    double owed = 0;
    int32_t rate = 0;  // asked for after each frame, for the next
    int chunks = 0;
    for (int f = 0; f < Frames; ++f) {
        const double at = f * FrameSeconds + std::uniform_real_distribution<double>(0, 0.004)(late);
        for (; chunks * ChunkSeconds < at; ++chunks)
            headless::ConsumeWaveSamples(240);
        owed += ChipSampleRate * FrameSeconds * (1 + rate / 1e6);
        frame.clear();
        for (; owed >= 1; owed -= 1) {
            ++number;
            frame.push_back(static_cast<int16_t>(number & 0x7FFF));
            frame.push_back(static_cast<int16_t>(number >> 15));
        }
        PushFrameSound(frame);
        rate = SoundRateAdjust();
        handedOver.push_back(at);
        lastOf.push_back(number);
    }
    const std::vector<uint8_t> bytes = Played();
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), 2 * played.size());
    // Where each numbered sample frame played, from the first on.
    std::vector<size_t> position(number + 1, 0);
    uint32_t expected = 1;
    for (size_t p = 0; p < played.size() / 2; ++p) {
        const uint32_t n = static_cast<uint16_t>(played[2 * p]) | static_cast<uint32_t>(played[2 * p + 1]) << 15;
        if (n == 0 && expected == 1)
            continue;  // silence while the queue fills
        ASSERT_EQ(n, expected) << "at sample frame " << p;
        position[n] = p;
        ++expected;
    }
    ASSERT_GT(expected, lastOf[Frames - 60]) << "too little was played";
    double longest = 0;
    for (int f = 0; lastOf[f] < expected; ++f)
        longest = std::max(longest, position[lastOf[f]] / double{ChipSampleRate} - handedOver[f]);
    EXPECT_LE(longest, Longest);
    EXPECT_GT(longest, 0.020) << "the device cannot be ahead of the frames";
}

TEST_F(AudioStreamTest, CloseWhileTheWorkerWaitsEndsItPromptlyAndReopenWorks) {
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    std::this_thread::sleep_for(20ms);  // the worker is blocked waiting for a buffer
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sound_switch(nullptr, false), platform::S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ExpectNothingLeft();

    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    EXPECT_EQ(SettledThreadCount(baseline_ + 1), baseline_ + 1);
    headless::ConsumeWaveSamples(3 * Buffer);
    EXPECT_TRUE(RingRefilled());
    EXPECT_EQ(Played().size(), 3 * Buffer);
}

TEST_F(AudioStreamTest, CloseWhileTheWorkerRefillsNeverWritesToAClosedDevice) {
    ProgramTone(con);
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
        headless::ConsumeWaveSamples(3 * Buffer + 17);  // wakes the worker to refill three
        // Close at different moments of the worker's refill.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(cycle % 25 * 4)) {
        }
        ASSERT_EQ(sound_switch(nullptr, false), platform::S_OK);
        ASSERT_EQ(SettledThreadCount(baseline_), baseline_) << "cycle " << cycle;
    }
    ExpectNothingLeft();
    EXPECT_EQ(Refused(), 0u);
}

TEST_F(AudioStreamTest, ProgramExitWithTheStreamOpenEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sound_switch(nullptr, true);
            headless::ConsumeWaveSamples(2 * Buffer);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(AudioStreamTest, NoDeviceFailsWithALogLineAndLeavesNothing) {
    headless::SetWaveDeviceCount(0);
    EXPECT_EQ(sound_switch(nullptr, true), platform::E_FAIL);
    ExpectNothingLeft();
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(orbek_test::ReadTextFile(dir_ / "debug.txt"), "no wave output devices are available\n");

    headless::SetWaveDeviceCount(1);
    EXPECT_EQ(sound_switch(nullptr, true), platform::S_OK);
}

struct FailureCase {
    const char* name;
    int openError;
    int writeError;
    uint32_t writesBefore;
};

class AudioStreamFailure : public AudioStreamTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AudioStreamFailure, ShowsTheErrorBoxAndFailsWithNothingLeft) {
    const FailureCase& c = GetParam();
    headless::FailWaveOpen(c.openError);
    headless::FailWaveWrite(c.writeError, c.writesBefore);
    EXPECT_EQ(sound_switch(nullptr, true), platform::E_FAIL);
    ExpectNothingLeft();
    EXPECT_EQ(Refused(), 0u);

    char text[256];
    platform::WaveErrorText(c.openError ? c.openError : c.writeError, text, sizeof text);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, text);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "Kestwyn - waveOutErrorText");
    EXPECT_EQ(headless::MessageBoxes()[0].flags, platform::MB_ICONINFORMATION);

    // The failed attempt leaves nothing in the way of the next one.
    headless::FailWaveWrite(0);
    EXPECT_EQ(sound_switch(nullptr, true), platform::S_OK);
    headless::ConsumeWaveSamples(Buffer);
    EXPECT_TRUE(RingRefilled());
}

INSTANTIATE_TEST_SUITE_P(Table, AudioStreamFailure,
                         ::testing::Values(FailureCase{"Open", platform::WaveErrorAllocated, 0, 0},
                                           FailureCase{"FirstWrite", 0, platform::WaveErrorNoMemory, 0},
                                           FailureCase{"FourthWrite", 0, platform::WaveErrorGeneric, 3},
                                           FailureCase{"SixthWrite", 0, platform::WaveErrorGeneric, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The emulation thread writes the channel records while the worker mixes
// them, without a lock: every byte stays a valid mix and nothing races.
TEST_F(AudioStreamTest, RegisterWritesWhilePlayingKeepTheOutputInRange) {
    ASSERT_EQ(sound_switch(nullptr, true), platform::S_OK);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread device([&stop, &rounds] {
        while (!stop) {
            headless::ConsumeWaveSamples(AudioSampleRate / 60);
            ++rounds;
        }
    });
    std::mt19937 random(5);
    // On a busy machine the device thread may not have run yet after the
    // first writes: go on writing until it has played a few frames' worth.
    for (int i = 0; i < 200000 || rounds < 4; ++i) {
        const uint8_t reg = static_cast<uint8_t>(random() % 10);
        WritePsg(con, reg, static_cast<uint8_t>(reg == 0 ? random() % 8 : random()));
    }
    stop = true;
    device.join();
    EXPECT_EQ(sound_switch(nullptr, false), platform::S_OK);
    const std::vector<uint8_t> played = Played();
    ASSERT_GT(played.size(), 0u);
    for (size_t i = 0; i < played.size(); ++i) {
        ASSERT_GE(played[i], 128) << i;
        ASSERT_LE(played[i], 188) << i;
    }
}

}  // namespace

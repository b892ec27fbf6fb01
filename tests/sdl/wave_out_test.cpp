// Wave output on SDL's audio: the "disk" driver writes what the device plays
// into a file, so the bytes and their order can be checked; "dummy" stands for
// a machine without sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "support/allocation_count.h"
#include "platform/wave_out.h"
#include "support/test_support.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

// Rate, channels and bits: a sample is one byte, so a second of sound takes 11025 bytes.
constexpr WaveFormat Format{11025, 1, 8};
constexpr auto Patience = 20s;  // a wait that only a broken device exhausts

// What came back through the done-callback, in order. With `replays` set, the
// callback writes each buffer again until it has been handed back that often,
// as the sound stream's worker does.
struct Returns {
    // Guards order and writeResults, which Done fills while the test waits or reads.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<WaveBuffer*> order;
    // At 1 each buffer comes back once and is not written again.
    int replays = 1;
    // Results of the writes made inside Done, kept for the test to check afterwards.
    std::vector<int> writeResults;
} returns;

// The count includes the return just recorded. With replays at 3, a buffer that the test writes
// once is written twice more here, giving three returns and two results.
void Done(WaveDevice* device, WaveBuffer* buffer) {
    std::unique_lock<std::mutex> hold(returns.lock);
    returns.order.push_back(buffer);
    const auto times = std::count(returns.order.begin(), returns.order.end(), buffer);
    if (times < returns.replays) {
        // The lock is let go around the write, so a return that arrives meanwhile can be recorded
        // and no call into the device is made while holding it.
        hold.unlock();
        const int result = WaveWrite(device, buffer);
        hold.lock();
        returns.writeResults.push_back(result);
    }
    returns.changed.notify_all();
}

// The predicate is tested before waiting, so returns that came earlier count too. False means that
// Patience ran out.
bool WaitForReturns(size_t count) {
    std::unique_lock<std::mutex> hold(returns.lock);
    return returns.changed.wait_for(hold, Patience, [count] { return returns.order.size() >= count; });
}

bool WaitForFileSize(const std::filesystem::path& file, uintmax_t size) {
    const auto end = std::chrono::steady_clock::now() + Patience;
    std::error_code error;
    // On an error, such as a file not yet made, file_size returns the largest value, which is not
    // below size; testing error as well keeps the loop waiting.
    while (std::filesystem::file_size(file, error) < size || error) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The header points at the block's own bytes and at the block itself, so a block must stay where
// it was built. The arrays below construct their elements in place, without a copy or move.
struct Block {
    std::vector<uint8_t> data;
    WaveBuffer header;
    // With seed 77 the bytes run 77, 84 and so on to 126, then 133 % 127 = 6. Different seeds make
    // blocks out of order or repeated show up in the file.
    explicit Block(size_t length, uint8_t seed) : data(length), header{} {
        // Never 0x80, so silence and data can be told apart.
        for (size_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>((seed + i * 7) % 0x7F);
        header = {data.data(), static_cast<uint32_t>(length), this, 0};
    }
};

// Each case starts with nothing handed back and puts the driver's variables back.
class SdlWaveOut : public testing::Test {
protected:
    // returns is a global that outlives each test, so what the last one left must go before a
    // device can call Done.
    void SetUp() override {
        returns.order.clear();
        returns.writeResults.clear();
        returns.replays = 1;
    }
    const orbek_test::KeptEnvironment kept{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"};
};

// The delay is how long the disk driver pauses for each chunk: "1" plays quickly, "200" keeps
// buffers queued long enough to test them there. It must be set before the device is opened.
void UseDiskDriver(const orbek_test::TempDir& dir, const char* delayMilliseconds) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "played.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delayMilliseconds, 1);
}

TEST_F(SdlWaveOut, NoDeviceUnderTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(WaveDeviceCount(), 0u);
    // Starts as a non-null value, so the null found afterwards shows that a failed open clears it.
    WaveDevice* device = reinterpret_cast<WaveDevice*>(1);
    EXPECT_EQ(WaveOpen(&device, Format, Done), WaveErrorBadDevice);
    EXPECT_EQ(device, nullptr);
}

// SDL's audio is started for each use, with the driver the environment names
// then, and ended after it.
TEST_F(SdlWaveOut, EachUseTakesTheDriverNamedThenAndLeavesAudioStopped) {
    orbek_test::TempDir dir;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(WaveDeviceCount(), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    UseDiskDriver(dir, "1");
    EXPECT_EQ(WaveDeviceCount(), 1u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    WaveDevice* device = nullptr;
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // the open device holds it
    WaveDevice* refused = nullptr;
    EXPECT_EQ(WaveOpen(&refused, Format, Done), WaveErrorAllocated);
    // The device is already open here, yet the answer is the bad format: the format is judged
    // before whether the device is taken.
    EXPECT_EQ(WaveOpen(&refused, WaveFormat{0, 1, 8}, Done), WaveErrorBadFormat);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // refusals give back only what they took
    ASSERT_EQ(WaveClose(device), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlWaveOut, PlaysBuffersInOrderThenSilence) {
    orbek_test::TempDir dir;
    UseDiskDriver(dir, "1");
    ASSERT_EQ(WaveDeviceCount(), 1u);
    WaveDevice* device = nullptr;
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);

    // Lengths that end inside, at and across the device's own chunks.
    Block blocks[] = {Block(300, 1), Block(1, 40), Block(1500, 9), Block(512, 77)};
    // Set before the first write, since Done may run as soon as a buffer is queued.
    returns.replays = 3;
    for (Block& b : blocks)
        ASSERT_EQ(WavePrepare(device, &b.header), 0);
    for (Block& b : blocks)
        ASSERT_EQ(WaveWrite(device, &b.header), 0);
    // Four blocks, each handed back three times.
    ASSERT_TRUE(WaitForReturns(12));

    std::vector<uint8_t> expected;
    {
        std::lock_guard<std::mutex> hold(returns.lock);
        ASSERT_EQ(returns.order.size(), 12u);
        // Done writes a returned buffer to the end of the queue, so the same four come round in
        // the same order.
        for (size_t i = 0; i < returns.order.size(); ++i)
            EXPECT_EQ(returns.order[i], &blocks[i % 4].header) << "return " << i;
        // Two more writes for each of the four blocks, all accepted.
        EXPECT_EQ(returns.writeResults, std::vector<int>(8, 0));
    }
    for (int round = 0; round < 3; ++round)
        for (const Block& b : blocks)
            expected.insert(expected.end(), b.data.begin(), b.data.end());
    for (const Block& b : blocks)
        EXPECT_EQ(b.header.flags, WaveBufferPrepared | WaveBufferDone);

    // Underrun: the device goes on playing silence.
    const auto file = dir / "played.raw";
    // The sound is 3 * 2313 = 6939 bytes, so the file must reach 15131 before the device is
    // closed.
    ASSERT_TRUE(WaitForFileSize(file, expected.size() + 8192));
    for (Block& b : blocks)
        ASSERT_EQ(WaveUnprepare(device, &b.header), 0);
    ASSERT_EQ(WaveClose(device), 0);

    const std::vector<uint8_t> played = orbek_test::ReadFile(file);
    std::vector<uint8_t> sound;
    // No block contains 0x80, so dropping it removes the silence wherever it falls and leaves just
    // the written bytes.
    std::copy_if(played.begin(), played.end(), std::back_inserter(sound), [](uint8_t v) { return v != 0x80; });
    EXPECT_EQ(sound, expected);  // every byte once, in order, nothing stale
    const auto last = std::find_if(played.rbegin(), played.rend(), [](uint8_t v) { return v != 0x80; });
    // The distance is the run of silence at the file's end. It is asked to be only 2048, not 8192,
    // because silence played before the first block also counts towards the file's size.
    EXPECT_GE(last - played.rbegin(), 2048);
    std::lock_guard<std::mutex> hold(returns.lock);
    EXPECT_EQ(returns.order.size(), 12u);  // nothing handed back twice
}

TEST_F(SdlWaveOut, PlayingAllocatesNothing) {
    orbek_test::TempDir dir;
    UseDiskDriver(dir, "1");
    WaveDevice* device = nullptr;
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);
    Block blocks[] = {Block(256, 1), Block(700, 2), Block(100, 3)};
    returns.replays = 100;
    // Done appends to both vectors, and their growth would be counted as well. Three blocks
    // returned 100 times make at most 300 entries, which fit in 400.
    returns.order.reserve(400);
    returns.writeResults.reserve(400);
    for (Block& b : blocks) {
        ASSERT_EQ(WavePrepare(device, &b.header), 0);
        ASSERT_EQ(WaveWrite(device, &b.header), 0);
    }
    // The first six returns let start-up allocations pass before counting begins. Waiting for 250
    // of the 300 then measures steady playing.
    ASSERT_TRUE(WaitForReturns(6));
    const long before = Allocations();
    ASSERT_TRUE(WaitForReturns(250));
    EXPECT_EQ(Allocations(), before);
    // Buffers may still be queued here, and a close is refused while they are.
    ASSERT_EQ(WaveReset(device), 0);
    EXPECT_EQ(WaveClose(device), 0);
}

TEST_F(SdlWaveOut, ResetHandsBackEveryQueuedBuffer) {
    orbek_test::TempDir dir;
    UseDiskDriver(dir, "200");  // slow, so the buffers are still queued
    WaveDevice* device = nullptr;
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);
    // Each block is about 1.8 seconds of sound, far longer than the test takes to reach the reset.
    Block blocks[] = {Block(20000, 1), Block(20000, 2), Block(20000, 3)};
    for (Block& b : blocks) {
        ASSERT_EQ(WavePrepare(device, &b.header), 0);
        ASSERT_EQ(WaveWrite(device, &b.header), 0);
    }
    // There is no wait after this: by the time the reset returns, Done must have been called for
    // all three, in the order they were written.
    ASSERT_EQ(WaveReset(device), 0);
    {
        std::lock_guard<std::mutex> hold(returns.lock);
        ASSERT_EQ(returns.order.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(returns.order[i], &blocks[i].header);
    }
    for (Block& b : blocks) {
        EXPECT_EQ(b.header.flags, WaveBufferPrepared | WaveBufferDone);
        EXPECT_EQ(WaveUnprepare(device, &b.header), 0);
    }
    EXPECT_EQ(WaveClose(device), 0);
    std::lock_guard<std::mutex> hold(returns.lock);
    // The close hands nothing back a second time.
    EXPECT_EQ(returns.order.size(), 3u);
}

TEST_F(SdlWaveOut, RefusesWhatTheDeviceRulesForbid) {
    orbek_test::TempDir dir;
    UseDiskDriver(dir, "200");
    WaveDevice* device = nullptr;
    // Two channels, 16 bits and a rate of zero are refused, each with the other values valid.
    for (const WaveFormat bad : {WaveFormat{11025, 2, 8}, WaveFormat{11025, 1, 16}, WaveFormat{0, 1, 8}})
        EXPECT_EQ(WaveOpen(&device, bad, Done), WaveErrorBadFormat);
    EXPECT_EQ(WaveOpen(&device, Format, nullptr), WaveErrorInvalidParameter);
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);
    WaveDevice* second = nullptr;
    EXPECT_EQ(WaveOpen(&second, Format, Done), WaveErrorAllocated);

    Block block(20000, 5);
    EXPECT_EQ(WaveWrite(device, &block.header), WaveErrorUnprepared);
    ASSERT_EQ(WavePrepare(device, &block.header), 0);
    ASSERT_EQ(WaveWrite(device, &block.header), 0);
    // Writing sets the queued flag, and the three refusals below depend on it.
    EXPECT_EQ(block.header.flags, WaveBufferPrepared | WaveBufferQueued);
    EXPECT_EQ(WaveWrite(device, &block.header), WaveErrorStillPlaying);
    EXPECT_EQ(WaveUnprepare(device, &block.header), WaveErrorStillPlaying);
    // A refused close leaves the device open, so the reset below still works on it.
    EXPECT_EQ(WaveClose(device), WaveErrorStillPlaying);

    ASSERT_EQ(WaveReset(device), 0);
    ASSERT_EQ(WaveUnprepare(device, &block.header), 0);
    // Unpreparing takes the prepared flag away, so the buffer is refused just as it was before its
    // first prepare.
    EXPECT_EQ(WaveWrite(device, &block.header), WaveErrorUnprepared);
    ASSERT_EQ(WaveClose(device), 0);
    // device still holds the closed device's pointer, and the calls must recognise it as no longer
    // open.
    EXPECT_EQ(WavePrepare(device, &block.header), WaveErrorInvalidHandle);
    EXPECT_EQ(WaveReset(device), WaveErrorInvalidHandle);
    EXPECT_EQ(WaveClose(device), WaveErrorInvalidHandle);

    // Closed, it opens again.
    ASSERT_EQ(WaveOpen(&device, Format, Done), 0);
    EXPECT_EQ(WaveClose(device), 0);
}

}  // namespace

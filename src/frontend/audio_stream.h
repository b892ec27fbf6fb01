// The sound stream: the wave device plays a ring of six 1024-byte buffers of
// 11025 Hz, 8-bit unsigned mono samples; each buffer it hands back is refilled
// by a worker thread from the PSG (psg_mix) and queued again, so the sound is
// pulled by the device and never waits for, or paces, the emulation.
//
// Under the chip's rules (SetChipSound) the stream plays the console's own
// sound instead: 48 kHz 16-bit stereo in three buffers of 128 sample frames
// (8 ms; on Windows four of 256, 21 ms, for waveOut's mixer), which the
// worker refills from the frames the emulation thread hands over
// (PushFrameSound) through a queue held at ChipQueueTarget frames just after
// a frame is handed over by the rate the console's resampler is asked for
// (SoundRateAdjust), so it neither runs dry nor grows over a long run. The
// target is a frame's 800, a buffer's worth that each refill must find, and
// room for a frame handed over late (ChipQueueLateFrames). From a register
// write to the device: until the frame ends, then the queue and the
// buffers, at most 44 ms at the desktop's pace (the SDL device asking for
// 240 every 5 ms; 54 with Windows's buffers), to which the device adds its
// own 5.
//
//   AudioBuffer, ReturnedBuffers, AudioStream   the stream's state (the front end's audioStream)
//   SetSoundSource       the PSG records the stream plays: the running console's
//   SetChipSound         the stream's format by the running console's rules
//   PushFrameSound       a frame's sound, under the chip's rules (emulation thread)
//   SoundRateAdjust      the resampler's rate adjustment that keeps the queue at its target
//   FrameSoundHook       sees every frame's sound as it is pushed (a recording;
//                        the front end's frameSoundHook)
//   sound_switch         opens (on) or closes (off) the stream; the Sound command
//   wave_done_callback   the device's callback: a played buffer goes to the worker
//   sound_worker         the worker: mix each returned buffer and queue it again
//
// Threads: sound_switch runs on the emulation thread, the callback on whatever
// thread the device calls it from, the worker on its own. The callback hands
// buffers to the worker through `finished` without a lock; the worker sleeps
// on `event` under audioStream.lock, and the callback wakes it (under the
// lock) only when it sleeps; closing wakes it too. `running` changes only
// while the lock is held. A worker whose last sleep was short (buffers coming back faster
// than a quarter of a millisecond, as when the headless program runs flat
// out) first watches for the next buffer a moment before it sleeps: waking a
// sleeping thread costs the caller more than a frame's mixing. At the
// desktop's pace it sleeps at once. The chip's queue has one writer (the
// emulation thread) and one reader (the worker) and needs no lock.
//
// Closing clears `running`, wakes the worker and joins it, and only then resets
// and closes the device, so no write reaches a closed device. Nothing is
// allocated while the stream runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "platform/platform.h"
#include "platform/wave_out.h"

struct PsgState;

inline constexpr uint32_t AudioBufferCount = 6;
inline constexpr uint32_t AudioBufferBytes = 1024;  // about 93 ms each
inline constexpr uint32_t AudioSampleRate = 11025;
inline constexpr uint32_t ChipSampleRate = 48000;
#ifdef _WIN32
// waveOut plays through the system's mixer, which takes about 10 ms at a time.
inline constexpr uint32_t ChipBufferCount = 4;
inline constexpr uint32_t ChipBufferFrames = 256;
#else
inline constexpr uint32_t ChipBufferCount = 3;
inline constexpr uint32_t ChipBufferFrames = 128;  // 16-bit stereo: 4 bytes each
#endif
inline constexpr uint32_t ChipBufferBytes = 4 * ChipBufferFrames;
inline constexpr uint32_t ChipQueueFrames = 8192;  // room in the queue of handed-over frames
// Sample frames of room for a frame handed over late: 5.7 ms at 48 kHz.
inline constexpr uint32_t ChipQueueLateFrames = 272;
// A frame's 800, a buffer's worth for the refill before the next frame, and
// room for a late frame.
inline constexpr uint32_t ChipQueueTarget = 800 + ChipBufferFrames + ChipQueueLateFrames;

struct AudioBuffer {
    platform::WaveBuffer header;  // user points at this block
    alignas(4) uint8_t data[AudioBufferBytes > ChipBufferBytes ? AudioBufferBytes : ChipBufferBytes];
};

// Buffers handed back and not yet taken by the worker, oldest first: a ring
// written by the device's callback and read by the worker. Room for the
// whole ring, so buffers returned faster than the worker wakes all wait here
// and none drops out. The counts run modulo twice the room, so that a full
// ring and an empty one differ.
struct ReturnedBuffers {
    static constexpr uint32_t Wrap = 2 * AudioBufferCount;
    platform::WaveBuffer* entries[AudioBufferCount];
    std::atomic<uint32_t> in;   // buffers put in, modulo Wrap
    std::atomic<uint32_t> out;  // buffers taken out, modulo Wrap
    uint32_t Count() const {
        return (in.load(std::memory_order_seq_cst) + Wrap - out.load(std::memory_order_acquire)) % Wrap;
    }
};

struct AudioStream {
    platform::WaveDevice* device;  // null when closed
    uint32_t buffer_count;
    AudioBuffer buffers[AudioBufferCount];
    std::mutex lock;
    std::condition_variable event;
    ReturnedBuffers finished;
    std::thread worker;
    // Set before the first buffer is queued, cleared by closing; the callback
    // and the worker act only while it is set.
    std::atomic<bool> running;
    // The PSG the worker mixes under the described rules, held while it
    // mixes so that a console is never dropped under it; null between runs:
    // silence.
    std::mutex sourceLock;
    PsgState* source;
    std::atomic<bool> workerAsleep;
    // Under the chip's rules: the format chosen (changed only while the
    // stream is closed), and the handed-over sample frames not yet played: a
    // ring written by PushFrameSound and read by the worker, counted in
    // sample frames since the stream opened (the counts wrap).
    bool chip;
    int16_t queue[2 * ChipQueueFrames];
    std::atomic<uint32_t> queueIn;
    std::atomic<uint32_t> queueOut;
    bool queueFilling;  // at the start: silent until the queue reaches its target
    int16_t lastFrame[2];  // repeated when the queue runs dry, so an underrun does not click

    ~AudioStream();  // a stream still open at exit is closed
};

// audio_stream.cpp
void SetSoundSource(PsgState* psg);
// An open stream of the other format is opened again in this one.
void SetChipSound(platform::Window* window, bool chip);
// Interleaved left, right; what does not fit the queue is dropped.
void PushFrameSound(std::span<const int16_t> samples);
// Parts per million for chip_psg_set_rate_adjust: 0 while the stream is
// closed or a recording is made (the front end's frameSoundHook set).
int32_t SoundRateAdjust();
using FrameSoundHook = void (*)(std::span<const int16_t> samples);
// S_OK, or E_FAIL when there is no device, or when opening it or queueing the
// first buffers failed (after an error box owned by window). Nothing is left
// running after a failure. On while open, or off while closed, changes nothing.
platform::HResult sound_switch(platform::Window* window, bool on);
void wave_done_callback(platform::WaveDevice* device, platform::WaveBuffer* buffer);
void sound_worker();

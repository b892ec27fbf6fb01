#include "frontend/audio_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "frontend/debug_log.h"
#include "frontend/front_end.h"
#include "sound/mixer.h"
#include "sound/psg.h"

namespace {

constexpr platform::WaveFormat StreamFormat{AudioSampleRate, 1, 8};
constexpr platform::WaveFormat ChipStreamFormat{ChipSampleRate, 2, 16};

static_assert((ChipQueueFrames & (ChipQueueFrames - 1)) == 0, "the ring's counts wrap with it");

// `frames` sample frames into the ring from sample frame `at` on, and out of
// it, each in at most two pieces.
void ToRing(int16_t* ring, uint32_t at, const int16_t* from, uint32_t frames) {
    const uint32_t first = at & (ChipQueueFrames - 1);
    const uint32_t before = std::min(frames, ChipQueueFrames - first);
    std::memcpy(ring + 2 * first, from, 4 * size_t{before});
    std::memcpy(ring, from + 2 * before, 4 * size_t{frames - before});
}

void FromRing(const int16_t* ring, uint32_t at, int16_t* to, uint32_t frames) {
    const uint32_t first = at & (ChipQueueFrames - 1);
    const uint32_t before = std::min(frames, ChipQueueFrames - first);
    std::memcpy(to, ring + 2 * first, 4 * size_t{before});
    std::memcpy(to + 2 * before, ring, 4 * size_t{frames - before});
}

// The handed-over frames, oldest first; the last one again where they run
// out (a late frame holds the sound for a moment rather than click). At
// the start the queue first fills up to its target, so that the frames do
// not each come out with a gap.
void PlayQueue(int16_t* out) {
    AudioStream& a = fe().audioStream;
    const uint32_t first = a.queueOut.load(std::memory_order_relaxed);
    const uint32_t count = a.queueIn.load(std::memory_order_acquire) - first;
    if (a.queueFilling && count >= ChipQueueTarget)
        a.queueFilling = false;
    const uint32_t take = a.queueFilling ? 0 : std::min(count, ChipBufferFrames);
    FromRing(a.queue, first, out, take);
    a.queueOut.store(first + take, std::memory_order_release);
    if (take > 0) {
        a.lastFrame[0] = out[2 * take - 2];
        a.lastFrame[1] = out[2 * take - 1];
    }
    for (uint32_t i = take; i < ChipBufferFrames; ++i) {
        out[2 * i] = a.lastFrame[0];
        out[2 * i + 1] = a.lastFrame[1];
    }
}

void Mix(uint8_t* data) {
    if (fe().audioStream.chip) {
        PlayQueue(reinterpret_cast<int16_t*>(data));
        return;
    }
    std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
    if (fe().audioStream.source)
        psg_mix(*fe().audioStream.source, data, AudioBufferBytes);
    else
        std::memset(data, 128, AudioBufferBytes);
}

uint32_t BufferCount() { return fe().audioStream.chip ? ChipBufferCount : AudioBufferCount; }

void ShowWaveError(platform::Window* window, int error) {
    char text[256];
    platform::WaveErrorText(error, text, sizeof text);
    platform::MessageBox(window, text, "Kestwyn - waveOutErrorText", platform::MB_ICONINFORMATION);
}

// Starting (before the first buffer is written and the worker starts), no
// buffer returned before is left waiting; stopping, the worker leaves the
// ones that wait.
void SetRunning(bool running) {
    {
        std::lock_guard<std::mutex> hold(fe().audioStream.lock);
        fe().audioStream.running = running;
        if (running) {
            fe().audioStream.finished.in = 0;
            fe().audioStream.finished.out = 0;
        }
    }
    fe().audioStream.event.notify_all();
}

// The worker first, then the device: the worker may be writing to it.
void CloseStream() {
    SetRunning(false);
    if (fe().audioStream.worker.joinable())
        fe().audioStream.worker.join();
    if (!fe().audioStream.device)
        return;
    platform::WaveReset(fe().audioStream.device);  // hands every buffer back; the callback ignores them
    for (uint32_t i = 0; i < BufferCount(); ++i)
        platform::WaveUnprepare(fe().audioStream.device, &fe().audioStream.buffers[i].header);
    platform::WaveClose(fe().audioStream.device);
    fe().audioStream.device = nullptr;
}

platform::HResult OpenStream(platform::Window* window) {
    if (fe().audioStream.device)
        return platform::S_OK;
    if (platform::WaveDeviceCount() == 0) {
        DebugLog("no wave output devices are available\n");
        return platform::E_FAIL;
    }
    int result =
        platform::WaveOpen(&fe().audioStream.device, fe().audioStream.chip ? ChipStreamFormat : StreamFormat, wave_done_callback);
    if (result < 0) {
        fe().audioStream.device = nullptr;
        ShowWaveError(window, result);
        return platform::E_FAIL;
    }

    // Each opening plays the frames handed over from then on (nothing else
    // touches the queue until `running` is set).
    fe().audioStream.queueIn = fe().audioStream.queueOut = 0;
    fe().audioStream.queueFilling = true;
    fe().audioStream.lastFrame[0] = fe().audioStream.lastFrame[1] = 0;
    SetRunning(true);
    const uint32_t bytes = fe().audioStream.chip ? ChipBufferBytes : AudioBufferBytes;
    for (uint32_t i = 0; i < BufferCount(); ++i) {
        AudioBuffer& b = fe().audioStream.buffers[i];
        b.header = {b.data, bytes, &b, 0};
        // Start from the PSG's present sound: a buffer of zero bytes would
        // play as a full-scale click, not silence.
        Mix(b.data);
        result = platform::WavePrepare(fe().audioStream.device, &b.header);
        if (result >= 0)
            result = platform::WaveWrite(fe().audioStream.device, &b.header);
        if (result < 0)
            break;
    }
    if (result < 0) {
        ShowWaveError(window, result);
        CloseStream();
        return platform::E_FAIL;
    }

    try {
        fe().audioStream.worker = std::thread(sound_worker);
    } catch (const std::system_error& e) {
        DebugLog("unable to start the sound worker: %s\n", e.what());
        CloseStream();
        return platform::E_FAIL;
    }
    return platform::S_OK;
}

}  // namespace

// Destroying a std::thread that is still joinable ends the program, so the worker has to be joined
// before the members go.
AudioStream::~AudioStream() {
    if (worker.joinable() || device)
        CloseStream();
}

platform::HResult sound_switch(platform::Window* window, bool on) {
    fe().audioStream.buffer_count = BufferCount();
    if (on)
        return OpenStream(window);
    CloseStream();
    return platform::S_OK;
}

void SetSoundSource(PsgState* psg) {
    std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
    fe().audioStream.source = psg;
}

void SetChipSound(platform::Window* window, bool chip) {
    if (fe().audioStream.chip == chip)
        return;
    const bool open = fe().audioStream.device != nullptr;
    if (open)
        CloseStream();
    {
        std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
        fe().audioStream.chip = chip;
    }
    fe().audioStream.buffer_count = BufferCount();
    if (open)
        OpenStream(window);
}

void PushFrameSound(std::span<const int16_t> samples) {
    if (fe().frameSoundHook)
        fe().frameSoundHook(samples);
    AudioStream& a = fe().audioStream;
    if (!a.running)
        return;
    const uint32_t in = a.queueIn.load(std::memory_order_relaxed);
    const uint32_t room = ChipQueueFrames - (in - a.queueOut.load(std::memory_order_acquire));
    const uint32_t frames = std::min<uint32_t>(static_cast<uint32_t>(samples.size() / 2), room);
    ToRing(a.queue, in, samples.data(), frames);
    a.queueIn.store(in + frames, std::memory_order_release);
}

int32_t SoundRateAdjust() {
    AudioStream& a = fe().audioStream;
    if (!a.running || fe().frameSoundHook)
        return 0;
    const uint32_t queued = a.queueIn.load(std::memory_order_relaxed) - a.queueOut.load(std::memory_order_acquire);
    // Proportional: a frame's worth (800) off the target asks for the most.
    const int32_t off = static_cast<int32_t>(queued) - static_cast<int32_t>(ChipQueueTarget);
    return std::clamp(-off * 5000 / 800, -5000, 5000);
}

void wave_done_callback(platform::WaveDevice*, platform::WaveBuffer* buffer) {
    AudioStream& a = fe().audioStream;
    ReturnedBuffers& f = a.finished;
    if (!a.running.load(std::memory_order_acquire) || f.Count() == AudioBufferCount)
        return;
    const uint32_t in = f.in.load(std::memory_order_relaxed);
    f.entries[in % AudioBufferCount] = buffer;
    // Sequentially consistent with the worker's falling asleep: either it
    // sees this buffer before it sleeps, or this sees it asleep.
    f.in.store((in + 1) % ReturnedBuffers::Wrap, std::memory_order_seq_cst);
    if (a.workerAsleep.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> hold(a.lock);
        a.event.notify_one();
    }
}

namespace {

constexpr auto ShortSleep = std::chrono::microseconds(250);

// A moment's look for a returned buffer (or the close) without sleeping.
bool BufferSoon(std::chrono::steady_clock::time_point until) {
    AudioStream& a = fe().audioStream;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 64; ++i) {
            if (a.finished.Count() > 0 || !a.running.load(std::memory_order_relaxed))
                return true;
#if defined(__i386__) || defined(__x86_64__)
            __builtin_ia32_pause();  // gentler on the core's other thread
#endif
        }
    }
    return false;
}

}  // namespace

void sound_worker() {
    AudioStream& a = fe().audioStream;
    ReturnedBuffers& f = a.finished;
    bool watch = false;  // the last sleep was short: look before sleeping
    for (;;) {
        if (watch && f.Count() == 0)
            watch = BufferSoon(std::chrono::steady_clock::now() + ShortSleep);
        if (f.Count() == 0) {
            std::unique_lock<std::mutex> hold(a.lock);
            const auto asleep = std::chrono::steady_clock::now();
            a.workerAsleep.store(true, std::memory_order_seq_cst);
            a.event.wait(hold, [&a, &f] { return !a.running || f.Count() > 0; });
            a.workerAsleep.store(false, std::memory_order_relaxed);
            watch = std::chrono::steady_clock::now() - asleep < ShortSleep;
        }
        if (!a.running.load(std::memory_order_acquire))
            return;
        const uint32_t out = f.out.load(std::memory_order_relaxed);
        platform::WaveBuffer* header = f.entries[out % AudioBufferCount];
        f.out.store((out + 1) % ReturnedBuffers::Wrap, std::memory_order_release);
        AudioBuffer* block = static_cast<AudioBuffer*>(header->user);
        Mix(block->data);
        // A failed write drops this buffer from the ring; the others play on.
        platform::WaveWrite(a.device, header);
    }
}

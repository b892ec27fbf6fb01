#include "frontend/audio_stream.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "frontend/debug_log.h"
#include "frontend/front_end.h"
#include "sound/mixer.h"
#include "sound/psg.h"

namespace {

constexpr platform::WaveFormat StreamFormat{AudioSampleRate, 1, 8};
constexpr platform::WaveFormat ChipStreamFormat{ChipSampleRate, 2, 16};

// The handed-over frames, oldest first; the last one again where they run
// out (a late frame holds the sound for a moment rather than click). At
// the start the queue first fills up to its target, so that the frames do
// not each come out with a gap.
void PlayQueue(int16_t* out) {
    AudioStream& a = fe().audioStream;
    if (a.queueFilling && a.queueCount >= ChipQueueTarget)
        a.queueFilling = false;
    const uint32_t take = a.queueFilling ? 0 : std::min(a.queueCount, ChipBufferFrames);
    for (uint32_t i = 0; i < take; ++i) {
        const uint32_t at = 2 * ((a.queueFirst + i) % ChipQueueFrames);
        out[2 * i] = a.queue[at];
        out[2 * i + 1] = a.queue[at + 1];
    }
    a.queueFirst = (a.queueFirst + take) % ChipQueueFrames;
    a.queueCount -= take;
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
    std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
    if (fe().audioStream.chip)
        PlayQueue(reinterpret_cast<int16_t*>(data));
    else if (fe().audioStream.source)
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

// Starting or stopping, no buffer returned before is left waiting.
void SetRunning(bool running) {
    {
        std::lock_guard<std::mutex> hold(fe().audioStream.lock);
        fe().audioStream.running = running;
        fe().audioStream.finished.first = 0;
        fe().audioStream.finished.count = 0;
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

    {
        // Each opening plays the frames handed over from then on.
        std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
        fe().audioStream.queueFirst = fe().audioStream.queueCount = 0;
        fe().audioStream.queueFilling = true;
        fe().audioStream.lastFrame[0] = fe().audioStream.lastFrame[1] = 0;
    }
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
    if (!fe().audioStream.running)
        return;
    std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
    AudioStream& a = fe().audioStream;
    const uint32_t frames = std::min<uint32_t>(static_cast<uint32_t>(samples.size() / 2), ChipQueueFrames - a.queueCount);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t at = 2 * ((a.queueFirst + a.queueCount + i) % ChipQueueFrames);
        a.queue[at] = samples[2 * i];
        a.queue[at + 1] = samples[2 * i + 1];
    }
    a.queueCount += frames;
}

int32_t SoundRateAdjust() {
    if (!fe().audioStream.running || fe().frameSoundHook)
        return 0;
    std::lock_guard<std::mutex> hold(fe().audioStream.sourceLock);
    // Proportional: a frame's worth (800) off the target asks for the most.
    const int32_t off = static_cast<int32_t>(fe().audioStream.queueCount) - static_cast<int32_t>(ChipQueueTarget);
    return std::clamp(-off * 5000 / 800, -5000, 5000);
}

void wave_done_callback(platform::WaveDevice*, platform::WaveBuffer* buffer) {
    {
        std::lock_guard<std::mutex> hold(fe().audioStream.lock);
        ReturnedBuffers& f = fe().audioStream.finished;
        if (!fe().audioStream.running || f.count == AudioBufferCount)
            return;
        f.entries[(f.first + f.count) % AudioBufferCount] = buffer;
        ++f.count;
    }
    fe().audioStream.event.notify_one();
}

void sound_worker() {
    for (;;) {
        platform::WaveBuffer* header;
        {
            std::unique_lock<std::mutex> hold(fe().audioStream.lock);
            ReturnedBuffers& f = fe().audioStream.finished;
            fe().audioStream.event.wait(hold, [&f] { return !fe().audioStream.running || f.count > 0; });
            if (!fe().audioStream.running)
                return;
            header = f.entries[f.first];
            f.first = (f.first + 1) % AudioBufferCount;
            --f.count;
        }
        AudioBuffer* block = static_cast<AudioBuffer*>(header->user);
        Mix(block->data);
        // A failed write drops this buffer from the ring; the others play on.
        platform::WaveWrite(fe().audioStream.device, header);
    }
}

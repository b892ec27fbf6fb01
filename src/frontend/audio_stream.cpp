#include "frontend/audio_stream.h"

#include <cstring>
#include <system_error>

#include "frontend/debug_log.h"
#include "sound/mixer.h"
#include "sound/psg.h"

namespace {

constexpr platform::WaveFormat StreamFormat{AudioSampleRate, 1, 8};

void Mix(uint8_t* data) {
    std::lock_guard<std::mutex> hold(audioStream.sourceLock);
    if (audioStream.source)
        psg_mix(*audioStream.source, data, AudioBufferBytes);
    else
        std::memset(data, 128, AudioBufferBytes);
}

void ShowWaveError(platform::Window* window, int error) {
    char text[256];
    platform::WaveErrorText(error, text, sizeof text);
    platform::MessageBox(window, text, "Kestwyn - waveOutErrorText", platform::MB_ICONINFORMATION);
}

// Starting or stopping, no buffer returned before is left waiting.
void SetRunning(bool running) {
    {
        std::lock_guard<std::mutex> hold(audioStream.lock);
        audioStream.running = running;
        audioStream.finished.first = 0;
        audioStream.finished.count = 0;
    }
    audioStream.event.notify_all();
}

// The worker first, then the device: the worker may be writing to it.
void CloseStream() {
    SetRunning(false);
    if (audioStream.worker.joinable())
        audioStream.worker.join();
    if (!audioStream.device)
        return;
    platform::WaveReset(audioStream.device);  // hands every buffer back; the callback ignores them
    for (AudioBuffer& b : audioStream.buffers)
        platform::WaveUnprepare(audioStream.device, &b.header);
    platform::WaveClose(audioStream.device);
    audioStream.device = nullptr;
}

platform::HResult OpenStream(platform::Window* window) {
    if (audioStream.device)
        return platform::S_OK;
    if (platform::WaveDeviceCount() == 0) {
        DebugLog("no wave output devices are available\n");
        return platform::E_FAIL;
    }
    int result = platform::WaveOpen(&audioStream.device, StreamFormat, wave_done_callback);
    if (result < 0) {
        audioStream.device = nullptr;
        ShowWaveError(window, result);
        return platform::E_FAIL;
    }

    SetRunning(true);
    for (AudioBuffer& b : audioStream.buffers) {
        b.header = {b.data, AudioBufferBytes, &b, 0};
        // Start from the PSG's present sound: a buffer of zero bytes would
        // play as a full-scale click, not silence.
        Mix(b.data);
        result = platform::WavePrepare(audioStream.device, &b.header);
        if (result >= 0)
            result = platform::WaveWrite(audioStream.device, &b.header);
        if (result < 0)
            break;
    }
    if (result < 0) {
        ShowWaveError(window, result);
        CloseStream();
        return platform::E_FAIL;
    }

    try {
        audioStream.worker = std::thread(sound_worker);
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
    audioStream.buffer_count = AudioBufferCount;
    if (on)
        return OpenStream(window);
    CloseStream();
    return platform::S_OK;
}

void SetSoundSource(PsgState* psg) {
    std::lock_guard<std::mutex> hold(audioStream.sourceLock);
    audioStream.source = psg;
}

void wave_done_callback(platform::WaveDevice*, platform::WaveBuffer* buffer) {
    {
        std::lock_guard<std::mutex> hold(audioStream.lock);
        ReturnedBuffers& f = audioStream.finished;
        if (!audioStream.running || f.count == AudioBufferCount)
            return;
        f.entries[(f.first + f.count) % AudioBufferCount] = buffer;
        ++f.count;
    }
    audioStream.event.notify_one();
}

void sound_worker() {
    for (;;) {
        platform::WaveBuffer* header;
        {
            std::unique_lock<std::mutex> hold(audioStream.lock);
            ReturnedBuffers& f = audioStream.finished;
            audioStream.event.wait(hold, [&f] { return !audioStream.running || f.count > 0; });
            if (!audioStream.running)
                return;
            header = f.entries[f.first];
            f.first = (f.first + 1) % AudioBufferCount;
            --f.count;
        }
        AudioBuffer* block = static_cast<AudioBuffer*>(header->user);
        Mix(block->data);
        // A failed write drops this buffer from the ring; the others play on.
        platform::WaveWrite(audioStream.device, header);
    }
}

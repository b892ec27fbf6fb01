// Wave output on an SDL audio device: SDL's audio thread pulls the bytes of
// the written buffers in order and hands each finished buffer back.
//
// Lock order: SDL's device lock (held around the audio callback; it may be
// taken again on the same thread), then State().lock. The done-callback runs
// without State().lock, so it may call the device's functions; WaveReset
// takes SDL's lock so that no buffer is still on its way back when it
// returns. WaveClose waits for the audio thread to end, so it is the one
// function the done-callback must not call.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sdl/records.h"
#include "platform/wave_out.h"

namespace platform {

struct WaveDevice {
    WaveDoneCallback done = nullptr;
    SDL_AudioDeviceID id = 0;
    bool open = false;
    uint8_t silence = 0x80;  // the byte of silence in the device's format
};

}  // namespace platform

namespace {

using platform::WaveBuffer;

// The written buffers, oldest first. Its room grows when buffers are prepared,
// so writing in the steady state allocates nothing.
class BufferQueue {
public:
    bool empty() const { return count == 0; }
    WaveBuffer* front() const { return slots[first]; }
    void pop() {
        first = (first + 1) % slots.size();
        --count;
    }
    void push(WaveBuffer* buffer) {
        if (count == slots.size())
            reserve(std::max<size_t>(8, 2 * slots.size()));
        slots[(first + count) % slots.size()] = buffer;
        ++count;
    }
    void reserve(size_t room) {
        if (room <= slots.size())
            return;
        std::vector<WaveBuffer*> grown(room);
        for (size_t i = 0; i < count; ++i)
            grown[i] = slots[(first + i) % slots.size()];
        slots.swap(grown);
        first = 0;
    }

private:
    std::vector<WaveBuffer*> slots;
    size_t first = 0;
    size_t count = 0;
};

struct DeviceState {
    std::mutex lock;
    platform::WaveDevice device;
    BufferQueue queue;
    uint32_t playedInFront = 0;  // bytes of queue.front() already played
    uint32_t prepared = 0;       // buffers prepared on the open device
};

std::mutex openLock;  // one WaveOpen or WaveClose at a time

DeviceState& State() {
    static DeviceState* state = new DeviceState;  // the audio thread may outlive static destruction
    return *state;
}

// SDL's audio, taken for one use and given back after it (SDL counts the
// uses): each first use starts the driver the environment names then.
bool StartAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        return true;
    std::fprintf(stderr, "orbek: no sound: %s\n", SDL_GetError());
    return false;
}

void StopAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

// Called with audio started.
uint32_t DeviceCount() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0)
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    return count < 0 ? 1 : static_cast<uint32_t>(count);  // -1: the driver cannot list its devices
}

// Called with the lock held.
bool Usable(platform::WaveDevice* device) { return device == &State().device && device->open; }

void HandBack(WaveBuffer* buffer) {
    buffer->flags = (buffer->flags & ~platform::WaveBufferQueued) | platform::WaveBufferDone;
}

// SDL's audio thread: the queued bytes in order, silence once they run out.
void FillStream(void*, Uint8* stream, int length) {
    DeviceState& s = State();
    const size_t size = static_cast<size_t>(length);
    size_t filled = 0;
    std::unique_lock<std::mutex> hold(s.lock);
    while (filled < size && s.device.open && !s.queue.empty()) {
        WaveBuffer* front = s.queue.front();
        const size_t take = std::min<size_t>(size - filled, front->length - s.playedInFront);
        if (take > 0)
            std::memcpy(stream + filled, front->data + s.playedInFront, take);
        s.playedInFront += static_cast<uint32_t>(take);
        filled += take;
        if (s.playedInFront == front->length) {
            s.queue.pop();
            s.playedInFront = 0;
            HandBack(front);
            const platform::WaveDoneCallback done = s.device.done;
            hold.unlock();
            done(&s.device, front);
            hold.lock();
        }
    }
    std::memset(stream + filled, s.device.silence, size - filled);
}

}  // namespace

namespace platform {

uint32_t WaveDeviceCount() {
    if (!StartAudio())
        return 0;
    const uint32_t count = DeviceCount();
    StopAudio();
    return count;
}

int WaveOpen(WaveDevice** device, const WaveFormat& format, WaveDoneCallback done) {
    if (!device || !done)
        return WaveErrorInvalidParameter;
    *device = nullptr;
    // 8-bit unsigned mono, or 16-bit signed stereo.
    const bool mono8 = format.channels == 1 && format.bitsPerSample == 8;
    const bool stereo16 = format.channels == 2 && format.bitsPerSample == 16;

    std::lock_guard<std::mutex> opening(openLock);
    // An open device keeps audio started until it closes.
    if (!StartAudio())
        return WaveErrorBadDevice;
    const int refused = DeviceCount() == 0                                   ? WaveErrorBadDevice
                        : format.samplesPerSecond == 0 || !(mono8 || stereo16) ? WaveErrorBadFormat
                                                                               : 0;
    if (refused != 0) {
        StopAudio();
        return refused;
    }
    DeviceState& s = State();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.device.open) {
            StopAudio();
            return WaveErrorAllocated;
        }
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSecond);
    wanted.format = mono8 ? AUDIO_U8 : AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    // About 46 ms at 11025 Hz; at 48 kHz 5 ms, a whole number of
    // milliseconds, which drivers that pace by the millisecond keep exactly.
    wanted.samples = mono8 ? 512 : static_cast<Uint16>(format.samplesPerSecond / 200);
    wanted.callback = FillStream;
    // No changes allowed: SDL converts to whatever the hardware plays.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (id == 0) {
        std::fprintf(stderr, "orbek: the sound device cannot be opened: %s\n", SDL_GetError());
        StopAudio();
        return WaveErrorBadDevice;
    }
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.device = {done, id, true, static_cast<uint8_t>(mono8 ? 0x80 : 0)};
        s.queue = BufferQueue();
        s.playedInFront = 0;
        s.prepared = 0;
    }
    SDL_PauseAudioDevice(id, 0);
    *device = &s.device;
    return 0;
}

int WavePrepare(WaveDevice* device, WaveBuffer* buffer) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!Usable(device))
        return WaveErrorInvalidHandle;
    if (!buffer || (!buffer->data && buffer->length != 0))
        return WaveErrorInvalidParameter;
    if (!(buffer->flags & WaveBufferPrepared)) {
        buffer->flags = WaveBufferPrepared;
        ++s.prepared;
        s.queue.reserve(s.prepared);
    }
    return 0;
}

int WaveWrite(WaveDevice* device, WaveBuffer* buffer) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!Usable(device))
        return WaveErrorInvalidHandle;
    if (!buffer)
        return WaveErrorInvalidParameter;
    if (!(buffer->flags & WaveBufferPrepared))
        return WaveErrorUnprepared;
    if (buffer->flags & WaveBufferQueued)
        return WaveErrorStillPlaying;
    buffer->flags = (buffer->flags & ~WaveBufferDone) | WaveBufferQueued;
    s.queue.push(buffer);
    return 0;
}

int WaveUnprepare(WaveDevice* device, WaveBuffer* buffer) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!Usable(device))
        return WaveErrorInvalidHandle;
    if (!buffer)
        return WaveErrorInvalidParameter;
    if (buffer->flags & WaveBufferQueued)
        return WaveErrorStillPlaying;
    if (buffer->flags & WaveBufferPrepared) {
        buffer->flags &= ~WaveBufferPrepared;
        --s.prepared;
    }
    return 0;
}

int WaveReset(WaveDevice* device) {
    DeviceState& s = State();
    SDL_AudioDeviceID id;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!Usable(device))
            return WaveErrorInvalidHandle;
        id = s.device.id;
    }
    // Waits for the audio thread to leave its callback, so a buffer it has
    // taken off the queue is handed back before this returns.
    SDL_LockAudioDevice(id);
    std::unique_lock<std::mutex> hold(s.lock);
    s.playedInFront = 0;
    while (Usable(device) && !s.queue.empty()) {
        WaveBuffer* front = s.queue.front();
        s.queue.pop();
        HandBack(front);
        const WaveDoneCallback done = s.device.done;
        hold.unlock();  // the callback may call the device
        done(device, front);
        hold.lock();
    }
    hold.unlock();
    SDL_UnlockAudioDevice(id);
    return 0;
}

int WaveClose(WaveDevice* device) {
    std::lock_guard<std::mutex> closing(openLock);
    DeviceState& s = State();
    SDL_AudioDeviceID id;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!Usable(device))
            return WaveErrorInvalidHandle;
        if (!s.queue.empty())
            return WaveErrorStillPlaying;
        id = s.device.id;
        s.device = {};
        s.prepared = 0;
    }
    // Outside the lock: closing waits for the audio thread, which may be
    // waiting for the lock.
    SDL_CloseAudioDevice(id);
    StopAudio();
    return 0;
}

}  // namespace platform

namespace platform::sdl {

void EndWaveOut() {
    WaveDevice* device = &State().device;
    if (WaveReset(device) == 0)
        WaveClose(device);
}

}  // namespace platform::sdl

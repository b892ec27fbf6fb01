// The headless wave output device: a queue of buffers played on request and
// recorded in memory (see wave_control.h).
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/headless/records.h"
#include "platform/headless/wave_control.h"

namespace platform {

// WaveOpen hands out the address of the one instance inside DeviceState, so the handle is the same
// from open to open and the open flag tells whether it is in use.
struct WaveDevice {
    WaveDoneCallback done = nullptr;
    uint32_t blockBytes = 1;
    uint32_t rate = 11025;
    bool open = false;
};

}  // namespace platform

namespace {

using platform::WaveBuffer;

struct DeviceState {
    std::mutex lock;
    std::condition_variable written;  // a buffer was queued, or the device reset or closed
    platform::WaveDevice device;
    std::deque<WaveBuffer*> queue;
    size_t playedInFront = 0;  // bytes of queue.front() already played
    // ConsumeWaveSamples compares this with queue.size() to tell whether the owner still holds
    // buffers it could write again.
    uint32_t prepared = 0;     // buffers prepared on the open device
    size_t refused = 0;        // calls on a device that was not open
    std::vector<uint8_t> played;
    bool recording = true;

    uint32_t deviceCount = 1;
    int openFailure = 0;
    int writeFailure = 0;
    uint32_t writesBeforeFailure = 0;
};

std::optional<DeviceState>& records = *new std::optional<DeviceState>;  // never destroyed: see records.h

DeviceState& State() { return platform::headless::Live(records); }

// Called with the lock held.
bool Usable(platform::WaveDevice* device) {
    DeviceState& s = State();
    // The address is compared first, so a null or foreign pointer is counted and refused without
    // being read.
    if (device == &s.device && device->open)
        return true;
    ++s.refused;
    return false;
}


}  // namespace

namespace platform {

uint32_t WaveDeviceCount() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.deviceCount;
}

int WaveOpen(WaveDevice** device, const WaveFormat& format, WaveDoneCallback done) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!device || !done)
        return WaveErrorInvalidParameter;
    *device = nullptr;
    if (s.deviceCount == 0)
        return WaveErrorBadDevice;
    // An injected failure is used up by one open. A device count of 0 is tested before it and
    // leaves it pending.
    if (s.openFailure != 0) {
        const int error = s.openFailure;
        s.openFailure = 0;
        return error;
    }
    if (s.device.open)
        return WaveErrorAllocated;
    const bool pcm = format.samplesPerSecond > 0 && (format.channels == 1 || format.channels == 2) &&
                     (format.bitsPerSample == 8 || format.bitsPerSample == 16);
    if (!pcm)
        return WaveErrorBadFormat;
    s.device.done = done;
    // Bytes in one sample of all channels: 2 channels of 16 bits make 4, 1 channel of 8 bits makes
    // 1.
    s.device.blockBytes = format.channels * format.bitsPerSample / 8u;
    s.device.rate = format.samplesPerSecond;
    s.device.open = true;
    s.queue.clear();
    s.playedInFront = 0;
    s.prepared = 0;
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
    // A second prepare of the same buffer succeeds without counting it again, so prepared counts
    // buffers and not calls.
    if (!(buffer->flags & WaveBufferPrepared)) {
        buffer->flags = WaveBufferPrepared;
        ++s.prepared;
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
    // With successes set to 2 the next two writes get through and the third fails, as do later
    // ones until FailWaveWrite is called again. A failed write leaves the flags and the queue as
    // they were.
    if (s.writeFailure != 0) {
        if (s.writesBeforeFailure == 0)
            return s.writeFailure;
        --s.writesBeforeFailure;
    }
    buffer->flags = (buffer->flags & ~WaveBufferDone) | WaveBufferQueued;
    // The queue keeps the pointer, not a copy, so the buffer and its data must stay in place until
    // it is handed back.
    s.queue.push_back(buffer);
    s.written.notify_all();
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
    std::deque<WaveBuffer*> returned;
    platform::WaveDoneCallback done;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!Usable(device))
            return WaveErrorInvalidHandle;
        // The whole queue is taken under the lock, so a buffer written again by a callback below
        // goes into the new, empty queue and not into the list being walked.
        returned.swap(s.queue);
        s.playedInFront = 0;
        // The flags are settled before the callbacks run, since WaveWrite refuses a buffer still
        // marked as queued.
        for (WaveBuffer* b : returned)
            b->flags = (b->flags & ~WaveBufferQueued) | WaveBufferDone;
        done = s.device.done;
        s.written.notify_all();
    }
    // Outside the lock: the callback may call the device.
    for (WaveBuffer* b : returned)
        done(device, b);
    return 0;
}

int WaveClose(WaveDevice* device) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!Usable(device))
        return WaveErrorInvalidHandle;
    // The owner has to call WaveReset or let the queue play out first, otherwise buffers would
    // stay queued with no callback to come.
    if (!s.queue.empty())
        return WaveErrorStillPlaying;
    s.device.open = false;
    s.prepared = 0;
    // Ends a wait in ConsumeWaveSamples, whose loop then stops on the closed device.
    s.written.notify_all();
    return 0;
}

namespace headless {

void ConsumeWaveSamples(size_t samples) {
    DeviceState& s = State();
    std::unique_lock<std::mutex> hold(s.lock);
    size_t bytes = samples * s.device.blockBytes;
    while (bytes > 0 && s.device.open) {
        if (s.queue.empty()) {
            // Buffers the owner holds will come back; wait for them rather
            // than let the recording depend on the owner's speed. With
            // nothing recorded, an underrun is only a gap.
            if (s.prepared == 0 || !s.recording)
                return;
            // The wait gives up the lock, so another thread can write, reset or close meanwhile.
            // After a wake-up the loop starts over, because the device may have been closed rather
            // than refilled.
            const bool refilled = s.written.wait_for(hold, WaveRefillWait, [&s] {
                return !s.queue.empty() || !s.device.open || s.prepared == 0;
            });
            if (!refilled)
                return;  // an underrun records nothing
            continue;
        }
        WaveBuffer* front = s.queue.front();
        // Takes no more than is left in the front buffer: with 500 bytes wanted and 400 of 512
        // played, it takes 112 and leaves 388 for the next buffers.
        const size_t take = std::min<size_t>(bytes, front->length - s.playedInFront);
        if (s.recording)
            s.played.insert(s.played.end(), front->data + s.playedInFront, front->data + s.playedInFront + take);
        s.playedInFront += take;
        bytes -= take;
        // A buffer of length 0 meets this at once and is handed back without using up any bytes.
        if (s.playedInFront == front->length) {
            // The buffer leaves the queue and loses its queued flag before the callback, so the
            // callback can write the same buffer again.
            s.queue.pop_front();
            s.playedInFront = 0;
            front->flags = (front->flags & ~WaveBufferQueued) | WaveBufferDone;
            const WaveDoneCallback done = s.device.done;
            hold.unlock();  // the callback may call the device
            done(&s.device, front);
            hold.lock();
        }
    }
    // While recording, every buffer handed back is written again before the
    // caller goes on, so what fills it is what stood at this moment of the run.
    if (s.recording)
        s.written.wait_for(hold, WaveRefillWait,
                           [&s] { return !s.device.open || s.queue.size() >= s.prepared; });
}

uint32_t WaveDeviceRate() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.device.rate;
}

// Returns the live vector without locking, as a lock released on return could not protect the
// reference. ConsumeWaveSamples goes on appending to it.
const std::vector<uint8_t>& PlayedWave() { return State().played; }

void RecordPlayedWave(bool record) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    // Bytes already recorded stay. The flag also decides whether ConsumeWaveSamples waits for
    // refills.
    s.recording = record;
}

size_t QueuedWaveBuffers() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.queue.size();
}

size_t RefusedWaveCalls() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.refused;
}

bool WaveDeviceOpen() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.device.open;
}

void SetWaveDeviceCount(uint32_t count) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.deviceCount = count;
}

void FailWaveOpen(int error) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.openFailure = error;
}

void FailWaveWrite(int error, uint32_t successes) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.writeFailure = error;
    s.writesBeforeFailure = successes;
}

// The front end closes its stream before the platform goes.
void StartWaveOut() { records.emplace(); }
// Drops the queue, the recording and the injected failures together, so the next start begins with
// default values.
void EndWaveOut() { records.reset(); }

}  // namespace headless
}  // namespace platform

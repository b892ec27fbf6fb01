// Wave output of the win32 platform: the waveOut functions with a callback
// function. Each WaveBuffer gets its WAVEHDR when it is prepared and keeps it
// until it is unprepared, so writing a buffer allocates nothing; the header's
// dwUser leads the callback back to the WaveBuffer.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wave_out.h"
#include "platform/win32/windows_api.h"

namespace platform {

// The system holds this object's address as the callback instance from waveOutOpen on, so it must
// stay in place until waveOutClose has succeeded.
struct WaveDevice {
    HWAVEOUT handle = nullptr;
    WaveDoneCallback done = nullptr;
    // The system keeps using the header's address while it is prepared. Slots are allocated one by
    // one so that growth of the vector moves only the pointers to them.
    struct Slot {
        WaveBuffer* buffer;
        WAVEHDR header;
    };
    std::mutex lock;  // slots: prepared on one thread, written on another
    std::vector<std::unique_ptr<Slot>> slots;

    // Null means the buffer has no slot. The lock covers the search only; the returned header
    // stays valid until WaveUnprepare erases its slot.
    WAVEHDR* HeaderOf(WaveBuffer* buffer) {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::unique_ptr<Slot>& s : slots)
            if (s->buffer == buffer)
                return &s->header;
        return nullptr;
    }
};

namespace {

// Turns positive system codes into negative results: 2 becomes -2, and success stays 0.
int ErrorOf(MMRESULT result) { return -static_cast<int>(result); }

// Runs on the system's thread; the front end's callback only hands the
// buffer on, it calls no waveOut function here. Its stack is aligned to 16
// bytes on entry, as the program's code assumes.
[[gnu::force_align_arg_pointer]] void CALLBACK WaveCallback(HWAVEOUT, UINT message, DWORD_PTR instance,
                                                           DWORD_PTR first, DWORD_PTR) {
    // Open and close messages come here too, and their first parameter is no WAVEHDR.
    if (message != WOM_DONE)
        return;
    auto* device = reinterpret_cast<WaveDevice*>(instance);
    auto* buffer = reinterpret_cast<WaveBuffer*>(reinterpret_cast<WAVEHDR*>(first)->dwUser);
    // The flags change before the callback runs, so the front end already sees the buffer as done.
    buffer->flags = (buffer->flags & ~WaveBufferQueued) | WaveBufferDone;
    device->done(device, buffer);
}

}  // namespace

uint32_t WaveDeviceCount() { return waveOutGetNumDevs(); }

int WaveOpen(WaveDevice** device, const WaveFormat& format, WaveDoneCallback done) {
    // The callback is called without a null test later, so it is required here.
    if (!device || !done)
        return WaveErrorInvalidParameter;
    *device = nullptr;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = format.channels;
    pcm.nSamplesPerSec = format.samplesPerSecond;
    pcm.wBitsPerSample = format.bitsPerSample;
    // Bytes per sample frame: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 44100 samples per
    // second 176400 bytes per second.
    pcm.nBlockAlign = static_cast<WORD>(format.channels * format.bitsPerSample / 8);
    pcm.nAvgBytesPerSec = format.samplesPerSecond * pcm.nBlockAlign;
    auto opened = std::make_unique<WaveDevice>();
    opened->done = done;
    const MMRESULT result = waveOutOpen(&opened->handle, WAVE_MAPPER, &pcm, reinterpret_cast<DWORD_PTR>(WaveCallback),
                                        reinterpret_cast<DWORD_PTR>(opened.get()), CALLBACK_FUNCTION);
    // On failure the unique_ptr frees the device and the caller's pointer stays null.
    if (result != MMSYSERR_NOERROR)
        return ErrorOf(result);
    *device = opened.release();
    return 0;
}

int WavePrepare(WaveDevice* device, WaveBuffer* buffer) {
    if (!device)
        return WaveErrorInvalidHandle;
    if (!buffer || (!buffer->data && buffer->length != 0))
        return WaveErrorInvalidParameter;
    WAVEHDR* header = device->HeaderOf(buffer);
    // A slot left by a failed preparation is found and used again, so a retry adds no duplicate.
    if (!header) {
        auto slot = std::make_unique<WaveDevice::Slot>(WaveDevice::Slot{buffer, {}});
        header = &slot->header;
        // HeaderOf has released the mutex by now; it is not recursive, so it must not be held
        // across that call.
        std::lock_guard<std::mutex> hold(device->lock);
        device->slots.push_back(std::move(slot));
    }
    // A header already prepared is left alone: a new data pointer or length takes effect only
    // after WaveUnprepare.
    if (!(header->dwFlags & WHDR_PREPARED)) {
        header->lpData = reinterpret_cast<LPSTR>(buffer->data);
        header->dwBufferLength = buffer->length;
        header->dwUser = reinterpret_cast<DWORD_PTR>(buffer);
        header->dwFlags = 0;
        const MMRESULT result = waveOutPrepareHeader(device->handle, header, sizeof *header);
        if (result != MMSYSERR_NOERROR)
            return ErrorOf(result);
    }
    buffer->flags = WaveBufferPrepared;
    return 0;
}

int WaveWrite(WaveDevice* device, WaveBuffer* buffer) {
    if (!device)
        return WaveErrorInvalidHandle;
    if (!buffer)
        return WaveErrorInvalidParameter;
    WAVEHDR* header = device->HeaderOf(buffer);
    if (!header)
        return WaveErrorUnprepared;
    const uint32_t before = buffer->flags;
    // Marked as queued before the write, because the callback may run on its own thread before
    // waveOutWrite returns; marking afterwards could wipe out its done flag.
    buffer->flags = (before & ~WaveBufferDone) | WaveBufferQueued;
    const MMRESULT result = waveOutWrite(device->handle, header, sizeof *header);
    if (result != MMSYSERR_NOERROR) {
        // A refused buffer gets no callback, so its earlier flags are put back here.
        buffer->flags = before;
        return ErrorOf(result);
    }
    return 0;
}

int WaveUnprepare(WaveDevice* device, WaveBuffer* buffer) {
    if (!device)
        return WaveErrorInvalidHandle;
    if (!buffer)
        return WaveErrorInvalidParameter;
    WAVEHDR* header = device->HeaderOf(buffer);
    // A buffer without a slot counts as success, so a second unprepare does no harm.
    if (!header)
        return 0;
    const MMRESULT result = waveOutUnprepareHeader(device->handle, header, sizeof *header);
    // The system refuses a buffer still in its queue; the slot then stays and the call can be
    // repeated later.
    if (result != MMSYSERR_NOERROR)
        return ErrorOf(result);
    buffer->flags &= ~WaveBufferPrepared;
    std::lock_guard<std::mutex> hold(device->lock);
    device->slots.erase(std::find_if(device->slots.begin(), device->slots.end(),
                                     [buffer](const auto& s) { return s->buffer == buffer; }));
    return 0;
}

// Stops playback and returns the queued buffers through WaveCallback as done, which lets them be
// unprepared and the device closed.
int WaveReset(WaveDevice* device) {
    return device ? ErrorOf(waveOutReset(device->handle)) : WaveErrorInvalidHandle;
}

int WaveClose(WaveDevice* device) {
    if (!device)
        return WaveErrorInvalidHandle;
    const MMRESULT result = waveOutClose(device->handle);
    // Closing fails while buffers are still queued; the device then remains valid and still
    // belongs to the caller.
    if (result != MMSYSERR_NOERROR)
        return ErrorOf(result);
    delete device;
    return 0;
}

void WaveErrorText(int error, char* text, size_t size) {
    if (!text || size == 0)
        return;
    // Negating undoes ErrorOf, so -2 looks up system code 2; a code the system does not know gets
    // the generic text.
    if (waveOutGetErrorTextA(static_cast<MMRESULT>(-error), text, static_cast<UINT>(size)) != MMSYSERR_NOERROR)
        std::snprintf(text, size, "Unknown wave output error %d.", error);
    text[size - 1] = '\0';
}

}  // namespace platform

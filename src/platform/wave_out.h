// Wave output: a device that plays queued buffers of PCM samples in the order
// they were written and hands each one back through a callback once it has
// been played (or when the device is reset).
//
//   WaveFormat, WaveBuffer, WaveDevice, WaveDoneCallback, WaveError
//   WaveDeviceCount, WaveOpen, WavePrepare, WaveWrite, WaveUnprepare,
//   WaveReset, WaveClose, WaveErrorText
//
// A buffer's life: prepare once, then write, played, handed back (done), write
// again, ...; unprepare it only while it is not queued. Reset before close:
// a device with queued buffers refuses to close.
//
// Results: 0 success, negative failure (WaveError). The callback may run on
// another thread, and the device's functions may be called from inside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// PCM; one block is channels * bitsPerSample / 8 bytes.
struct WaveFormat {
    uint32_t samplesPerSecond;
    uint16_t channels;
    uint16_t bitsPerSample;
};

// WaveBuffer::flags, kept by the device.
enum : uint32_t {
    WaveBufferDone = 0x01,      // handed back
    WaveBufferPrepared = 0x02,
    WaveBufferQueued = 0x10,    // written and not yet handed back
};

struct WaveBuffer {
    uint8_t* data;
    uint32_t length;  // bytes
    void* user;       // the owner's own pointer, returned untouched
    uint32_t flags;
};

struct WaveDevice;
using WaveDoneCallback = void (*)(WaveDevice* device, WaveBuffer* buffer);

// The codes of the original platform's multimedia errors, negated.
enum WaveError : int {
    WaveErrorGeneric = -1,
    WaveErrorBadDevice = -2,
    WaveErrorAllocated = -4,
    WaveErrorInvalidHandle = -5,
    WaveErrorNoMemory = -7,
    WaveErrorInvalidParameter = -11,
    WaveErrorBadFormat = -32,
    WaveErrorStillPlaying = -33,
    WaveErrorUnprepared = -34,
};

uint32_t WaveDeviceCount();
int WaveOpen(WaveDevice** device, const WaveFormat& format, WaveDoneCallback done);
int WavePrepare(WaveDevice* device, WaveBuffer* buffer);
int WaveWrite(WaveDevice* device, WaveBuffer* buffer);
int WaveUnprepare(WaveDevice* device, WaveBuffer* buffer);
// Stops playing and hands every queued buffer back.
int WaveReset(WaveDevice* device);
int WaveClose(WaveDevice* device);
// A sentence for the user; always terminated, cut to fit size.
void WaveErrorText(int error, char* text, size_t size);

}  // namespace platform

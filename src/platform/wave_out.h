// Wave output: a device that plays queued buffers of PCM samples and hands
// each one back through a callback when it has been played.
//
//   WaveFormat, WaveBuffer, WaveDevice, WaveDoneCallback
//   WaveDeviceCount, WaveOpen, WavePrepare, WaveWrite, WaveUnprepare,
//   WaveReset, WaveClose, WaveErrorText
//
// Results: 0 success, negative failure. The callback may run on another thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct WaveFormat {
    uint32_t samplesPerSecond;
    uint16_t channels;
    uint16_t bitsPerSample;
};

struct WaveBuffer {
    uint8_t* data;
    uint32_t length;
    void* user;      // the owner's own pointer, returned untouched
    uint32_t flags;  // device's bookkeeping (prepared, queued, done)
};

struct WaveDevice;
using WaveDoneCallback = void (*)(WaveDevice* device, WaveBuffer* buffer);

uint32_t WaveDeviceCount();
int WaveOpen(WaveDevice** device, const WaveFormat& format, WaveDoneCallback done);
int WavePrepare(WaveDevice* device, WaveBuffer* buffer);
int WaveWrite(WaveDevice* device, WaveBuffer* buffer);
int WaveUnprepare(WaveDevice* device, WaveBuffer* buffer);
// Stops playing and hands every queued buffer back.
int WaveReset(WaveDevice* device);
int WaveClose(WaveDevice* device);
void WaveErrorText(int error, char* text, size_t size);

}  // namespace platform

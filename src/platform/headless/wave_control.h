// Control of the headless wave output device for tests and scripted runs.
//
// The device has no clock of its own: it plays only when told to, on the
// calling thread. ConsumeWaveSamples takes that many samples from the front of
// its queue, appends their bytes to the recording (while recording is on) and
// hands every buffer it finishes back through the callback, on the calling
// thread, before it returns. When the queue runs dry while the owner still
// holds buffers it has been handed back, the device, while recording, waits
// (up to WaveRefillWait) for them to be written again, so that a recording
// does not depend on how quickly the owner refills: a scripted run records
// the same bytes every time. For the same reason, while recording, it
// returns only once every buffer it handed back has been written again (or
// WaveRefillWait has passed). Not recording, it plays what it has.
//
//   ConsumeWaveSamples              play samples from the queue
//   PlayedWave                      every byte played so far, in order
//   RecordPlayedWave                whether played bytes are kept (on by default)
//   QueuedWaveBuffers, WaveDeviceOpen, WaveDeviceRate   the device's state
//   RefusedWaveCalls                calls made on a device that was not open
//   SetWaveDeviceCount              0 makes WaveOpen fail with WaveErrorBadDevice
//   FailWaveOpen, FailWaveWrite     failure injection
//
// One device can be open at a time. Call PlayedWave from the thread that
// consumes (or after the stream is closed).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wave_out.h"

namespace platform::headless {

inline constexpr std::chrono::milliseconds WaveRefillWait{500};

void ConsumeWaveSamples(size_t samples);
const std::vector<uint8_t>& PlayedWave();
// Off: buffers are played and handed back as before, but nothing is kept, so
// a long run with the sound on stays the same size.
void RecordPlayedWave(bool record);

size_t QueuedWaveBuffers();
bool WaveDeviceOpen();
// Sample frames a second of the device last opened (11025 before any).
uint32_t WaveDeviceRate();
// Prepare, write, unprepare, reset and close calls refused with
// WaveErrorInvalidHandle because the device was closed (or never opened).
size_t RefusedWaveCalls();

// Default 1.
void SetWaveDeviceCount(uint32_t count);

// The next WaveOpen fails with error (a WaveError); 0 clears it.
void FailWaveOpen(int error);
// After `successes` more successful writes, every WaveWrite fails with error
// until this is called again with error 0.
void FailWaveWrite(int error, uint32_t successes = 0);

}  // namespace platform::headless

// The programmable sound generator of the HuC6280 as the CPU sees it: ten
// write-only registers that address one selected channel record at a time.
// Each channel plays a 32-sample waveform of 5-bit values at a pitch set by a
// 12-bit period; the mixer (sound/mixer.h) turns the records 1 to 6 into
// samples. Main volume, balance, noise and the LFO registers are stored or
// accepted and have no audible effect.
//
//   PsgChannel, PsgState, psg   the channel records and the register file
//   psg_reset                   start-up values (period 1, records 1-6 enabled)
//   psg_write                   the I/O page's entry (the PSG cannot be read)
//   psg_update_step             a record's phase step from its period
//
// Threads: psg_write runs on the emulation thread, the mixer on the audio
// worker, without a lock. Every field the mixer reads or writes (control,
// volume, wave, phase, step) is an atomic of its own width used with relaxed
// order, so each value is seen whole; the mixer masks the waveform index, so
// no value written here can make it read outside samples 0 to 31.
#pragma once

#include <atomic>
#include <cstdint>

struct Console;

inline constexpr int PsgChannels = 8;
inline constexpr int PsgWaveSamples = 32;
// One pass through the waveform, in phase units; phase >> 12 is the sample.
inline constexpr uint32_t PsgPhaseWrap = 0x20000;
inline constexpr int PsgPhaseShift = 12;

// control bits
enum : uint8_t {
    PsgControlOn = 0x80,
    PsgControlDirect = 0x40,  // every waveform write lands in sample 0 and restarts playback
    PsgControlVolume = 0x1F,
};

struct PsgChannel {
    uint16_t period;     // 0..4095: low byte register 2, high nibble register 3
    uint8_t wave_index;  // sample the next register-6 write fills, 0..31
    std::atomic<uint8_t> control;  // last accepted register-4 byte
    uint8_t balance_left;
    uint8_t balance_right;
    std::atomic<uint8_t> volume;  // 0..31, what the mixer uses
    std::atomic<uint8_t> wave[PsgWaveSamples];  // each 0..31
    uint8_t noise;
    std::atomic<uint32_t> phase;  // playback position, below PsgPhaseWrap
    std::atomic<uint32_t> step;   // added to phase per output sample
};

struct PsgState {
    uint16_t psg_selected;    // record addressed by registers 2 to 7
    uint8_t psg_enable_mask;  // register 4 reaches record n only if bit n is set
    uint8_t main_left;
    uint8_t main_right;
    PsgChannel channels[PsgChannels];  // the mixer plays records 1 to 6
};

// psg.cpp
void psg_reset(Console& con);
// Register = low byte of the address; false for 10 and above, which change
// nothing (the I/O page reports them).
bool psg_write(Console& con, uint16_t address, uint8_t value);
void psg_update_step(Console& con, int channel);

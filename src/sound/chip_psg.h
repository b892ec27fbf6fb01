// The HuC6280's programmable sound generator as the chip plays it: six
// channels of 32-sample, 5-bit waveforms, DDA (direct level) output, noise on
// channels 4 and 5, the LFO (channel 1 bending channel 0's pitch), and stereo
// through the chip's logarithmic volume and balance attenuators. Output: 48 kHz
// 16-bit signed stereo, interleaved left, right.
//
// Time is the console's 7.16 MHz clock (two clocks per PSG tick at 3.58 MHz),
// counted from the start of the current frame. The host stamps every register
// write with the clock of its cycle, and hands out the frame's samples at the
// frame's end:
//
//     ChipPsg psg;
//     chip_psg_reset(psg);                            // power-on state; allocates the resampler
//     ...
//     chip_psg_write(psg, clock, reg, value);         // at each write, clock ascending in the frame
//     ...
//     int16_t samples[2 * ChipPsgMaxFrameSamples];
//     size_t frames = chip_psg_end_frame(psg, frame_clocks, samples, ChipPsgMaxFrameSamples);
//
// chip_psg_end_frame synthesises up to frame_clocks, returns the frame's
// sample frames (about 800 at 60 frames a second; the count varies so that no
// fraction is lost) and starts the next frame at clock 0. A frame may last at
// most ChipPsgMaxFrameClocks; later clocks count as that, and a clock before
// the last one given counts as the last one.
//
// How it sounds: the channels' DAC steps are integrated exactly (in integers)
// over intervals of 1/96000 s of chip time, and speexdsp's band-limited
// resampler halves that to 48 kHz (at its quality 1: lower ones let high
// notes alias). The channels sound apart, so each runs on its own until a
// write reaches it or the frame ends: every firing of its counter adds the
// change in its level to the two intervals it touches (ChipPsgSteps), and the
// frame's end sums them into areas; a channel stepping faster than an
// interval is integrated interval by interval instead. Samples are aligned with the
// writes that made them; the resampler looks half a millisecond ahead, so the
// last 24 or so of a frame come out at the start of the next. A frame that
// holds one level throughout (silence most often) skips the filter, and one
// alike on both sides filters one side.
// chip_psg_set_rate_adjust stretches or shrinks the interval by up to 0.5 %
// (from the next frame when called within one),
// so a player can keep its device queue at its target (dynamic rate control);
// at 0 (the start, and what a recording should use) the output is
// sample-exact and identical for identical writes.
//
// Save states: chip_psg_save writes ChipPsgStateBytes bytes (little-endian,
// field by field) between frames, chip_psg_load reads them back. The state
// keeps the last 96 kHz samples the resampler took (more than its filter
// spans), and a load passes them through it again, so a loaded state plays
// on sample for sample as the saved machine would have.
//
//   ChipPsgChannel, ChipPsgLfo, ChipPsgClock, ChipPsgSteps, ChipPsgResampler, ChipPsg
//   chip_psg_reset          power-on state
//   chip_psg_write          a register write at a clock (registers 0 to 9)
//   chip_psg_run            synthesise every channel up to a clock
//   chip_psg_end_frame      the frame's 48 kHz samples
//   chip_psg_set_rate_adjust   dynamic rate control, in parts per million
//   chip_psg_save, chip_psg_load   the chip's state as bytes
//   chip_psg_area_to_float  an interval's area (below 2^53) as the float static_cast gives
//
// Nothing here allocates after chip_psg_reset; one ChipPsg belongs to one
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr int ChipPsgChannels = 6;
inline constexpr int ChipPsgWaveSamples = 32;
inline constexpr uint32_t ChipPsgOutputRate = 48000;
inline constexpr uint32_t ChipPsgClocksPerTick = 2;  // 7.16 MHz clocks per 3.58 MHz PSG tick
// 263 lines of 455 clocks is the longest frame; twice that leaves room.
inline constexpr uint32_t ChipPsgMaxFrameClocks = 2 * 263 * 455;
// Room for the samples of the longest frame at the largest rate adjustment.
inline constexpr size_t ChipPsgMaxFrameSamples = 2048;
inline constexpr int32_t ChipPsgMaxRateAdjust = 5000;  // parts per million, either way

// Register 4 (control) bits.
enum : uint8_t {
    ChipPsgOn = 0x80,
    ChipPsgDda = 0x40,  // the channel plays the level last written to register 6
    ChipPsgVolume = 0x1F,
};

struct ChipPsgChannel {
    uint16_t period;   // registers 2 and 3, 12 bits; 0 counts as 4096
    uint8_t control;   // register 4
    uint8_t balance;   // register 5: left in the high nibble, right in the low
    uint8_t noise;     // register 7 (heard on channels 4 and 5): bit 7 on, bits 0-4 frequency
    uint8_t index;     // the sample playing, and the one the next waveform write fills
    uint8_t dda;       // the level written in DDA mode, 0..31
    uint8_t wave[ChipPsgWaveSamples];  // each 0..31
    // Time units until the index moves on, and until the noise register
    // shifts; while a counter runs, `next` below holds when it fires instead.
    uint64_t countdown;
    uint64_t noise_countdown;
    uint32_t lfsr;             // the noise shift register, never 0
    // Derived, not saved. The gains: control, balance and the main balance
    // through the chip's attenuation law (Q15).
    int32_t gain_left;
    int32_t gain_right;
    uint8_t stream;  // which counter runs: none, the waveform's or the noise's
    uint64_t next;   // when the running counter fires, in time units from the frame's start
    uint64_t done;   // time units synthesised up to (a write brings only its own channels up to date)
    int64_t level_left;  // what the channel adds to the mix now (0 while integrated per interval)
    int64_t level_right;
};

struct ChipPsgLfo {
    uint8_t frequency;  // register 8: channel 1 steps every period x frequency ticks (0 counts as 256)
    uint8_t control;    // register 9: bit 7 holds channel 1 at sample 0, bits 0-1 the depth
};

// Where synthesis stands. Time units: 2816 to a 7.16 MHz clock, so that the
// PSG tick (5632) and the 96 kHz interval (210000) are both whole.
struct ChipPsgClock {
    uint32_t now;       // the latest clock given, in this frame
    uint32_t filled;    // time units of the frame's first interval before the frame began
    uint32_t interval;  // time units per 96 kHz interval, after the rate adjustment
    int32_t rate_adjust;  // parts per million, in force from the next frame
    float scale;        // an interval's area to full scale
    // Derived, not saved: the sum of the channels' levels, and whether it
    // has changed in this frame.
    int64_t mix_left;
    int64_t mix_right;
    bool stepped;
    bool stepped_both;  // the same for ChipPsgSteps::both
};

// The frame's interval areas as steps: a level change at a time adds its
// share to the interval it falls in and the rest to the next, so that the
// running sum of `steps` is each interval's area. Two more than a frame's
// intervals: the last one runs on into the next frame. A channel whose two
// gains are equal (the centre, most often) steps `both` instead, which adds
// to each side: half the work.
inline constexpr size_t ChipPsgStepSlots = 2 * ChipPsgMaxFrameSamples + 2;
struct ChipPsgSteps {
    int64_t left[ChipPsgStepSlots];
    int64_t right[ChipPsgStepSlots];
    int64_t both[ChipPsgStepSlots];
};

// speexdsp's resampler, the 96 kHz samples waiting for it, and the last it
// took.
inline constexpr uint32_t ChipPsgHistory = 64;  // sample frames
struct ChipPsgResampler {
    struct Release {
        void operator()(void* state) const;
    };
    std::unique_ptr<void, Release> state;
    uint32_t pending;  // 96 kHz sample frames in `input`
    float history[2 * ChipPsgHistory];  // oldest first
    // speexdsp has not seen the history (frames of one held level, which
    // need no filter, or a restart): it takes it again before it is used.
    bool stale;
    bool right_stale;  // frames alike on both sides filtered the left only
    bool started;   // past the delay of its start: as many out as in, halved
    float dc_gain;  // what it makes of a level held, per unit
    float input[2 * 2 * ChipPsgMaxFrameSamples];
    float output[2 * ChipPsgMaxFrameSamples];
};

struct ChipPsg {
    uint8_t selected;      // register 0: the channel registers 2 to 7 reach (6 and 7 reach none)
    uint8_t main_balance;  // register 1: left in the high nibble, right in the low
    ChipPsgLfo lfo;
    ChipPsgChannel channels[ChipPsgChannels];
    ChipPsgClock clock;
    ChipPsgSteps steps;
    ChipPsgResampler resampler;
};

// chip_psg.cpp
// False when the resampler cannot be made (out of memory); the chip then
// plays silence.
bool chip_psg_reset(ChipPsg& psg);
// reg 0..9; the others are ignored (the I/O page decides what reaches here).
void chip_psg_write(ChipPsg& psg, uint32_t clock, uint8_t reg, uint8_t value);
void chip_psg_run(ChipPsg& psg, uint32_t clock);
// Writes at most `capacity` sample frames (2 x capacity int16 values);
// ChipPsgMaxFrameSamples always suffices. Returns the frames written.
size_t chip_psg_end_frame(ChipPsg& psg, uint32_t frame_clocks, int16_t* samples, size_t capacity);
// Held to +-ChipPsgMaxRateAdjust. Positive: more samples per emulated second.
void chip_psg_set_rate_adjust(ChipPsg& psg, int32_t ppm);

// The resampler takes each interval's area as a float, rounded as
// static_cast<float> rounds it. Where host words are 32 bits wide that
// conversion goes through the x87 and the stack; the two halves through
// double are exact below 2^53 (areas stay below 2^42), which leaves the one
// rounding to float.
inline float chip_psg_area_to_float(int64_t area) {
    if constexpr (sizeof(uintptr_t) >= sizeof(int64_t)) {
        return static_cast<float>(area);
    } else {
        const double high = static_cast<double>(static_cast<int32_t>(area >> 32)) * 4294967296.0;
        const double low =
            static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(area) ^ 0x80000000u)) + 2147483648.0;
        return static_cast<float>(high + low);
    }
}

inline constexpr size_t ChipPsgStateBytes =
    4 + ChipPsgChannels * (7 + ChipPsgWaveSamples + 8 + 8 + 4) + 4 + 4 + 4 + 8 + 8 + 1 + 4 + 4 + 8 * ChipPsgHistory;
// Between frames (after chip_psg_end_frame), where nothing waits for the
// resampler but the odd 96 kHz sample the state keeps.
void chip_psg_save(const ChipPsg& psg, uint8_t* bytes);
// False, and psg untouched, when the bytes are not a state (size or a field
// out of range).
bool chip_psg_load(ChipPsg& psg, const uint8_t* bytes, size_t size);

/*
 * Decodes register writes into the selected channel record and derives what the mixer reads from
 * it. A select write decides which record later writes to registers 2 to 7 reach, and either half
 * of a period updates the step at once.
 */
#include "sound/psg.h"

#include "core/console.h"
#include "sound/psg_registers.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

}  // namespace

void psg_reset(Console& con) {
    con.psg.psg_selected = 0;
    con.psg.main_left = 0;
    con.psg.main_right = 0;
    con.psg.psg_enable_mask = 0x7E;
    for (PsgChannel& c : con.psg.channels) {
        c.period = 1;
        c.wave_index = 0;
        c.balance_left = 0;
        c.balance_right = 0;
    }
}

// Period 1024 gives step 512, so one pass takes 256 output samples. Period 3 gives 174762, which
// the mask cuts to 43690; period 0 gives step 0, which holds the phase still.
void psg_update_step(Console& con, int channel) {
    PsgChannel& c = con.psg.channels[channel];
    uint32_t step = 0;
    if (c.period != 0) {
        step = 0x80000u / c.period;
        // Beyond one pass per sample only the position within the waveform counts.
        if (step > PsgPhaseWrap)
            step &= PsgPhaseWrap - 1;
    }
    c.step.store(step, relaxed);
}

bool psg_write(Console& con, uint16_t address, uint8_t value) {
    const uint8_t reg = address & 0xFF;
    PsgChannel& c = con.psg.channels[con.psg.psg_selected];
    switch (reg) {
    case PsgRegSelect: con.psg.psg_selected = value & 7; return true;
    case PsgRegMainBalance:
        con.psg.main_left = value >> 4;
        con.psg.main_right = value & 15;
        return true;
    case PsgRegPeriodLow:
        c.period = static_cast<uint16_t>((c.period & 0x0F00) | value);
        psg_update_step(con, con.psg.psg_selected);
        return true;
    case PsgRegPeriodHigh:
        c.period = static_cast<uint16_t>(((value & 15) << 8) | (c.period & 0x00FF));
        psg_update_step(con, con.psg.psg_selected);
        return true;
    case PsgRegControl:
        // A record whose bit is clear (0 and 7 after psg_reset) ignores the byte, yet the write
        // counts as accepted.
        if (!(con.psg.psg_enable_mask & (1u << con.psg.psg_selected)))
            return true;
        // Volume before control, so the mixer never plays a channel just
        // switched on at its previous volume.
        if ((value & PsgControlOn) && c.period != 0)
            c.volume.store(value & PsgControlVolume, relaxed);
        // Stored even when the volume was not: a channel switched on with period 0 keeps its
        // earlier volume.
        c.control.store(value, relaxed);
        return true;
    case PsgRegBalance:
        c.balance_left = value >> 4;
        c.balance_right = value & 15;
        return true;
    case PsgRegWave:
        // The index still moves on below, so the first write after direct mode ends fills sample
        // 1.
        if (c.control.load(relaxed) & PsgControlDirect) {
            c.wave_index = 0;
            c.phase.store(0, relaxed);
        }
        c.wave[c.wave_index].store(value & 0x1F, relaxed);
        c.wave_index = (c.wave_index + 1) & (PsgWaveSamples - 1);
        return true;
    case PsgRegNoise: c.noise = value; return true;
    case PsgRegLfoFrequency:
    case PsgRegLfoControl: return true;
    default: return false;
    }
}

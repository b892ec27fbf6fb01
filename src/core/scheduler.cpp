#include "core/scheduler.h"

#include <utility>

#include "core/console.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "video/renderer.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

void EndLine(Console& con) {
    if (con.input.stop)
        con.machine.RunFlags |= RunFlagStop;
    con.machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
}

}  // namespace

void RunScanlines(Console& con) {
    if (std::exchange(con.frameHandedOver, false)) {
        frame_start(con);
        vdc_line_events(con);
        EndLine(con);
        TakePendingInterrupt(con);
        if (con.machine.RunFlags != 0)
            return;
    }
    do {
        ExecuteLine(con);
        if (con.machine.RunFlags & RunFlagLineDone) {
            if (render_line(con)) {
                con.frameHandedOver = true;
                return;
            }
            vdc_line_events(con);
            EndLine(con);
        }
        // Also after a stop: a pending request is still entered, so the
        // reported PC is then the handler's.
        TakePendingInterrupt(con);
    } while (con.machine.RunFlags == 0);
}

// The CPU's budget tells the cycles a pass ran; at the low speed each costs
// four clocks. A line holds LineClocks clocks: the scheduler hands them to
// the CPU in its current cycles, the clocks a low-speed cycle leaves over
// kept for the next line. A speed change ends the pass, so the cycles before
// it are counted at the old speed and the rest of the line is converted.
// The timer is brought up to date at the end of each pass and wherever a
// program touches it; a pass ends by the cycle the timer next requests in,
// so that request too is entered between instructions.
void CatchUpTimer(Console& con) {
    const int32_t clocks = (con.timerMark - con.machine.cycleBudget) << con.cpuClockShift;
    RunTimer(con, clocks);
    con.soundClocks += static_cast<uint32_t>(clocks);
    con.timerMark = con.machine.cycleBudget;
}

namespace {

void EndPassHardware(Console& con) {
    con.machine.RunFlags &= static_cast<uint16_t>(~RunFlagPassEnd);
    con.timerMark = con.machine.cycleBudget;  // an interrupt's entry counts in the next pass
    TakeUnmaskedInterrupt(con);
}

}  // namespace

void RunScanlinesHardware(Console& con) {
    MachineState& machine = con.machine;
    if (std::exchange(con.frameHandedOver, false)) {
        vdc_frame_start_hardware(con);
        vdc_line_events_hardware(con);
        EndLine(con);
        EndPassHardware(con);
        if (machine.RunFlags != 0)
            return;
    } else {
        con.timerMark = machine.cycleBudget;
    }
    do {
        const int32_t untilTimer = TimerCyclesToRequest(con, con.cpuClockShift);
        const int32_t heldBack = untilTimer < machine.cycleBudget ? machine.cycleBudget - untilTimer : 0;
        machine.cycleBudget -= heldBack;
        con.timerMark -= heldBack;
        ExecuteLineHardware(con);
        CatchUpTimer(con);
        machine.cycleBudget += heldBack;
        if (machine.cycleBudget > 0)  // only the part up to the timer's request was spent
            machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        if (con.cpuClockShiftNext > con.cpuClockShift) {
            // Clocks short of a whole low-speed cycle wait in lineClocksLeft.
            const int shift = con.cpuClockShiftNext - con.cpuClockShift;
            con.lineClocksLeft += (machine.cycleBudget & ((1 << shift) - 1)) << con.cpuClockShift;
            machine.cycleBudget >>= shift;
            con.cpuClockShift = con.cpuClockShiftNext;
        } else if (con.cpuClockShiftNext < con.cpuClockShift) {
            machine.cycleBudget *= 1 << (con.cpuClockShift - con.cpuClockShiftNext);
            con.cpuClockShift = con.cpuClockShiftNext;
        }
        if (machine.RunFlags & RunFlagLineDone) {
            con.lineClocksLeft += LineClocks;
            const int32_t cycles = con.lineClocksLeft >> con.cpuClockShift;
            con.lineClocksLeft -= cycles << con.cpuClockShift;
            machine.cycleBudget += cycles;
            if (render_line_hardware(con)) {
                con.frameHandedOver = true;
                return;
            }
            vdc_line_events_hardware(con);
            EndLine(con);
        }
        EndPassHardware(con);
    } while (machine.RunFlags == 0);
}

#include "core/scheduler.h"

#include "core/cpu.h"
#include "core/host.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "video/renderer.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

uint16_t RunScanlines() {
    do {
        ExecuteLine();
        if (machine.RunFlags & RunFlagLineDone) {
            render_line();
            vdc_line_events();
            if (HostKeyDown(VK_ESCAPE))
                machine.RunFlags |= RunFlagStop;
            machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        }
        // Also after a stop: a pending request is still entered, so the
        // reported PC is then the handler's.
        TakePendingInterrupt();
    } while (machine.RunFlags == 0);
    return machine.PC;
}

// The CPU's budget tells the cycles a pass ran; at the low speed each costs
// four clocks. A line holds LineClocks clocks: the scheduler hands them to
// the CPU in its current cycles, the clocks a low-speed cycle leaves over
// kept for the next line. A speed change ends the pass, so the cycles before
// it are counted at the old speed and the rest of the line is converted.
// The timer is brought up to date at the end of each pass and wherever a
// program touches it; a pass ends by the cycle the timer next requests in,
// so that request too is entered between instructions.
void CatchUpTimer() {
    RunTimer((timerMark - machine.cycleBudget) << cpuClockShift);
    timerMark = machine.cycleBudget;
}

uint16_t RunScanlinesHardware() {
    timerMark = machine.cycleBudget;
    do {
        const int32_t untilTimer = TimerCyclesToRequest(cpuClockShift);
        const int32_t heldBack = untilTimer < machine.cycleBudget ? machine.cycleBudget - untilTimer : 0;
        machine.cycleBudget -= heldBack;
        timerMark -= heldBack;
        ExecuteLineHardware();
        CatchUpTimer();
        machine.cycleBudget += heldBack;
        if (machine.cycleBudget > 0)  // only the part up to the timer's request was spent
            machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        if (cpuClockShiftNext > cpuClockShift) {
            // Clocks short of a whole low-speed cycle wait in lineClocksLeft.
            const int shift = cpuClockShiftNext - cpuClockShift;
            lineClocksLeft += (machine.cycleBudget & ((1 << shift) - 1)) << cpuClockShift;
            machine.cycleBudget >>= shift;
            cpuClockShift = cpuClockShiftNext;
        } else if (cpuClockShiftNext < cpuClockShift) {
            machine.cycleBudget *= 1 << (cpuClockShift - cpuClockShiftNext);
            cpuClockShift = cpuClockShiftNext;
        }
        if (machine.RunFlags & RunFlagLineDone) {
            lineClocksLeft += LineClocks;
            const int32_t cycles = lineClocksLeft >> cpuClockShift;
            lineClocksLeft -= cycles << cpuClockShift;
            machine.cycleBudget += cycles;
            render_line_hardware();
            vdc_line_events_hardware();
            if (HostKeyDown(VK_ESCAPE))
                machine.RunFlags |= RunFlagStop;
            machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        }
        machine.RunFlags &= static_cast<uint16_t>(~RunFlagPassEnd);
        timerMark = machine.cycleBudget;  // an interrupt's entry counts in the next pass
        TakeUnmaskedInterrupt();
    } while (machine.RunFlags == 0);
    return machine.PC;
}

void RunMachine() { scanlineLoop(); }

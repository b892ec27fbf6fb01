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

// The CPU's budget tells the cycles a pass ran: ExecuteLine adds LineCycles
// when it ends a line, the overshoot carried. The timer sees them at the end
// of the pass, so it steps at most a line late.
uint16_t RunScanlinesHardware() {
    do {
        const int32_t budget = machine.cycleBudget;
        ExecuteLine();
        int32_t cycles = budget - machine.cycleBudget;
        if (machine.RunFlags & RunFlagLineDone) {
            cycles += LineCycles;
            render_line_hardware();
            vdc_line_events_hardware();
            if (HostKeyDown(VK_ESCAPE))
                machine.RunFlags |= RunFlagStop;
            machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        }
        RunTimer(cycles);
        TakeUnmaskedInterrupt();
    } while (machine.RunFlags == 0);
    return machine.PC;
}

void RunMachine() { scanlineLoop(); }

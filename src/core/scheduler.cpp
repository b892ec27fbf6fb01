#include "core/scheduler.h"

#include "core/cpu.h"
#include "core/host.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "video/renderer.h"
#include "video/vdc.h"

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

void RunMachine() { RunScanlines(); }

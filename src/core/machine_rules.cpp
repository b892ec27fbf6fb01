/*
 * Re-points the I/O decoder and the scanline loop, then clears what the previous run left in the
 * open bus, the TMA latch and the VCE control byte.
 */
#include "core/machine_rules.h"

#include <cstring>

#include "core/cpu.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/scheduler.h"
#include "video/vce.h"
#include "video/vdc_hardware.h"

void SelectMachineRules(bool hardware) {
    if (hardware) {
        ioDecoder = {ReadIoHardware, WriteIoHardware};
        scanlineLoop = RunScanlinesHardware;
        // The chip starts at its low speed.
        cpuClockShift = cpuClockShiftNext = LowSpeedShift;
        // The budget holds whole CPU cycles, the remainder the clocks left over: with a shift of
        // 2, 455 clocks give 113 cycles and 3 clocks.
        lineClocksLeft = LineClocks % (1 << LowSpeedShift);
        machine.cycleBudget = LineClocks >> LowSpeedShift;
    } else {
        ioDecoder = {ReadIo, WriteIo};
        scanlineLoop = RunScanlines;
    }
    std::memset(&ioOpenBus, 0, sizeof ioOpenBus);
    tmaLatch = 0;
    vce.control = 0;
    palette_pairs_rebuild_all(hardware);
    vdc_hardware_reset();
}

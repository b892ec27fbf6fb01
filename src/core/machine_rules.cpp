/*
 * Points the console at one of two constant rule sets, each an I/O decoder with its scanline loop,
 * and clears the state that goes with the choice.
 */
#include "core/machine_rules.h"

#include <cstring>

#include "core/console.h"
#include "core/cpu.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/scheduler.h"
#include "video/vce.h"
#include "video/vdc_hardware.h"

const RuleSet DescribedRules = {Rules::Described, ReadIo, WriteIo, RunScanlines};
const RuleSet ChipRules = {Rules::Chip, ReadIoHardware, WriteIoHardware, RunScanlinesHardware};

void SelectMachineRules(Console& con, Rules rules) {
    const bool hardware = rules == Rules::Chip;
    con.rules = hardware ? &ChipRules : &DescribedRules;
    if (hardware) {
        // The chip starts at its low speed.
        con.cpuClockShift = con.cpuClockShiftNext = LowSpeedShift;
        // At a shift of 2, 455 clocks make 113 cycles with 3 clocks left over; a ResetCpu after
        // this would put LineCycles back in the budget.
        con.lineClocksLeft = LineClocks % (1 << LowSpeedShift);
        con.machine.cycleBudget = LineClocks >> LowSpeedShift;
    }
    std::memset(&con.ioOpenBus, 0, sizeof con.ioOpenBus);
    con.tmaLatch = 0;
    con.vce.control = 0;
    palette_pairs_rebuild_all(con, hardware);
    con.soundClocks = 0;
    con.soundFrames = 0;
    if (hardware)
        chip_psg_reset(con.chipPsg);
    vdc_hardware_reset(con);
}

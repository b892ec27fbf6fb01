/*
 * Resets global state in place, so pointers and references to the records themselves stay valid.
 * The cartridge pages go first, then the processor and memory state, then the devices.
 */
#include "core/console_reset.h"

#include <cstring>
#include <memory>

#include "core/cartridge.h"
#include "core/cpu.h"
#include "core/cpu_core.h"
#include "core/emulator_run.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/scheduler.h"
#include "input/joypad.h"
#include "sound/psg.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

// A record whose program-start value is all zero (some hold atomics, which
// cannot be assigned whole).
template <typename T>
void Zero(T& record) {
    std::destroy_at(&record);
    // With no arguments this value-initialises, so plain members without an initialiser become
    // zero instead of staying indeterminate.
    std::construct_at(&record);
}

}  // namespace

void ResetConsole() {
    // Without a cartridge this frees a null pointer, which does nothing, so a repeated reset is
    // harmless.
    FreeCartridge();
    Zero(options);
    Zero(runOutcome);

    machine = MachineAtProgramStart;
    cpuClockShift = 0;
    cpuClockShiftNext = 0;
    tmaLatch = 0;
    zeroPage = {};
    timerClocksLeft = 0;
    scanlineLoop = RunScanlines;
    lineClocksLeft = 0;
    timerMark = 0;

    std::memset(ramBlock, 0, sizeof ramBlock);
    std::memset(bramPage, 0, sizeof bramPage);
    std::memset(scratchPage, 0, sizeof scratchPage);
    // LoadCartridge pointed readBank into the pages freed above; clearing the tables drops those
    // dangling pointers.
    bankTables = {};
    std::memset(errorText, 0, sizeof errorText);
    Zero(ioOpenBus);
    ioDecoder = {ReadIo, WriteIo};

    Zero(vdc);
    Zero(vdcHw);
    Zero(vce);
    Zero(patternCache);
    Zero(frameBuffer);
    sprites_reset();
    Zero(psg);
    Zero(pad);
}

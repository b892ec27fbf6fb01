#include "core/scheduler.h"

#include "core/machine_state.h"

// Not emulated yet: the CPU arrives with its interpreter.
uint16_t RunScanlines() { return machine.PC; }
void RunMachine() { RunScanlines(); }

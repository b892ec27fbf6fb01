#include "core/interrupts.h"

// Not emulated yet: the CPU arrives with its interpreter.
void ResetCpu() {}
void EnterInterrupt(uint16_t) {}

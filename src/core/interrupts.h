// CPU reset and interrupt entry.
//
//   ResetCpu         registers, controller bytes and budget to their reset values
//   EnterInterrupt   stacks PC - 1 and P, sets I, jumps through a vector
#pragma once

#include <cstdint>

void ResetCpu();
void EnterInterrupt(uint16_t vectorOffset);

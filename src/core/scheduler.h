// The scanline loop: one line of CPU cycles, then the line's work (render,
// VDC events, Escape), then at most one pending interrupt, until RunFlags
// holds a stop bit.
//
//   RunMachine     runs until RunFlags holds a stop bit
//   RunScanlines   the loop itself; returns the PC at the stop
#pragma once

#include <cstdint>

void RunMachine();
uint16_t RunScanlines();

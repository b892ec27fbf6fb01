// The scanline loop: CPU line, render, VDC events, Escape, interrupts.
//
//   RunMachine     runs until RunFlags holds a stop bit
//   RunScanlines   the loop itself; returns the PC at the stop
#pragma once

#include <cstdint>

void RunMachine();
uint16_t RunScanlines();

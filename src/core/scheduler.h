// The scanline loop: one line of CPU cycles, then the line's work (render,
// VDC events, Escape), then at most one pending interrupt, until RunFlags
// holds a stop bit.
//
//   RunMachine     runs until RunFlags holds a stop bit, through scanlineLoop
//   RunScanlines   the loop itself; returns the PC at the stop
//   RunScanlinesHardware   the loop under the chip's rules (-hw): LineClocks
//                  clocks a line at the CPU's speed (CSL/CSH), the timer counts
//                  the clocks each pass ran, the mask holds requests back
//   lineClocksLeft the clocks a low-speed line leaves over for the next
//   timerMark, CatchUpTimer   the budget up to which the timer has counted;
//                  counts it on to the budget now (the registers' accesses)
//   scanlineLoop   the loop the run uses, chosen at reset
#pragma once

#include <cstdint>

void RunMachine();
uint16_t RunScanlines();
uint16_t RunScanlinesHardware();

inline uint16_t (*scanlineLoop)() = RunScanlines;
inline int32_t lineClocksLeft;
inline int32_t timerMark;
void CatchUpTimer();

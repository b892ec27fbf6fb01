// The scanline loop: one line of CPU cycles, then the line's work (render,
// VDC events, the stop request), then at most one pending interrupt, until
// a frame is finished or RunFlags holds a stop bit. A finished frame ends the
// loop right where the picture is complete; the rest of that line's work
// runs first thing in the next call, so a frame boundary changes nothing of
// what the machine does.
//
//   RunScanlines   the loop under the described rules: LineCycles a line
//   RunScanlinesHardware   the loop under the chip's rules (-hw): LineClocks
//                  clocks a line at the CPU's speed (CSL/CSH), the timer counts
//                  the clocks each pass ran, the mask holds requests back
//   CatchUpTimer   counts the timer on to the budget now (the registers' accesses);
//                  Console::timerMark is the budget up to which it has counted
#pragma once

#include <cstdint>

struct Console;

void RunScanlines(Console& con);
void RunScanlinesHardware(Console& con);
void CatchUpTimer(Console& con);

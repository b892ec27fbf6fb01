// One process for many test cases: before each case every process-wide record
// of the front end and the headless platform goes back to its program-start
// value, so cases pass alone, together and in any order. (Each case makes its
// own Console: support/fresh_console.h.)
//
//   ResetToProgramStart   the front end, then the platform
//
// program_start.cpp also registers a listener that calls it as each case
// starts, before its fixture is made; each program of the headless platform
// links it.
#pragma once

void ResetToProgramStart();

// The console as the program found it at start-up, for a process that runs
// the console more than once (the tests, one case after another).
//
//   ResetConsole   every record of the core and the devices to its program-start
//                  value; a loaded cartridge is freed
#pragma once

void ResetConsole();

// The front end's entry for orbek.exe's WinMain. GCC refuses the front end's
// C++ WinMain(int) in a file that also sees the C WinMain of windows.h, so
// the two meet through this function, defined where windows.h is not seen.
//
//   RunFrontEnd   WinMain(showCommand) of frontend/app_entry.h, a run that
//                 fails told in a dialog; the program's exit status
#pragma once

int RunFrontEnd(int showCommand);

// orbek.exe: the emulator as a 32-bit Windows program on the Win32 services.
// The front end takes the command line again from the platform as a whole.
#ifdef _WIN32
#include "apps/front_end_entry.h"
#include "platform/win32/windows_api.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) { return RunFrontEnd(showCommand); }
#endif

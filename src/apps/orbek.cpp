// orbek [cartridge] [words...]: the emulator in a window with its menu bar,
// on the Linux desktop (SDL) or as the 32-bit Windows program (Win32). The
// front end takes the words from the platform.
#ifdef _WIN32
#include "apps/front_end_entry.h"
#include "platform/win32/windows_api.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) { return RunFrontEnd(showCommand); }
#else
#include "frontend/app_entry.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

int main(int argc, char** argv) {
    platform::sdl::StartProgram(argc, argv);
    return WinMain(platform::SW_SHOWDEFAULT);
}
#endif

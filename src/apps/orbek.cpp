// orbek [cartridge] [words...]: the emulator on the Linux desktop, in an SDL
// window with its menu bar. The words are the program's command line, as the
// front end reads it.
#include "frontend/app_entry.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

int main(int argc, char** argv) {
    platform::sdl::StartProgram(argc, argv);
    return WinMain(platform::SW_SHOWDEFAULT);
}

// orbek [cartridge] [words...]: the emulator in a window with its menu bar,
// on the Linux desktop (SDL) or as the 32-bit Windows program (Win32). The
// front end takes the words from the platform. On Linux the player's features
// join it: the Game menu and its keys, dropped files, the settings file.
#include "exec6280/exec6280_log.h"
#include "frontend/debug_log.h"

namespace {

// The exported CPU component's diagnostics join the program's own.
void ComponentLog(const char* line) { DebugLog("%s", line); }

}  // namespace

#ifdef _WIN32
#include "apps/front_end_entry.h"
#include "platform/win32/windows_api.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    SetExec6280LogSink(ComponentLog);
    return RunFrontEnd(showCommand);
}
#else
#include "frontend/app_entry.h"
#include "frontend/front_end.h"
#include "frontend/stop_report.h"
#include "platform/platform.h"
#include "platform/sdl/command_keys.h"
#include "platform/sdl/menu_bar.h"
#include "platform/sdl/sdl_platform.h"
#include "player/game_commands.h"
#include "player/game_menu.h"
#include "player/player.h"
#include "player/preference_windows.h"
#include "player/preferences.h"

namespace {

void OpenDroppedFile(const char* path) { player::OpenDroppedFile(path); }

bool SlotPicture(uint32_t command, platform::sdl::MenuItemPicture& picture) {
    uint32_t serial = 0;
    const Picture* thumbnail = player::SlotThumbnail(command, serial);
    if (!thumbnail)
        return false;
    picture = {thumbnail->width, thumbnail->height, thumbnail->rgb.data(), serial};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SetExec6280LogSink(ComponentLog);
    platform::sdl::Platform platform;  // outlives the front end and the player, which use it
    FrontEnd frontEnd;
    player::Player player;
    platform::sdl::StartProgram(argc, argv);
    player::StartPreferences();
    player::StartPlayer({player::CurrentSettings, player::ChangeSettings, player::OpenSettingsWindow,
                         player::OpenKeyboardAndPadWindow, platform::sdl::ToggleDesktopFullScreen,
                         platform::sdl::DesktopFullScreen});
    platform::sdl::SetKeyCommands(player::GameKeys, player::GameKeyCount);
    platform::sdl::SetDropFileHandler(OpenDroppedFile);
    platform::sdl::SetMenuItemPictureSource(SlotPicture);
    WinMain(platform::SW_SHOWDEFAULT);
    player::SavePreferencesAtExit();
    return DesktopExitStatus(frontEnd.runOutcome);
}
#endif

/*
 * Sets the Ctrl+O shortcut and the emulator's entry before WinMain runs, then derives the exit
 * status from the outcome that run leaves.
 */
#include "apps/front_end_entry.h"

#include "frontend/app_entry.h"
#include "frontend/menu.h"
#include "frontend/stop_report.h"
#include "platform/win32/command_keys.h"

namespace {

constexpr platform::KeyCommand Keys[] = {{platform::KeyO, platform::KeyModifierControl, ID_FILE_OPEN}};

}  // namespace

int RunFrontEnd(int showCommand) {
    platform::win32::SetKeyCommands(Keys, 1);
    emulatorEntry = RunReportingStops;
    WinMain(showCommand);
    return DesktopExitStatus(runOutcome);
}

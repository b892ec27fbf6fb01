#include "apps/front_end_entry.h"

#include "frontend/app_entry.h"
#include "frontend/stop_report.h"

int RunFrontEnd(int showCommand) {
    emulatorEntry = RunReportingStops;
    WinMain(showCommand);
    return DesktopExitStatus(runOutcome);
}

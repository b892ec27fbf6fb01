/*
 * Hands the show command to WinMain and returns its result unchanged.
 */
#include "apps/front_end_entry.h"

#include "frontend/app_entry.h"

int RunFrontEnd(int showCommand) { return WinMain(showCommand); }

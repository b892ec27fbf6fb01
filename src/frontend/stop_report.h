// What the user is told when a run ends on a failure: the cartridge did not
// load, or the emulated program stopped on an error. The console's own lines
// on standard output stay as they are; these are for the desktop's dialog
// and the programs' exit statuses.
//
//   ExitNormal, ExitNotLoaded, ExitEmulationError   the exit statuses
//   DesktopExitStatus      the status a desktop program ends with after a run
//   RunFailed              the run did not load its cartridge or stopped on an error
//   HardwareModeWouldRun   the stop is one the chip's rules do not make
//   StopReportText         the dialog's text: what happened, in words
//   AskAfterStop           the dialog; true when the user asks for Hardware Mode
//   RunReportingStops      RunEmulator, the dialog after a failed run, and
//                          the run again under -hw when asked
#pragma once

#include <string>

#include "frontend/emulator_run.h"
#include "platform/platform.h"

inline constexpr int ExitNormal = 0;
inline constexpr int ExitNotLoaded = 3;
inline constexpr int ExitEmulationError = 5;

int DesktopExitStatus(const RunOutcome& outcome);
bool RunFailed(const RunOutcome& outcome);
bool HardwareModeWouldRun(const RunOutcome& outcome);

// cartridge: the path the run was given.
std::string StopReportText(const RunOutcome& outcome, const std::string& cartridge);

// The dialog, owned by the window; the Hardware Mode button only where
// HardwareModeWouldRun. afterwards: what the other button leads to ("Close",
// "Back to the game").
bool AskAfterStop(platform::Window* owner, const RunOutcome& outcome, const std::string& cartridge,
                  const char* afterwards);

int RunReportingStops(int argc, const char* const* argv);

// A console of the case's own that the front end takes for the running one,
// as during a run: the presenter, the overlay, the menu commands and the
// player's features read and draw into it. Between runs no console runs.
//
//   RunningConsole   owns a fresh Console, `con`, and is runningConsole for its life
#pragma once

#include "frontend/emulator_run.h"
#include "support/fresh_console.h"

namespace orbek_test {

struct RunningConsole {
    explicit RunningConsole(const ConsoleOptions& options = {}) : fresh(options) { runningConsole = &con; }
    ~RunningConsole() { runningConsole = nullptr; }
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;
    FreshConsole fresh;
    Console& con = fresh.con;
};

}  // namespace orbek_test

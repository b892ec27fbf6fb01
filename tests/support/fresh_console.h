// A console of a test case's own, as the machine is when it is switched on:
// constructed per case, on the heap (it holds the whole machine).
//
//   FreshConsole   owns one Console; `con` is it
#pragma once

#include <memory>

#include "core/console.h"

namespace orbek_test {

struct FreshConsole {
    explicit FreshConsole(const ConsoleOptions& options = {}) : owned(std::make_unique<Console>(options)) {}
    std::unique_ptr<Console> owned;
    Console& con = *owned;
};

}  // namespace orbek_test

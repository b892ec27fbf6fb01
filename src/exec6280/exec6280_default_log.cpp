// The shared library's sink, set as it is loaded: the debug log ("debug.txt").
#include "exec6280/exec6280_log.h"
#include "frontend/debug_log.h"

namespace {

void ToDebugLog(const char* line) { DebugLog("%s", line); }

const bool installed = [] {
    SetExec6280LogSink(ToDebugLog);
    return true;
}();

}  // namespace

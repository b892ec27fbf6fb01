#include "exec6280/exec6280_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

// Components run on any thread; the sink is set once at start-up.
std::atomic<Exec6280LogSink> logSink{nullptr};

}  // namespace

void SetExec6280LogSink(Exec6280LogSink sink) { logSink.store(sink, std::memory_order_release); }

void Exec6280Log(const char* format, ...) {
    const Exec6280LogSink sink = logSink.load(std::memory_order_acquire);
    if (!sink)
        return;
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
}

#include "frontend/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex logLock;
FILE* logFile;

}  // namespace

void DebugLog(const char* format, ...) {
    char text[DebugLogBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // No debugger channel on this platform: the file alone receives the text.
    std::lock_guard<std::mutex> hold(logLock);
    if (!logFile)
        logFile = std::fopen("debug.txt", "w");  // retried with every message until it opens
    if (logFile) {
        std::fputs(text, logFile);
        std::fflush(logFile);  // complete even if the program ends abruptly
    }
}

void DebugLogResult(int32_t result) {
    DebugLog("%s (%08X)\n", result < 0 ? "failed" : "succeeded", static_cast<uint32_t>(result));
}

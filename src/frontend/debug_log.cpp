#include "frontend/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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

#ifdef _WIN32
    OutputDebugStringA(text);  // shown by an attached debugger
#endif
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

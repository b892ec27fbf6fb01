#include "frontend/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/safe_file.h"
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::mutex logLock;
FILE* logFile;
bool refusalReported;  // a non-regular "debug.txt" is named once, not per message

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
    if (!logFile) {
        int error = 0;
        logFile = OpenRegularFile("debug.txt", "w", &error);  // retried with every message until it opens
        if (!logFile && error == FileNotRegular && !refusalReported) {
            ReportRefusedFile("debug.txt");
            refusalReported = true;
        }
    }
    if (logFile) {
        std::fputs(text, logFile);
        std::fflush(logFile);  // complete even if the program ends abruptly
    }
}

void DebugLogResult(int32_t result) {
    DebugLog("%s (%08X)\n", result < 0 ? "failed" : "succeeded", static_cast<uint32_t>(result));
}

void CloseDebugLog() {
    std::lock_guard<std::mutex> hold(logLock);
    if (logFile)
        std::fclose(logFile);
    logFile = nullptr;
    refusalReported = false;
}

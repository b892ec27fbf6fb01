// Diagnostics the user normally does not see, appended to "debug.txt" in the
// current directory (and to an attached debugger, where the platform has one).
//
//   DebugLog         printf-style; the file is created on the first message
//   DebugLogResult   "succeeded (XXXXXXXX)\n" or "failed (XXXXXXXX)\n"
//   CloseDebugLog    closes the file; the next message creates it again
//
// A library of its own: the front end and the CPU component both write here.
#pragma once

#include <cstdint>

inline constexpr int DebugLogBufferSize = 512;

// Messages of 512 bytes or more are cut to 511 bytes.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugLogResult(int32_t result);
void CloseDebugLog();

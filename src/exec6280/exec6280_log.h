// Where the component's diagnostics go: one finished line at a time to a sink
// the host program gives it (orbek's debug log). The shared library gives its
// own default, the debug log, so a program that only calls EclCreate6280
// still finds the lines in "debug.txt"; linked statically, the component says
// nothing until given a sink. Not exported.
//
//   Exec6280LogSink, SetExec6280LogSink   the sink; null: lines are dropped
//   Exec6280Log                           printf-style, to the sink
#pragma once

using Exec6280LogSink = void (*)(const char* line);

void SetExec6280LogSink(Exec6280LogSink sink);
void Exec6280Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

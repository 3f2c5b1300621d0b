#include "timer_resolution.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int TRACE_LINE_SIZE = 48;

// With PLANETSHOT_TRACE_TIMER set, each call is written to stdout, so that a
// test sees the resolution given back on every way out (ESC, a close, a
// signal). Written at once: an end by a signal flushes no buffer.
void trace(const char *call, unsigned int milliseconds) {
    static const bool tracing = std::getenv("PLANETSHOT_TRACE_TIMER") != nullptr;
    if (!tracing) return;
    char line[TRACE_LINE_SIZE];
    int n = snprintf(line, sizeof line, "%s(%u)\n", call, milliseconds);
    if (n > 0 && write(STDOUT_FILENO, line, size_t(n)) < 0) {
        // nothing to be done: the trace is only for tests
    }
}

}  // namespace

// X11 (Linux): the kernel's timers already have the resolution the game needs.
TimerResult timeBeginPeriod(unsigned int milliseconds) {
    trace("timeBeginPeriod", milliseconds);
    return TIMER_RESOLUTION_OK;
}

TimerResult timeEndPeriod(unsigned int milliseconds) {
    trace("timeEndPeriod", milliseconds);
    return TIMER_RESOLUTION_OK;
}

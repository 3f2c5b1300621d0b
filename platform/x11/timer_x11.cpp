// The timer on X11: the library's timer thread and rest() run on the
// kernel's timers, which have millisecond resolution already.
#include "platform.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// With ARCADE_TRACE_MILLISECOND_TIMER set, each hold and release is written
// to stdout, so that a test sees the timer released on every way out (ESC, a
// close, a signal), as Windows needs. Written at once: an end by a signal
// flushes no buffer.
void traceMillisecondTimer(const char *call) {
    static const bool tracing = std::getenv("ARCADE_TRACE_MILLISECOND_TIMER") != nullptr;
    if (!tracing) return;
    const std::string line = std::string(call) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        // nothing to be done: the trace is only for tests
    }
}

}  // namespace

void holdMillisecondTimer() { traceMillisecondTimer("holdMillisecondTimer"); }

void releaseMillisecondTimer() { traceMillisecondTimer("releaseMillisecondTimer"); }

// The library's timer counts the ticks on a thread of its own: a game's wait
// for one is a busy poll.
void waitForTick() {}

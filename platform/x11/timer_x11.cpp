// The timer on X11: the library's timer thread and rest() run on the
// kernel's timers, which have millisecond resolution already.
#include "platform.h"
#include "test_probes.h"

void holdMillisecondTimer() { probeLine(Probe::MillisecondTimer, "holdMillisecondTimer"); }

void releaseMillisecondTimer() { probeLine(Probe::MillisecondTimer, "releaseMillisecondTimer"); }

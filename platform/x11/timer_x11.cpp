// The timer on X11: the library's timer thread and rest() run on the
// kernel's timers, which have millisecond resolution already.
#include "platform.h"
#include "test_probes.h"

void holdMillisecondTimer() { probeLine(Probe::MillisecondTimer, "holdMillisecondTimer"); }

void releaseMillisecondTimer() { probeLine(Probe::MillisecondTimer, "releaseMillisecondTimer"); }

// The library's timer counts the ticks on a thread of its own: a game's wait
// for one is a busy poll.
void waitForTick() {}

#include "timer_resolution.h"

// In a browser the library's timer thread and rest() already sleep with
// millisecond resolution: nothing to ask for.
TimerResult timeBeginPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

TimerResult timeEndPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

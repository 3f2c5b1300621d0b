#include "timer_resolution.h"

// Linux: the kernel's timers already have the resolution the game needs.
TimerResult timeBeginPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

TimerResult timeEndPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

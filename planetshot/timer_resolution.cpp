#include "timer_resolution.h"

// On Windows the real calls come from winmm; this stand-in is for the rest.
#ifndef _WIN32

// Linux: the kernel's timers already have the resolution the game needs.
TimerResult timeBeginPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

TimerResult timeEndPeriod(unsigned int) { return TIMER_RESOLUTION_OK; }

#endif

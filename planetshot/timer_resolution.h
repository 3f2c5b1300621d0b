// Timer resolution for the run.
//
// The game paces itself with the library's timer and pauses 1 ms after each
// frame; both must work at millisecond resolution. On Windows that needs the
// multimedia timer resolution raised for the run, which these two calls do.
// On Linux the library's timer thread and rest() already sleep with
// millisecond resolution, so they have nothing to do and always succeed.
#pragma once

// Result of the two calls; 0 is success.
using TimerResult = unsigned int;
constexpr TimerResult TIMER_RESOLUTION_OK = 0;

// Asks for a timer resolution of `milliseconds` until the matching
// timeEndPeriod with the same value.
TimerResult timeBeginPeriod(unsigned int milliseconds);
TimerResult timeEndPeriod(unsigned int milliseconds);

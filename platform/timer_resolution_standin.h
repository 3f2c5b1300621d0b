// The timer resolution calls where the platform has none of its own (X11,
// the web): each platform's folder defines them as a stand-in that does
// nothing. Included through timer_resolution.h.
#pragma once

// Result of the two calls; 0 is success.
using TimerResult = unsigned int;
constexpr TimerResult TIMER_RESOLUTION_OK = 0;

// Asks for a timer resolution of `milliseconds` until the matching
// timeEndPeriod with the same value.
TimerResult timeBeginPeriod(unsigned int milliseconds);
TimerResult timeEndPeriod(unsigned int milliseconds);

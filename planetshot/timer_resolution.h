// Timer resolution for the run: timeBeginPeriod / timeEndPeriod.
//
// The game paces itself with the library's timer and pauses 1 ms after each
// frame; both must work at millisecond resolution. On Windows that needs the
// multimedia timer resolution raised for the run, which winmm's two calls
// do. Elsewhere the library's timer thread and rest() already sleep with
// millisecond resolution, so a stand-in of the same names does nothing.
#pragma once

#ifdef _WIN32
// winmm's own declarations. <windows.h> comes through the library's
// <winalleg.h>, the form of it that lives with <allegro.h> (both declare a
// BITMAP), and that needs <allegro.h> first.
#include <allegro.h>
#include <winalleg.h>
#include <mmsystem.h>
#else
// Result of the two calls; 0 is success.
using TimerResult = unsigned int;
constexpr TimerResult TIMER_RESOLUTION_OK = 0;

// Asks for a timer resolution of `milliseconds` until the matching
// timeEndPeriod with the same value.
TimerResult timeBeginPeriod(unsigned int milliseconds);
TimerResult timeEndPeriod(unsigned int milliseconds);
#endif

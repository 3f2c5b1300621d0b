// Timer resolution for the run: timeBeginPeriod / timeEndPeriod.
//
// A game that paces itself with the library's timer and pauses 1 ms after
// each frame needs both at millisecond resolution. On Windows that needs the
// multimedia timer resolution raised for the run, which winmm's two calls
// do. Elsewhere the library's timer thread and rest() already sleep with
// millisecond resolution, so a stand-in of the same names does nothing.
#pragma once

// The two calls' declarations, from the platform's folder: the build names
// the header (windows/timer_resolution_windows.h, or the stand-in's
// timer_resolution_standin.h where the platform has no such calls).
#include ARCADE_TIMER_RESOLUTION_HEADER

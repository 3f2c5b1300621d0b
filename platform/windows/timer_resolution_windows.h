// The timer resolution calls on Windows: winmm's own declarations. Included
// through timer_resolution.h. <windows.h> comes through the library's
// <winalleg.h>, the form of it that lives with <allegro.h> (both declare a
// BITMAP), and that needs <allegro.h> first.
#pragma once

#include <allegro.h>
#include <winalleg.h>
#include <mmsystem.h>

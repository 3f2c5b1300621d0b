// The game window's keyboard focus on Windows (sdl/window_focus.h).
#include "window_focus.h"

void watchWindowFocus() {}
bool windowHasFocus() { return true; }
void stopWatchingWindowFocus() {}

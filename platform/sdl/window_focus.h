// Whether the game's window has the keyboard focus, as each desktop
// platform tells it (x11/focus_x11.cpp, windows/focus_windows.cpp): a pad
// plays only the window a keyboard would.
#pragma once

// Starts following the focus; call once the window is open.
void watchWindowFocus();
// Whether the window has the focus now: cheap enough for every reading.
bool windowHasFocus();
// Stops following it. Harmless without watchWindowFocus.
void stopWatchingWindowFocus();

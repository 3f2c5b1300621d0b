// The game window's keyboard focus on Windows (sdl/window_focus.h): the
// window is the foreground one, which the keyboard types into. Asked of
// the library's own window handle at each reading (one call), so there is
// nothing to follow.
#include "window_focus.h"

#include <allegro.h>
#include <winalleg.h>

void watchWindowFocus() {}

bool windowHasFocus() {
    HWND window = win_get_window();
    return window != nullptr && GetForegroundWindow() == window;
}

void stopWatchingWindowFocus() {}

// The game window's keyboard focus on X11 (sdl/window_focus.h): whether keys
// typed now go to the window. The server is asked only when that may have
// changed: on the window's FocusIn and FocusOut (the library's display
// switch callbacks, which its input thread calls), and when the pointer
// crosses the window's edge (the library's _mouse_on), which moves the keys
// where the focus follows the pointer (PointerRoot, as with no window
// manager). Between those a reading compares two numbers.
#include "window_focus.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <xalleg.h>

#include <atomic>

namespace {

// Focus events on the window so far, and as many as the answer below has
// seen.
std::atomic<unsigned> focusEvents{0};
unsigned focusEventsSeen = 0;
int pointerInSeen = -1;
bool focused = false;
bool watching = false;

void onFocusEvent() { focusEvents++; }

// Window `inner` is `outer` or lies within it.
bool within(Display *d, Window inner, Window outer) {
    while (inner != None) {
        if (inner == outer) return true;
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, inner, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (inner == root) return false;
        inner = parent;
    }
    return false;
}

// The server's answer: the focus is in the window, or it follows the
// pointer and the pointer is in the window.
bool keysGoToWindow() {
    Display *d = _xwin.display;
    const Window win = _xwin.wm_window != None ? _xwin.wm_window : _xwin.window;
    if (!d || win == None) return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None) return false;
    if (focus != PointerRoot) return within(d, focus, win);
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    return XQueryPointer(d, win, &root, &child, &rootX, &rootY, &x, &y, &mask) && x >= 0 &&
           y >= 0 && x < SCREEN_W && y < SCREEN_H;
}

}  // namespace

void watchWindowFocus() {
    if (watching) return;
    set_display_switch_callback(SWITCH_IN, onFocusEvent);
    set_display_switch_callback(SWITCH_OUT, onFocusEvent);
    watching = true;
    focusEventsSeen = focusEvents.load() - 1;  // asks at the first reading
}

bool windowHasFocus() {
    if (!watching) return false;
    const unsigned events = focusEvents.load(std::memory_order_relaxed);
    const int pointerIn = _mouse_on;
    if (events == focusEventsSeen && pointerIn == pointerInSeen) return focused;
    // Counted first: an event after the answer asks again.
    focusEventsSeen = events;
    pointerInSeen = pointerIn;
    XLOCK();
    focused = keysGoToWindow();
    XUNLOCK();
    return focused;
}

void stopWatchingWindowFocus() {
    if (!watching) return;
    remove_display_switch_callback(onFocusEvent);
    watching = false;
}

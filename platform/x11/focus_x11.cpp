// The game window's keyboard focus on X11 (sdl/window_focus.h): followed
// through the library's display-switch callbacks, which its input thread
// calls on the window's FocusIn and FocusOut, so that a reading only loads
// a flag. Where it starts, the server is asked once.
#include "window_focus.h"

#include <allegro.h>
#include <xalleg.h>

#include <atomic>

namespace {

std::atomic<bool> focused{false};

void onSwitchIn() { focused = true; }
void onSwitchOut() { focused = false; }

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

// Whether keys typed now go to the window: the focus is in it, or the
// focus follows the pointer (PointerRoot) and the pointer is in it.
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
    // The callbacks first: a change after the question below reaches them.
    set_display_switch_callback(SWITCH_IN, onSwitchIn);
    set_display_switch_callback(SWITCH_OUT, onSwitchOut);
    // Under the library's lock, as its input thread reads the events: a
    // FocusIn or FocusOut read before the answer is older than it.
    XLOCK();
    focused = keysGoToWindow();
    XUNLOCK();
}

bool windowHasFocus() { return focused.load(std::memory_order_relaxed); }

void stopWatchingWindowFocus() {
    remove_display_switch_callback(onSwitchIn);
    remove_display_switch_callback(onSwitchOut);
}

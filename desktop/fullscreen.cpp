#include "fullscreen.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <xalleg.h>
#include <poll.h>

#include <atomic>
#include <thread>

// The library reads its window's events on its own input thread and drops
// the ones it has no use for, so the window's size is watched here through
// a connection of our own: event masks are per connection, and the
// library's reading is left untouched. One thread of our own, woken only by
// the X server or every POLL_MS to see whether it should stop, costs
// nothing per frame, where a check in each game's loop would cost a round
// trip to the server per pass.

namespace {

// How often the watcher looks for the window to appear and for its stop.
const int POLL_MS = 50;
// _NET_WM_STATE's "remove" action.
const long NET_WM_STATE_REMOVE = 0;
// Source indication of a request from a normal application.
const long SOURCE_APPLICATION = 1;

std::atomic<bool> started{false};
std::atomic<bool> stopWatching{false};
std::atomic<bool> finished{false};

// The game's managed window and its size, once the library has opened it;
// None before.
Window openedWindow(int *w, int *h) {
    XLOCK();
    Window win = _xwin.wm_window != None ? _xwin.wm_window : _xwin.window;
    bool open = screen != nullptr && _xwin.display != nullptr && win != None;
    if (open) {
        *w = SCREEN_W;
        *h = SCREEN_H;
    }
    XUNLOCK();
    return open ? win : None;
}

// Asks the window manager to take `first` and `second` off the window's
// state (the message goes to the root window, which always exists, so it
// cannot fail even when the window has just gone).
void removeState(Display *d, Window win, Atom first, Atom second) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = NET_WM_STATE_REMOVE;
    ev.xclient.data.l[1] = long(first);
    ev.xclient.data.l[2] = long(second);
    ev.xclient.data.l[3] = SOURCE_APPLICATION;
    XSendEvent(d, DefaultRootWindow(d), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void watchWindow() {
    int gameW = 0, gameH = 0;
    Window win = None;
    while (!stopWatching && (win = openedWindow(&gameW, &gameH)) == None) poll(nullptr, 0, POLL_MS);
    if (win == None) return;

    XLOCK();
    Display *d = XOpenDisplay(DisplayString(_xwin.display));
    XUNLOCK();
    if (d == nullptr) return;
    XSelectInput(d, win, StructureNotifyMask);
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom maxVert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom maxHorz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    XFlush(d);

    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    while (!stopWatching) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            // The game's window never changes size on its own: anything
            // larger is a manager's fullscreen or maximised state.
            if (ev.type == ConfigureNotify && ev.xconfigure.window == win &&
                (ev.xconfigure.width > gameW || ev.xconfigure.height > gameH)) {
                removeState(d, win, fullscreen, None);
                removeState(d, win, maxVert, maxHorz);
                XFlush(d);
            }
        }
        poll(&fd, 1, POLL_MS);
    }
    XCloseDisplay(d);
}

void watch() {
    watchWindow();
    finished = true;
}

// Runs first in allegro_exit, before the library closes its display. The
// thread is detached, so that a program ending without the library (a
// failed start) is not stopped by a joinable thread left behind.
void stop() {
    stopWatching = true;
    while (!finished) poll(nullptr, 0, 1);
}

}  // namespace

void keepWindowSize() {
    if (started.exchange(true)) return;
    std::thread(watch).detach();
    _add_exit_func(stop, "keepWindowSize");
}

#else

void keepWindowSize() {}

#endif

// Two watches on the game's window once it is open, each a thread of its
// own, started together and stopped together:
//
// - the window watch asks the game's own connection after the window now
//   and then, so that a window destroyed from outside ends even a game that
//   only waits (softland's outcome screen waits for a key, with no window
//   to take it): the error ends the game as any other X error does;
// - the size watch takes back a fullscreen or maximised state that a window
//   manager puts on the window (some do though its size hints forbid
//   growing), so that it shows the game's picture at the game's size rather
//   than in a corner of black. The library reads its window's events on its
//   own input thread and drops the ones it has no use for, so the size is
//   watched through a connection of our own: event masks are per
//   connection, and the library's reading is left untouched. Woken only by
//   the server, or every SIZE_WATCH_POLL_MS to see whether to stop, it costs
//   nothing per frame.
//
// Both wait on a pipe that is closed to stop them: the exit that joins them
// waits for no sleep of theirs to run out.
#include "x11.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

// How often the window watch asks after the window.
const int WINDOW_WATCH_PERIOD_MS = 250;
// How often the size watch looks whether it should stop.
const int SIZE_WATCH_POLL_MS = 50;
// _NET_WM_STATE's "remove" action.
const long NET_WM_STATE_REMOVE = 0;
// Source indication of a request from a normal application.
const long SOURCE_APPLICATION = 1;

// What both watches read of the open window, taken once when they start.
struct OpenWindow {
    Window window = None;
    int w = 0, h = 0;
    std::string displayName;
};
OpenWindow opened;

std::atomic<bool> watching{false};
std::atomic<Display *> sizeWatchDisplay{nullptr};
// Closed (its writing end) to wake both watches for their stop; -1 where
// no pipe could be made, and the watches then see the stop at their next
// look.
int stopPipe[2] = {-1, -1};

//----------------------------------------------------------------------------
// The window watch
//----------------------------------------------------------------------------

void *watchWindowExists(void *) {
    pollfd stop = {stopPipe[0], POLLIN, 0};
    while (watching) {
        XLOCK();
        XWindowAttributes attributes;
        XGetWindowAttributes(_xwin.display, opened.window, &attributes);
        XUNLOCK();
        poll(&stop, 1, WINDOW_WATCH_PERIOD_MS);
    }
    return nullptr;
}

//----------------------------------------------------------------------------
// The size watch
//----------------------------------------------------------------------------

// Asks the window manager to take `first` and `second` off the window's
// state (the message goes to the root window, which always exists).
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

void takeBackState(Display *d, Window win) {
    removeState(d, win, XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False), None);
    removeState(d, win, XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    XFlush(d);
}

// The game's window never changes size on its own: anything larger is a
// manager's fullscreen or maximised state.
bool grown(int w, int h) { return w > opened.w || h > opened.h; }

// Whether the window's _NET_WM_STATE holds fullscreen or maximised: some
// managers keep the state on a window they bring back to its size, or grow
// the window before they set it.
bool stateToTakeBack(Display *d, Window win) {
    const Atom held[] = {XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False),
                         XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                         XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    const long MAX_STATES = 64;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_STATE", False), 0, MAX_STATES, False,
                           XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data != nullptr) {
        const Atom *states = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < n; i++)
            for (Atom a : held) found = found || states[i] == a;
    }
    if (data) XFree(data);
    return found;
}

void *watchWindowSize(void *) {
    Display *d = XOpenDisplay(opened.displayName.c_str());
    if (d == nullptr) return nullptr;
    sizeWatchDisplay = d;
    const Window win = opened.window;
    XSelectInput(d, win, StructureNotifyMask | PropertyChangeMask);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    // A state put on the window before the watch listened shows only in
    // its size and its state now.
    XWindowAttributes attributes;
    bool gone = !XGetWindowAttributes(d, win, &attributes);
    if (!gone && (grown(attributes.width, attributes.height) || stateToTakeBack(d, win)))
        takeBackState(d, win);

    pollfd fds[] = {{ConnectionNumber(d), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    while (watching && !gone) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == DestroyNotify && ev.xdestroywindow.window == win) gone = true;
            if ((ev.type == ConfigureNotify && ev.xconfigure.window == win &&
                 grown(ev.xconfigure.width, ev.xconfigure.height)) ||
                (ev.type == PropertyNotify && ev.xproperty.window == win &&
                 ev.xproperty.atom == state && stateToTakeBack(d, win)))
                takeBackState(d, win);
        }
        poll(fds, 2, SIZE_WATCH_POLL_MS);
    }
    // Errors still in flight are the watch's until its connection is gone.
    XCloseDisplay(d);
    sizeWatchDisplay = nullptr;
    return nullptr;
}

//----------------------------------------------------------------------------
// Started and stopped together
//----------------------------------------------------------------------------

pthread_t windowWatch, sizeWatch;
bool windowWatchRuns = false, sizeWatchRuns = false;

void closePipeEnd(int &end) {
    if (end >= 0) close(end);
    end = -1;
}

// First in the library's shut-down, before it closes its display under the
// window watch.
void stopWatches() {
    watching = false;
    closePipeEnd(stopPipe[1]);
    if (windowWatchRuns) pthread_join(windowWatch, nullptr);
    if (sizeWatchRuns) pthread_join(sizeWatch, nullptr);
    windowWatchRuns = sizeWatchRuns = false;
    closePipeEnd(stopPipe[0]);
}

}  // namespace

void x11::startWatches() {
    if (watching) return;
    XLOCK();
    opened.window = _xwin.wm_window != None ? _xwin.wm_window : _xwin.window;
    opened.displayName = DisplayString(_xwin.display);
    XUNLOCK();
    opened.w = SCREEN_W;
    opened.h = SCREEN_H;
    if (pipe2(stopPipe, O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
    watching = true;
    windowWatchRuns = pthread_create(&windowWatch, nullptr, watchWindowExists, nullptr) == 0;
    sizeWatchRuns = pthread_create(&sizeWatch, nullptr, watchWindowSize, nullptr) == 0;
    _add_exit_func(stopWatches, "stopWatches");
}

bool x11::isWatchConnection(Display *display) {
    return display != nullptr && display == sizeWatchDisplay.load();
}

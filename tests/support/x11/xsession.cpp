/*
 * Runs a game on its own Xvfb server and lets a test play the user in front of it. The constructor
 * starts the server and opens the test's own connection, and launch then starts the game with
 * DISPLAY pointing there. waitForWindow must succeed, or placeWindow be called, before the window
 * is used: the size they store is how later calls find the window again. Each successful find also
 * refreshes the stored place, on which grabs and pointer moves are based. Input goes through
 * XTest, and the game's end is learnt through waitExit, which keeps the status.
 */
#include "xsession.h"

// gtest before Xlib, whose macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// How often a wait looks again.
const double POLL_S = 0.05;

// Shared by all traps and never reset: each trap remembers the count at its start and reports the
// difference, so traps can nest.
int trappedXErrors = 0;
// Returning lets the test carry on, where Xlib's default handler would end the whole process.
int countXError(Display *, XErrorEvent *) {
    trappedXErrors++;
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap()
    : before_(trappedXErrors),
      previous_(reinterpret_cast<int (*)(Display *, void *)>(XSetErrorHandler(countXError))) {}

// Nested traps must end in reverse order, as scopes do, so that each puts back the handler it
// replaced.
XErrorTrap::~XErrorTrap() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_)); }

// Errors arrive asynchronously. The XSync makes the server answer everything sent so far, so an
// error from an earlier request is counted before the subtraction.
int XErrorTrap::errors(_XDisplay *display) const {
    XSync(display, False);
    return trappedXErrors - before_;
}

// Returns the display as ":N", or "" when the pipe fails or Xvfb ends without giving a number. The
// process id goes to *pid separately, as there may be a child to end even when the name is empty.
std::string startXvfb(const std::vector<std::string> &args, int *pid) {
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    *pid = -1;
    // Close-on-exec keeps the reading end out of Xvfb, and both ends out of other programs started
    // meanwhile.
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    // Only the writing end goes to Xvfb.
    fcntl(fds[1], F_SETFD, 0);
    // The descriptor keeps its number across the exec, so it can be passed as plain text.
    Child xvfb{{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"}};
    xvfb.argv.insert(xvfb.argv.end(), args.begin(), args.end());
    *pid = startChild(xvfb);
    // The test's copy of the writing end must go before the read loop: while it is open, an Xvfb
    // that died early would leave the read waiting for ever instead of seeing end of file.
    close(fds[1]);
    std::string number;
    char c;
    while (*pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

XSession::XSession(int depth) {
    // With -noreset the server does not start afresh when its last client leaves. A depth of 16
    // gives the screen "1024x768x16".
    name_ = startXvfb({"-screen", "0", "1024x768x" + std::to_string(depth), "-noreset"}, &xvfbPid_);
    if (name_.empty()) return;
    double end = now() + 10;
    // Tries for up to 10 s. If no connection comes, display_ stays null and launch returns false.
    while (!display_ && now() < end) {
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) sleepSeconds(POLL_S);
    }
}

XSession::~XSession() {
    // A status of 0 or more means waitExit has already collected the game, and its process id may
    // since belong to another process.
    if (gamePid_ > 0 && gameStatus_ < 0) {
        endChild(gamePid_, 0);
    }
    // The test's connection closes before the server ends, since Xlib ends the process when it
    // finds its connection broken.
    if (display_) XCloseDisplay(display_);
    endChild(xvfbPid_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
}

bool XSession::launch(const std::string &exe) {
    return launch(std::vector<std::string>{exe});
}

// Each launch gets a new stderr file, removing the one before, and sets the status back to -1 so
// that waitExit asks about the new process.
bool XSession::launch(const std::vector<std::string> &argv) {
    if (!display_) return false;
    if (!errPath_.empty()) unlink(errPath_.c_str());
    errPath_ = tempFile("arcade-stderr");
    gamePid_ = startChild({argv, {"DISPLAY=" + name_}, errPath_});
    launchedAt_ = now();
    gameStatus_ = -1;
    return gamePid_ > 0;
}

// Looks at all the children of `parent` before going a level deeper, and gives up at depth 0. Size
// alone is not enough here, since a frame's inner windows may match it, so a class is required
// too.
unsigned long findClient(_XDisplay *d, unsigned long parent, int w, int h, int depth) {
    // Other programs' windows (a loader's helper windows, say) may vanish
    // between listing and asking about them: such errors only mean "not
    // this one".
    XErrorTrap vanished;
    Window root, up, *children = nullptr, found = 0;
    unsigned n = 0;
    if (depth == 0 || !XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        XClassHint hint = {};
        // The class is asked for last because a successful answer allocates two strings, which are
        // freed below.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            a.width == w && a.height == h && XGetClassHint(d, children[i], &hint)) {
            found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    for (unsigned i = 0; i < n && !found; i++) found = findClient(d, children[i], w, h, depth - 1);
    if (children) XFree(children);
    return found;
}

// A mapped top-level window of w x h (or the program's window in a window
// manager's frame), or 0; its place on the screen goes to windowX_,
// windowY_.
unsigned long XSession::findWindow(int w, int h) {
    XErrorTrap vanished;
    Window root = DefaultRootWindow(display_), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    // A direct child of the root needs only the right size and to be viewable; this is the case
    // with no window manager.
    if (XQueryTree(display_, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
                a.width == w && a.height == h)
                found = children[i];
        }
        // Under a window manager the game's window sits in its frame, a
        // level or two down: there it is the one that carries a class.
        for (unsigned i = 0; i < n && !found; i++) found = findClient(display_, children[i], w, h);
        if (children) XFree(children);
    }
    Window child;
    // Turns the window's own origin into screen coordinates, whatever frames lie between: a frame
    // at (100, 80) holding the window 4 right and 20 down gives (104, 100). A window that vanished
    // meanwhile counts as not found.
    if (found && !XTranslateCoordinates(display_, found, root, 0, 0, &windowX_, &windowY_, &child))
        found = 0;
    return found;
}

// Stops early if the game ends. The size is stored only on success, and `settle` is a further
// pause after the window is first seen. With a timeout of 0 it returns false without looking.
bool XSession::waitForWindow(int w, int h, double timeout, double settle) {
    double end = now() + timeout;
    while (now() < end && running()) {
        if (findWindow(w, h)) {
            windowW_ = w;
            windowH_ = h;
            sleepSeconds(settle);
            return true;
        }
        sleepSeconds(POLL_S);
    }
    return false;
}

// Sends the message a window manager sends when the user closes a window. True means only that it
// was sent; waitExit tells whether the game obeyed.
bool XSession::closeWindow() {
    Window win = findWindow(windowW_, windowH_);
    if (!win) return false;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(display_, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(display_, win, False, NoEventMask, &ev);
    XFlush(display_);
    return true;
}

// Gives the game's status, or -1 while it runs or if none was started. A child can be collected
// only once, so the first status is kept and later calls return it at once.
int XSession::waitExit(double timeout) {
    if (gamePid_ <= 0) return -1;
    if (gameStatus_ < 0) {
        int raw = 0;
        gameStatus_ = waitChild(gamePid_, timeout, &raw);
        endedBySignal_ = gameStatus_ >= 0 && WIFSIGNALED(raw);
        // This is when the end was noticed, so a test that measures it must already be waiting.
        if (gameStatus_ >= 0) endedAt_ = now();
    }
    return gameStatus_;
}

// Not a mere query: a game that has ended is collected here, and its status and end time recorded.
bool XSession::running() { return gamePid_ > 0 && waitExit(0) < 0; }

std::string XSession::stderrText() const { return readFile(errPath_); }

Image XSession::grab(int x, int y, int w, int h) {
    Image img;
    if (!display_) {
        ADD_FAILURE() << "a grab with no X server";
        return img;
    }
    // A grab that fails (a rectangle off the screen) fails the test: an
    // empty image would pass checks that count what is missing.
    if (!tryGrab(x, y, w, h, &img))
        ADD_FAILURE() << "cannot read " << w << "x" << h << " at (" << windowX_ + x << ", "
                      << windowY_ + y << ") of " << name_;
    return img;
}

// Reads the root window at the last known place of the game's window, so it sees what is on the
// screen, including anything covering the game. The place is not looked up again here. On failure
// the image is left as a default one.
bool XSession::tryGrab(int x, int y, int w, int h, Image *image) {
    Image &img = *image;
    img = Image{};
    if (!display_) return false;
    // Without the trap, a rectangle off the screen would raise an X error that ends the test
    // process.
    XErrorTrap trap;
    XImage *xi = XGetImage(display_, DefaultRootWindow(display_), windowX_ + x, windowY_ + y, w, h,
                           AllPlanes, ZPixmap);
    if (!xi || trap.errors(display_)) {
        if (xi) XDestroyImage(xi);
        return false;
    }
    img.w = w;
    img.h = h;
    img.px.reserve(w * h);
    // 24-bit pixels in 32-bit words of this machine's byte order: read
    // straight from the image, fast enough to poll a window tick by tick.
    const uint32_t probe = 1;
    const int native = *reinterpret_cast<const unsigned char *>(&probe) == 1 ? LSBFirst : MSBFirst;
    if (xi->depth == 24 && xi->bits_per_pixel == 32 && xi->byte_order == native) {
        for (int j = 0; j < h; j++) {
            // Rows are stepped by bytes_per_line, since a row may be padded beyond its pixels.
            const auto *row = reinterpret_cast<const uint32_t *>(xi->data + j * xi->bytes_per_line);
            // With the usual masks, 0x00ff8040 gives {255, 128, 64}.
            for (int i = 0; i < w; i++)
                img.px.push_back({int((row[i] & xi->red_mask) >> 16),
                                  int((row[i] & xi->green_mask) >> 8),
                                  int(row[i] & xi->blue_mask)});
        }
        XDestroyImage(xi);
        paletteImage_ = nullptr;
        return true;
    }
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            unsigned long p = XGetPixel(xi, i, j);
            if (xi->depth != 24) {
                img.px.push_back(decodePixel(xi, p));
                continue;
            }
            img.px.push_back({int((p & xi->red_mask) >> 16), int((p & xi->green_mask) >> 8),
                              int(p & xi->blue_mask)});
        }
    XDestroyImage(xi);
    // The palette is cached by the image's address, which the next image may reuse once this one
    // is freed. Forgetting it makes the next grab read the colour map again.
    paletteImage_ = nullptr;
    return true;
}

namespace {
// A channel of a true-colour pixel scaled to 0..255.
int channel(unsigned long pixel, unsigned long mask) {
    // Also keeps the loop below from running for ever, as it looks for a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    unsigned long top = mask >> shift;
    // For the mask 0xf800 the shift is 11 and top is 31, so a red of 16 becomes 16 * 255 / 31 =
    // 131, rounded down; 31 becomes 255.
    return int(((pixel & mask) >> shift) * 255 / top);
}
}  // namespace

// At depths other than 24: a true-colour pixel through its masks, an 8-bit
// one through the installed colour map (the one the player sees), read
// once per grab.
Rgb XSession::decodePixel(XImage *xi, unsigned long pixel) {
    // A palette image has no channel masks, so a red mask marks a true-colour pixel.
    if (xi->red_mask)
        return {channel(pixel, xi->red_mask), channel(pixel, xi->green_mask),
                channel(pixel, xi->blue_mask)};
    if (paletteImage_ != xi) {
        paletteImage_ = xi;
        int n = 0;
        Colormap *maps = XListInstalledColormaps(display_, DefaultRootWindow(display_), &n);
        std::vector<XColor> cells(256);
        // XQueryColors looks up the pixel value set in each cell, so cell i ends up holding the
        // colour of pixel i.
        for (int i = 0; i < 256; i++) cells[i].pixel = i;
        XQueryColors(display_, n > 0 ? maps[0] : DefaultColormap(display_, 0), cells.data(), 256);
        if (maps) XFree(maps);
        palette_.clear();
        // X gives channels in 16 bits; the high byte is the 0..255 value.
        for (const XColor &c : cells) palette_.push_back({c.red >> 8, c.green >> 8, c.blue >> 8});
    }
    return palette_[pixel & 0xff];
}

// Both names are empty when the window is not found or carries no class.
std::pair<std::string, std::string> XSession::windowClass() {
    std::pair<std::string, std::string> names;
    XClassHint hint = {};
    Window win = findWindow(windowW_, windowH_);
    if (win && XGetClassHint(display_, win, &hint)) {
        names = {hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return names;
}

bool XSession::windowIcon(Image *icon, std::vector<bool> *mask) {
    Window win = findWindow(windowW_, windowH_);
    XWMHints *hints = win ? XGetWMHints(display_, win) : nullptr;
    if (!hints) return false;
    bool has = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
    // The ids are copied out before the hints are freed. The pixmaps themselves belong to the
    // game, so they are not freed here.
    Pixmap pixmap = hints->icon_pixmap, bits = hints->icon_mask;
    XFree(hints);
    if (!has) return false;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!XGetGeometry(display_, pixmap, &root, &x, &y, &w, &h, &border, &depth)) return false;
    XImage *xi = XGetImage(display_, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    // The mask is one bit deep, so only plane 1 is read.
    XImage *xm = XGetImage(display_, bits, 0, 0, w, h, 1, XYPixmap);
    if (!xi || !xm) return false;
    icon->w = w;
    icon->h = h;
    icon->px.clear();
    mask->clear();
    Colormap map = DefaultColormap(display_, 0);
    for (unsigned j = 0; j < h; j++)
        for (unsigned i = 0; i < w; i++) {
            XColor c = {};
            c.pixel = XGetPixel(xi, i, j);
            XQueryColor(display_, map, &c);
            icon->px.push_back({c.red >> 8, c.green >> 8, c.blue >> 8});
            mask->push_back(XGetPixel(xm, i, j) != 0);
        }
    XDestroyImage(xi);
    XDestroyImage(xm);
    return true;
}

XSession::Cursor XSession::cursor() {
    Cursor cur;
    XFixesCursorImage *image = XFixesGetCursorImage(display_);
    if (!image) return cur;
    cur.w = image->width;
    cur.h = image->height;
    // Xlib stores each 32-bit ARGB value in an unsigned long, 8 bytes on most 64-bit systems, so
    // the values are copied one by one and not as raw bytes.
    cur.argb.assign(image->pixels, image->pixels + cur.w * cur.h);
    XFree(image);
    return cur;
}

void XSession::killServer() {
    // The test must let go of its own connection first, or losing the server would end the test
    // along with the game. The null display_ then makes later grabs and launches fail.
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (xvfbPid_ > 0) {
        // As at a logout: the server ends and drops every connection.
        endChild(xvfbPid_);
        xvfbPid_ = -1;
    }
}

// XTest input passes through the server like a real key press, so it reaches whichever window has
// the focus. The flush is needed because no reply is awaited and the request could otherwise sit
// in the buffer.
void XSession::keyDown(unsigned long keysym) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, 0);
    XFlush(display_);
}

void XSession::keyUp(unsigned long keysym) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, 0);
    XFlush(display_);
}

void XSession::holdKey(unsigned long keysym, double seconds) {
    keyDown(keysym);
    sleepSeconds(seconds);
    keyUp(keysym);
}

// The key stays down for the whole wait, so a game that samples the keyboard once a frame cannot
// miss it. It is released afterwards even on a timeout, when the result is -1.
int XSession::holdKeyUntilExit(unsigned long keysym, double timeout) {
    keyDown(keysym);
    int status = waitExit(timeout);
    if (display_) keyUp(keysym);
    return status;
}

// Relative to the window's last known place; movePointerOnScreen takes screen coordinates instead.
void XSession::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, 0, windowX_ + x, windowY_ + y, 0);
    XFlush(display_);
}

void XSession::buttonDown(int button) {
    XTestFakeButtonEvent(display_, button, True, 0);
    XFlush(display_);
}

void XSession::buttonUp(int button) {
    XTestFakeButtonEvent(display_, button, False, 0);
    XFlush(display_);
}

// Needs no session: the caller's variables decide which display, if any, the program sees. Its
// stderr is read before the file is removed.
int runWithEnvironment(const std::string &exe, const std::vector<std::string> &variables,
                       std::string *err, double timeout) {
    const std::string path = tempFile("arcade-stderr");
    const int status = runChild({{exe}, variables, path}, timeout);
    if (err) *err = readFile(path);
    unlink(path.c_str());
    return status;
}

void XSession::signalGame(int signal) {
    // The check matters because kill takes 0 or -1 as a whole group of processes, the test's own
    // among them.
    if (gamePid_ > 0) kill(gamePid_, signal);
}

// True when the window has the property. 8-bit data goes to `bytes` and 32-bit data to `longs`,
// the other being left empty; 16-bit data leaves both empty.
bool XSession::windowProperty(const char *name, std::string *type, std::string *bytes,
                              std::vector<unsigned long> *longs) {
    Window win = findWindow(windowW_, windowH_);
    if (!win) return false;
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char *data = nullptr;
    // Up to 4 MB, more than any icon set holds.
    const long MAX_LONGS = 1 << 20;
    // A property that is not there still returns Success, with the type None, so both are checked.
    if (XGetWindowProperty(display_, win, XInternAtom(display_, name, False), 0, MAX_LONGS, False,
                           AnyPropertyType, &actual, &format, &n, &left, &data) != Success ||
        actual == None) {
        if (data) XFree(data);
        return false;
    }
    char *typeName = XGetAtomName(display_, actual);
    *type = typeName ? typeName : "";
    if (typeName) XFree(typeName);
    bytes->clear();
    longs->clear();
    if (format == 8) bytes->assign(reinterpret_cast<char *>(data), n);
    if (format == 32) {
        // Xlib hands over 32-bit items as longs, whatever the size of a long, so reading them as
        // uint32_t would go wrong where a long has 8 bytes.
        const unsigned long *items = reinterpret_cast<unsigned long *>(data);
        longs->assign(items, items + n);
    }
    XFree(data);
    return true;
}

// Applies an Xlib request that takes the game's window, and waits until the
// server has carried it out.
static bool onWindow(Display *display, Window win, int (*request)(Display *, XID)) {
    if (!win) return false;
    request(display, win);
    XSync(display, False);
    return true;
}

// Only the window goes; the game's connection stays open, unlike with killClient.
bool XSession::destroyWindow() {
    return onWindow(display_, findWindow(windowW_, windowH_), XDestroyWindow);
}

bool XSession::killClient() {
    return onWindow(display_, findWindow(windowW_, windowH_), XKillClient);
}

unsigned long XSession::windowId() { return findWindow(windowW_, windowH_); }

// Sets the place and size by hand, without waiting for a window. A later successful find replaces
// the place but keeps the size.
void XSession::placeWindow(int x, int y, int w, int h) {
    windowX_ = x;
    windowY_ = y;
    windowW_ = w;
    windowH_ = h;
}

// Climbs from `inner` through its parents until it meets `outer`; a window counts as within
// itself. Reaching the root first, or a window that has vanished, gives false.
bool within(Display *d, unsigned long inner, unsigned long outer) {
    for (Window w = inner; w != None;) {
        if (w == outer) return true;
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (w == root) return false;
        w = parent;
    }
    return false;
}

namespace {
// The innermost window under the pointer.
Window underPointer(Display *d) {
    Window w = DefaultRootWindow(d);
    for (;;) {
        Window root, child = None;
        int rx, ry, wx, wy;
        unsigned mask;
        // Each query names the child that holds the pointer; None means there is nothing deeper.
        if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask) || child == None)
            return w;
        w = child;
    }
}
}  // namespace

bool XSession::keysReachWindow() {
    XErrorTrap vanished;
    const Window win = findWindow(windowW_, windowH_);
    if (!win) return false;
    Window focus = None;
    int revert;
    XGetInputFocus(display_, &focus, &revert);
    // With no focus window the server discards keys.
    if (focus == None) return false;
    // PointerRoot is a special value and not a window, so it must not be passed to `within`.
    if (focus != PointerRoot && within(display_, focus, win)) return true;
    // As the server delivers a key: to the window under the pointer where
    // that lies within the focus window, else to the focus window itself.
    const Window pointed = underPointer(display_);
    // If the focus is on a window manager's frame, keys reach the game only while the pointer is
    // over the game's window; with the pointer elsewhere they go to the frame or another of its
    // windows, and the answer is false.
    const bool toPointed = focus == PointerRoot || within(display_, pointed, focus);
    return toPointed && within(display_, pointed, win);
}

bool XSession::waitForKeyFocus(double timeout) {
    for (double end = now() + timeout;; sleepSeconds(POLL_S)) {
        // Looks before checking the time, so even a timeout of 0 gets one look.
        if (keysReachWindow()) return true;
        if (now() >= end) return false;
    }
}

void XSession::movePointerOnScreen(int x, int y) {
    XTestFakeMotionEvent(display_, 0, x, y, 0);
    XFlush(display_);
}

/*
 * Runs a game under a private Xvfb server, feeds it keys and pointer moves through XTest and reads
 * back the pixels the server shows. The constructor starts the server and connects, launch() forks
 * the game with its output going to a temporary file, and waitForWindow() records the size of the
 * window. Later calls on the window look it up again by that size through findWindow(), which also
 * refreshes the screen offset that grab() and movePointer() add. Child processes are collected by
 * reap(), whose result waitExit() stores. Free functions compare images and run a program without
 * a session.
 */
#include "xsession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Seconds on the steady clock, so a change of the system time cannot stretch or cut a timeout. The
// zero point is arbitrary: only differences between two readings mean anything.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// mkstemp creates the file as well as naming it, which reserves the name until the child opens it
// again by path. Whoever calls this must unlink the file.
std::string tempPath() {
    char buf[] = "/tmp/arcade-stderr-XXXXXX";
    int fd = mkstemp(buf);
    if (fd >= 0) close(fd);
    return buf;
}

// Forks and execs argv with stderr (and stdout) sent to errPath; display
// may be null to start it without one.
int spawn(const std::vector<std::string> &argv, const char *display, const std::string &errPath) {
    // execvp wants a null-terminated array of mutable pointers. These point into argv's own
    // strings, which stay alive until the exec replaces the process.
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // As a desktop starts a program: the end signals at their defaults,
        // whatever the test runner was started with (a background job
        // ignores SIGINT).
        sigset_t none;
        // A blocked signal mask and ignored signals both survive an exec, so they have to be reset
        // here, in the child, before execvp.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            // Both streams share one open file and so one file offset: their output lands in the
            // file in the order written, without one overwriting the other.
            dup2(fd, 2);
            dup2(fd, 1);
        }
        execvp(args[0], args.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // copied from the test process, which would otherwise run or be written twice; the parent
        // sees status 127.
        _exit(127);
    }
    return pid;
}

int spawn(const std::string &exe, const char *display, const std::string &errPath) {
    return spawn(std::vector<std::string>{exe}, display, errPath);
}

// Other programs' windows (a loader's helper windows, say) may vanish
// between listing and asking about them; such errors only mean "not this
// one", where Xlib's default handler would end the test.
int ignoreXError(Display *, XErrorEvent *) { return 0; }

// Folds both ways of ending into one number, as a shell does: exit(3) gives 3, death by SIGKILL
// (9) gives 137. An exit with status 137 looks the same, which is why reap() can also hand out the
// raw status.
int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Polls a child: its decoded status once it has ended, -1 while it runs;
// raw gets waitpid's own status.
int reap(int pid, double timeout, int *raw = nullptr) {
    double end = now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll. It comes before the deadline check, so a timeout of 0 still
        // asks once, which running() relies on. A success also consumes the child: its pid must
        // not be waited for or signalled afterwards.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (raw) *raw = status;
            return decode(status);
        }
        if (now() >= end) return -1;
        sleepSeconds(0.01);
    }
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

// Writes a binary PPM: a text header, then three bytes per pixel in the order of px. When the file
// cannot be opened, nothing is written and the caller is not told.
void Image::savePpm(const std::string &path) const {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (const Rgb &c : px) {
        unsigned char b[3] = {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b};
        fwrite(b, 1, 3, f);
    }
    fclose(f);
}

int Image::count(Rgb c) const {
    int n = 0;
    for (const Rgb &p : px) n += (p == c);
    return n;
}

// Copies row by row from the top, so the pixel at (x + i, y + j) of the bitmap ends up at index j
// * w + i.
Image readBitmap(BITMAP *bmp, int x, int y, int w, int h) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.reserve(w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) img.px.push_back(pixelAt(bmp, x + i, y + j));
    return img;
}

// Draws text with the library's current font into an image just large enough for it, to serve as
// the expected side of mismatches().
Image renderText(const char *text, Rgb fg) {
    // A 32-bit memory bitmap keeps all eight bits of each channel, so the colours read back equal
    // fg whatever the depth of the screen.
    BITMAP *bmp = create_bitmap_ex(32, text_length(font, text), text_height(font));
    clear_to_color(bmp, makecol32(0, 0, 0));
    // Background -1 draws the glyphs transparently, leaving the black of the clear around them.
    textout_ex(bmp, font, text, 0, 0, makecol32(fg.r, fg.g, fg.b), -1);
    Image img;
    img.w = bmp->w;
    img.h = bmp->h;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            int c = getpixel(bmp, x, y);
            img.px.push_back({getr32(c), getg32(c), getb32(c)});
        }
    destroy_bitmap(bmp);
    return img;
}

// Counts the pixels of expected that differ when its top left corner is laid at (x, y) of screen;
// 0 is an exact match.
int mismatches(const Image &screen, int x, int y, const Image &expected) {
    int n = 0;
    for (int j = 0; j < expected.h; j++)
        for (int i = 0; i < expected.w; i++) {
            int sx = x + i, sy = y + j;
            // Pixels that fall outside the screen count as different, and the test comes before
            // at() so that it is not asked for them. A 10 x 10 image hanging 2 columns over the
            // right edge gives at least 20.
            bool inside = sx >= 0 && sy >= 0 && sx < screen.w && sy < screen.h;
            if (!inside || screen.at(sx, sy) != expected.at(i, j)) n++;
        }
    return n;
}

XSession::XSession(int depth) {
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    // Every early return here leaves display_ null, which is how ok() reports that the session did
    // not start.
    if (pipe(fds) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The write end of the pipe stays open across the exec, so its number can be passed to
        // Xvfb as the -displayfd argument.
        std::string fd = std::to_string(fds[1]);
        std::string screen = "1024x768x" + std::to_string(depth);
        // With -noreset the server keeps its state when its last client disconnects, instead of
        // starting afresh between one program and the next.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    // The parent must drop its own copy of the write end: otherwise the read below would never see
    // end of file if Xvfb died before writing a number.
    close(fds[1]);
    xvfbPid_ = pid;
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Xvfb ended without naming a display. Otherwise "99" and a newline from the pipe become the
    // name ":99".
    if (number.empty()) return;
    name_ = ":" + number;
    // The connection is retried every 0.05 s for up to 10 s, in case the server does not accept
    // one at the first attempt.
    double end = now() + 10;
    while (!display_ && now() < end) {
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) sleepSeconds(0.05);
    }
}

XSession::~XSession() {
    // A status of 0 or more means the game was already collected, and its pid may since belong to
    // another process, so only an uncollected game is killed.
    if (gamePid_ > 0 && gameStatus_ < 0) {
        kill(gamePid_, SIGKILL);
        reap(gamePid_, 5);
    }
    if (display_) XCloseDisplay(display_);
    if (xvfbPid_ > 0) {
        kill(xvfbPid_, SIGTERM);
        // SIGTERM lets the server clean up after itself; SIGKILL follows only if it is still there
        // after 5 s. The second reap() keeps it from staying behind as a zombie.
        if (reap(xvfbPid_, 5) < 0) {
            kill(xvfbPid_, SIGKILL);
            reap(xvfbPid_, 5);
        }
    }
    if (!errPath_.empty()) unlink(errPath_.c_str());
}

bool XSession::launch(const std::string &exe) {
    return launch(std::vector<std::string>{exe});
}

bool XSession::launch(const std::vector<std::string> &argv) {
    if (!display_) return false;
    // Each launch gets a fresh capture file, so stderrText() tells of the latest program only.
    if (!errPath_.empty()) unlink(errPath_.c_str());
    errPath_ = tempPath();
    gamePid_ = spawn(argv, name_.c_str(), errPath_);
    // Forgets the status of an earlier program; with the old one kept, waitExit() would return it
    // without looking at the new process.
    gameStatus_ = -1;
    return gamePid_ > 0;
}

// Looks at all direct children first and only then goes deeper, so the match nearest to parent
// wins. With depth 3, it tests children, grandchildren and great-grandchildren, and the call with
// depth 0 ends the search.
unsigned long findClient(_XDisplay *d, unsigned long parent, int w, int h, int depth) {
    Window root, up, *children = nullptr, found = 0;
    unsigned n = 0;
    if (depth == 0 || !XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        XClassHint hint = {};
        // The order of the tests matters: the attributes are valid only if the first call
        // succeeds, and XGetClassHint comes last so that its strings are allocated only for the
        // window that is taken and freed below.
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
    // The handler is process-wide and stays installed on return, so it also covers the requests
    // callers go on to make on the window found.
    XSetErrorHandler(ignoreXError);
    Window root = DefaultRootWindow(display_), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &n)) {
        // Top-level windows are matched by size alone, without asking for a class; the class is
        // required only in the deeper search that follows.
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
    // Translates the window's origin to root coordinates. When no window matched, windowX_ and
    // windowY_ keep their former values.
    if (found && !XTranslateCoordinates(display_, found, root, 0, 0, &windowX_, &windowY_, &child))
        found = 0;
    return found;
}

bool XSession::waitForWindow(int w, int h, double timeout, double settle) {
    double end = now() + timeout;
    // running() ends the wait early when the game exits or crashes, rather than letting the whole
    // timeout pass; it also stores the exit status for waitExit().
    while (now() < end && running()) {
        if (findWindow(w, h)) {
            // The size is kept as the key by which the other methods find the window again. Until
            // then it is 0 x 0, which no X window can have, so they find nothing.
            windowW_ = w;
            windowH_ = h;
            sleepSeconds(settle);
            return true;
        }
        sleepSeconds(0.05);
    }
    return false;
}

bool XSession::closeWindow() {
    // Looks the window up afresh instead of keeping its id, since the program may have recreated
    // it.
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
    // window. True therefore means the request was sent, not that the game has closed; waitExit()
    // tells that.
    XSendEvent(display_, win, False, NoEventMask, &ev);
    XFlush(display_);
    return true;
}

int XSession::waitExit(double timeout) {
    if (gamePid_ <= 0) return -1;
    // A child can be collected only once, so its status is stored and later calls return it at
    // once. After a timeout it is still -1, and the next call polls again.
    if (gameStatus_ < 0) {
        int raw = 0;
        gameStatus_ = reap(gamePid_, timeout, &raw);
        // raw is filled in only when the child has ended, hence the check of the status first.
        endedBySignal_ = gameStatus_ >= 0 && WIFSIGNALED(raw);
        if (gameStatus_ >= 0) endedAt_ = now();
    }
    return gameStatus_;
}

// A timeout of 0 makes this a single poll without sleeping. It can also collect the game and set
// endedAt_, so it is more than a plain query.
bool XSession::running() { return gamePid_ > 0 && waitExit(0) < 0; }

std::string XSession::stderrText() const { return readFile(errPath_); }

Image XSession::grab(int x, int y, int w, int h) {
    Image img;
    // Reads from the root window at the window's stored offset, so the image holds what is on the
    // screen there, including anything lying over the game. The offset is that of the last
    // findWindow() or placeWindow(), not looked up here.
    XImage *xi = XGetImage(display_, DefaultRootWindow(display_), windowX_ + x, windowY_ + y, w, h,
                           AllPlanes, ZPixmap);
    if (!xi) return img;
    img.w = w;
    img.h = h;
    img.px.reserve(w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            unsigned long p = XGetPixel(xi, i, j);
            if (xi->depth != 24) {
                img.px.push_back(decodePixel(xi, p));
                continue;
            }
            // The fixed shifts are for the usual 24-bit layout of eight bits per channel, red
            // highest; other depths go through decodePixel().
            img.px.push_back({int((p & xi->red_mask) >> 16), int((p & xi->green_mask) >> 8),
                              int(p & xi->blue_mask)});
        }
    XDestroyImage(xi);
    // The next grab may get its XImage at the same address as the one just freed. Without this
    // reset decodePixel() would take the old palette for the new image.
    paletteImage_ = nullptr;
    return img;
}

namespace {
// A channel of a true-colour pixel scaled to 0..255.
int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    // The largest value the channel can hold. For a 5-bit red mask 0xf800 the shift is 11 and top
    // is 31, so a raw value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255.
    unsigned long top = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / top);
}
}  // namespace

// At depths other than 24: a true-colour pixel through its masks, an 8-bit
// one through the installed colour map (the one the player sees), read
// once per grab.
Rgb XSession::decodePixel(XImage *xi, unsigned long pixel) {
    // Palette images have no channel masks, so a nonzero red mask marks a true-colour pixel.
    if (xi->red_mask)
        return {channel(pixel, xi->red_mask), channel(pixel, xi->green_mask),
                channel(pixel, xi->blue_mask)};
    if (paletteImage_ != xi) {
        paletteImage_ = xi;
        int n = 0;
        Colormap *maps = XListInstalledColormaps(display_, DefaultRootWindow(display_), &n);
        std::vector<XColor> cells(256);
        // XQueryColors fills in the colour of whatever pixel each cell names, so all 256 indices
        // are fetched in one round trip instead of one for each pixel.
        for (int i = 0; i < 256; i++) cells[i].pixel = i;
        XQueryColors(display_, n > 0 ? maps[0] : DefaultColormap(display_, 0), cells.data(), 256);
        if (maps) XFree(maps);
        palette_.clear();
        // X colour components have 16 bits; the shift keeps the upper eight, so 0xffff becomes
        // 255.
        for (const XColor &c : cells) palette_.push_back({c.red >> 8, c.green >> 8, c.blue >> 8});
    }
    return palette_[pixel & 0xff];
}

std::pair<std::string, std::string> XSession::windowClass() {
    std::pair<std::string, std::string> names;
    XClassHint hint = {};
    Window win = findWindow(windowW_, windowH_);
    if (win && XGetClassHint(display_, win, &hint)) {
        // The names are copied into strings before Xlib's buffers are freed. Both stay empty when
        // the window or its class is not there.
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
    // Both pixmaps are required: an icon without a mask is reported as no icon. The ids are copied
    // out because the hints are freed before they are used.
    bool has = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
    Pixmap pixmap = hints->icon_pixmap, bits = hints->icon_mask;
    XFree(hints);
    if (!has) return false;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!XGetGeometry(display_, pixmap, &root, &x, &y, &w, &h, &border, &depth)) return false;
    XImage *xi = XGetImage(display_, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    // The mask is a one-bit pixmap, so only plane 1 is read. It is read at the icon's size, giving
    // one mask entry for each icon pixel, in the same order.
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
    // Xlib hands out each 32-bit pixel in an unsigned long, whatever the width of a long, so the
    // pixels are copied as longs and not as packed 4-byte values.
    cur.argb.assign(image->pixels, image->pixels + cur.w * cur.h);
    XFree(image);
    return cur;
}

void XSession::killServer() {
    // Our own connection has to go first: Xlib ends the whole process when it finds its server
    // gone, and that would take the test down too.
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (xvfbPid_ > 0) {
        // As at a logout: the server ends and drops every connection.
        kill(xvfbPid_, SIGTERM);
        if (reap(xvfbPid_, 5) < 0) {
            kill(xvfbPid_, SIGKILL);
            reap(xvfbPid_, 5);
        }
        // Keeps the destructor from signalling a pid that has been collected.
        xvfbPid_ = -1;
    }
}

void XSession::keyDown(unsigned long keysym) {
    // The keysym only selects a key: XK_A and XK_a press the same one, without Shift. A shifted
    // character needs its own keyDown() of the Shift key around it.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, 0);
    // Xlib buffers requests; without the flush the press could sit in this process while the test
    // sleeps or waits for the game.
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

int XSession::holdKeyUntilExit(unsigned long keysym, double timeout) {
    keyDown(keysym);
    int status = waitExit(timeout);
    // Released after a timeout as well as after an exit, so that the key does not stay down on the
    // server for whatever the test does next.
    if (display_) keyUp(keysym);
    return status;
}

void XSession::movePointer(int x, int y) {
    // Window coordinates plus the stored offset: with the window at (100, 50), a move to (10, 20)
    // goes to (110, 70) of the screen.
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

int runWithoutDisplay(const std::string &exe, std::string *err, double timeout) {
    std::string path = tempPath();
    // The null display makes spawn() remove DISPLAY from the child's environment, so a value set
    // for the test runner does not reach the program.
    int pid = spawn(exe, nullptr, path);
    int status = reap(pid, timeout);
    // A program that outlives its timeout is killed and collected before its output is read, so
    // the file is no longer growing. The result stays -1, and err still gets what was written up
    // to then.
    if (status < 0) {
        kill(pid, SIGKILL);
        reap(pid, 5);
    }
    if (err) *err = readFile(path);
    unlink(path.c_str());
    return status;
}

int runWithEnvironment(const std::string &exe,
                       const std::vector<std::pair<std::string, std::string>> &variables,
                       std::string *err, double timeout) {
    std::string path = tempPath();
    int pid = fork();
    if (pid == 0) {
        for (const auto &v : variables) setenv(v.first.c_str(), v.second.c_str(), 1);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            dup2(fd, 1);
        }
        // Unlike spawn(), this does not search PATH: exe has to be a path to the program.
        execl(exe.c_str(), exe.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = reap(pid, timeout);
    if (status < 0) {
        kill(pid, SIGKILL);
        reap(pid, 5);
    }
    if (err) *err = readFile(path);
    unlink(path.c_str());
    return status;
}

void XSession::signalGame(int signal) {
    if (gamePid_ > 0) kill(gamePid_, signal);
}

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
    // Xlib returns 8-bit items as bytes and 32-bit items as longs, which take 8 bytes each on a
    // 64-bit system, so n counts items and not bytes. A 16-bit property leaves both outputs empty,
    // with only its type set.
    if (format == 8) bytes->assign(reinterpret_cast<char *>(data), n);
    if (format == 32) {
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
    // The round trip also brings back any error the request caused while the handler set by
    // findWindow() is in place. True means a window was found and the request made, not that it
    // succeeded.
    XSync(display, False);
    return true;
}

bool XSession::destroyWindow() {
    return onWindow(display_, findWindow(windowW_, windowH_), XDestroyWindow);
}

bool XSession::killClient() {
    return onWindow(display_, findWindow(windowW_, windowH_), XKillClient);
}

unsigned long XSession::windowId() { return findWindow(windowW_, windowH_); }

// Sets by hand what waitForWindow() and findWindow() otherwise work out. A later lookup that does
// find a window of this size replaces the position with that window's own.
void XSession::placeWindow(int x, int y, int w, int h) {
    windowX_ = x;
    windowY_ = y;
    windowW_ = w;
    windowH_ = h;
}

// Takes root coordinates as they are, without the window offset that movePointer() adds, so it can
// also reach points outside the game's window.
void XSession::movePointerOnScreen(int x, int y) {
    XTestFakeMotionEvent(display_, 0, x, y, 0);
    XFlush(display_);
}

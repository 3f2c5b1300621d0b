#include "desktops.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// How long a desktop may take to come up on a busy 2-core machine.
const double START_TIMEOUT = 30;
// How long a window manager may take to move the focus on a busy machine.
const double FOCUS_TIMEOUT = 10;
// How long a process group has to end on SIGTERM before SIGKILL.
const double STOP_TIMEOUT = 5;
const double POLL_S = 0.05;
// The test's own window that takes the focus away from the game.
const int OTHER_W = 200, OTHER_H = 150;
// Where the close button's middle lies, left of the window's right edge and
// above its top, in the title bars the compositors draw (kwin's with the
// Breeze decoration).
const int WESTON_CLOSE_OFFSET = 14;
const int MUTTER_CLOSE_OFFSET = 19;
const int KWIN_CLOSE_OFFSET = 18;
// How far outside the compositor's output the pointer starts a click.
const int OUTSIDE = 20;
// How long a window must stay in one place to count as placed.
const double STEADY_TIME = 0.5;
// The window that shows a window manager gives new windows the focus, and
// how long it waits for the focus before another one is tried.
const int PROBE_SIZE = 64;
const double PROBE_WAIT = 3;

// A viewable top-level window of w x h, or 0.
Window findTopLevel(Display *d, int w, int h, int *x, int *y) {
    Window root, up, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            a.width == w && a.height == h) {
            found = children[i];
            *x = a.x;
            *y = a.y;
        }
    }
    if (children) XFree(children);
    return found;
}

// Opens a display, with XAUTHORITY set to `xauthority` for the call when
// it is given.
Display *openDisplay(const std::string &name, const std::string &xauthority = "") {
    const char *old = getenv("XAUTHORITY");
    std::string kept = old ? old : "";
    if (!xauthority.empty()) setenv("XAUTHORITY", xauthority.c_str(), 1);
    Display *d = XOpenDisplay(name.c_str());
    if (!xauthority.empty()) {
        if (old)
            setenv("XAUTHORITY", kept.c_str(), 1);
        else
            unsetenv("XAUTHORITY");
    }
    return d;
}

// The display name (":N") that follows `words` in `log`, or "". (No
// std::regex: GCC warns inside it when built with the sanitisers.)
std::string displayAfter(const std::string &log, const std::string &words) {
    const size_t at = log.find(words + ":");
    if (at == std::string::npos) return "";
    size_t end = at + words.size() + 1;
    while (end < log.size() && isdigit((unsigned char)log[end])) end++;
    return end > at + words.size() + 1 ? log.substr(at + words.size(), end - at - words.size())
                                       : "";
}

// Whether a process runs (a zombie of ours does not).
bool alive(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip, state;
    stat >> skip >> skip >> state;
    return stat && state != "Z";
}

// The first child of `pid` whose command is `comm`, or -1.
int childNamed(int pid, const std::string &comm) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    int child;
    while (children >> child) {
        std::string name = readFile("/proc/" + std::to_string(child) + "/comm");
        if (name == comm + "\n") return child;
    }
    return -1;
}

// A compositor killed at once leaves its Xwayland's lock file and socket
// behind; they are removed once their owner is gone, so that the machine's
// /tmp keeps no trace of the test.
void removeStaleDisplay(int number) {
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    int owner = atoi(readFile(lock).c_str());
    // The owner was just sent SIGKILL with its group: give it time to go.
    for (double end = now() + STOP_TIMEOUT; owner > 0 && alive(owner) && now() < end;)
        sleepSeconds(POLL_S);
    if (owner <= 0 || alive(owner)) return;
    unlink(lock.c_str());
    unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
}

}  // namespace

// --- Helper -----------------------------------------------------------------

Helper::~Helper() {
    stop();
    if (!logPath_.empty()) unlink(logPath_.c_str());
}

bool Helper::start(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    logPath_ = tempFile("arcade-desktop-log");
    if (logPath_.empty()) return false;
    // Nothing of the machine's own session: its Wayland display, its
    // session bus.
    Child child{argv, {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}, logPath_, true};
    child.env.insert(child.env.end(), env.begin(), env.end());
    pid_ = startChild(child);
    return pid_ > 0;
}

void Helper::stop() {
    if (pid_ <= 0) return;
    endChild(pid_, STOP_TIMEOUT);
    pid_ = -1;
}

std::string Helper::log() const { return readFile(logPath_); }

// --- PrivateDir -------------------------------------------------------------

PrivateDir::PrivateDir() {
    char path[] = "/tmp/arcade-desktop-XXXXXX";
    if (mkdtemp(path)) path_ = path;
    for (const char *sub : {"/run", "/config", "/cache", "/data", "/state"})
        mkdir((path_ + sub).c_str(), 0700);
}

PrivateDir::~PrivateDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> PrivateDir::xdgEnv() const {
    return {"XDG_RUNTIME_DIR=" + path_ + "/run", "XDG_CONFIG_HOME=" + path_ + "/config",
            "XDG_CACHE_HOME=" + path_ + "/cache", "XDG_DATA_HOME=" + path_ + "/data",
            "XDG_STATE_HOME=" + path_ + "/state",
            // Settings live in memory only, and no accessibility bus is
            // started for nobody to use.
            "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
}

// --- WindowManager ----------------------------------------------------------

const char *WindowManager::name(Kind kind) { return kind == XFWM4 ? "xfwm4" : "openbox"; }

WindowManager::WindowManager(const XSession &x, Kind kind) : display_(x.displayName()) {
    std::vector<std::string> env = dir_.xdgEnv();
    env.push_back("DISPLAY=" + display_);
    // xfwm4 reads its settings through xfconf, which wants a session bus.
    std::vector<std::string> argv =
        kind == XFWM4 ? std::vector<std::string>{"dbus-run-session", "--", "xfwm4",
                                                 "--compositor=off"}
                      : std::vector<std::string>{"openbox", "--sm-disable"};
    if (!process_.start(argv, env)) return;
    own_ = XOpenDisplay(display_.c_str());
    if (!own_) return;
    // It owns the screen's selection before it is ready: windows mapped in
    // between may be left unmanaged (openbox), so also wait for its EWMH
    // check window, and then until it gives a new window the focus.
    const Atom selection = XInternAtom(own_, "WM_S0", False);
    const Atom check = XInternAtom(own_, "_NET_SUPPORTING_WM_CHECK", False);
    for (double end = now() + START_TIMEOUT; now() < end && !ok_; sleepSeconds(POLL_S)) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        ok_ = XGetSelectionOwner(own_, selection) != None &&
              XGetWindowProperty(own_, DefaultRootWindow(own_), check, 0, 1, False, XA_WINDOW,
                                 &type, &format, &n, &after, &data) == Success &&
              n == 1;
        if (data) XFree(data);
    }
    ok_ = ok_ && focusesNewWindows();
}

bool WindowManager::focusesNewWindows() {
    // A window already mapped when the manager takes the screen is framed
    // but not focused (xfwm4 under load, seconds after its check window):
    // a probe that did not take the focus gives way to another.
    for (double end = now() + START_TIMEOUT; now() < end;) {
        Window probe = XCreateSimpleWindow(own_, DefaultRootWindow(own_), 0, 0, PROBE_SIZE,
                                           PROBE_SIZE, 0, 0, 0);
        XClassHint hint = {const_cast<char *>("probe"), const_cast<char *>("Probe")};
        XSetClassHint(own_, probe, &hint);
        XMapWindow(own_, probe);
        XSync(own_, False);
        bool focused = false;
        for (double give = std::min(end, now() + PROBE_WAIT); now() < give && !focused;
             sleepSeconds(POLL_S)) {
            Window focus;
            int revert;
            XGetInputFocus(own_, &focus, &revert);
            focused = focus == probe;
        }
        XDestroyWindow(own_, probe);
        XSync(own_, False);
        if (focused) return true;
    }
    return false;
}

WindowManager::~WindowManager() {
    if (own_) XCloseDisplay(own_);
    process_.stop();
}

bool WindowManager::focusAnotherWindow() {
    if (!own_) return false;
    if (!other_) {
        other_ = XCreateSimpleWindow(own_, DefaultRootWindow(own_), 0, 0, OTHER_W, OTHER_H, 0, 0,
                                     0);
        XClassHint hint = {const_cast<char *>("other"), const_cast<char *>("Other")};
        XSetClassHint(own_, other_, &hint);
        XStoreName(own_, other_, "other");
        XMapWindow(own_, other_);
        XSync(own_, False);
        bool shown = false;
        for (double end = now() + START_TIMEOUT; now() < end && !shown; sleepSeconds(POLL_S)) {
            XWindowAttributes a;
            shown = XGetWindowAttributes(own_, other_, &a) && a.map_state == IsViewable;
        }
        if (!shown) return false;
    }
    return activate(other_);
}

bool WindowManager::activate(unsigned long window) {
    if (!own_) return false;
    char id[32];
    snprintf(id, sizeof id, "0x%lx", window);
    if (runOn(display_, {"wmctrl", "-i", "-a", id}) != 0) return false;
    // The manager gives the focus on its own time.
    for (double end = now() + FOCUS_TIMEOUT; now() < end; sleepSeconds(POLL_S)) {
        Window focus;
        int revert;
        XGetInputFocus(own_, &focus, &revert);
        if (focus == window) return true;
    }
    return false;
}

// --- NestedCompositor -------------------------------------------------------

const char *NestedCompositor::name(Kind kind) {
    return kind == WESTON ? "weston" : kind == MUTTER ? "mutter" : "kwin";
}

namespace {

// Debian's kwin_wayland carries the file capability cap_sys_resource, which
// a container may refuse to grant ("Operation not permitted", even as
// root): a copy without it runs. It keeps its name, by which kwin finds its
// own Qt platform plugin. An empty path when it cannot be made.
std::string kwinWithoutCapabilities(const std::string &folder) {
    const std::string copy = folder + "/bin/kwin_wayland";
    std::error_code error;
    std::filesystem::create_directories(folder + "/bin", error);
    if (error || !std::filesystem::copy_file("/usr/bin/kwin_wayland", copy, error)) return "";
    return chmod(copy.c_str(), 0755) == 0 ? copy : "";
}

}  // namespace

NestedCompositor::NestedCompositor(XSession &x, Kind kind) : x_(x), kind_(kind) {
    const std::string size = std::to_string(OUTPUT_W) + "x" + std::to_string(OUTPUT_H);
    std::vector<std::string> env = dir_.xdgEnv();
    env.push_back("DISPLAY=" + x.displayName());
    env.push_back("WAYLAND_DISPLAY=arcade-test");
    std::vector<std::string> argv;
    if (kind == WESTON) {
        // Its headless backend has no seat: no input would reach a game.
        argv = {"weston",          "--backend=x11-backend.so",
                "--xwayland",      "--use-pixman",
                "--no-config",     "--socket=arcade-test",
                "--width=" + std::to_string(OUTPUT_W), "--height=" + std::to_string(OUTPUT_H)};
    } else if (kind == MUTTER) {
        env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=" + size);
        argv = {"dbus-run-session", "--", "mutter", "--wayland", "--nested",
                "--wayland-display=arcade-test"};
    } else {
        const std::string kwin = kwinWithoutCapabilities(dir_.path());
        if (kwin.empty()) return;
        // A home of its own, and its Xwayland's display told at info level.
        env.push_back("HOME=" + dir_.path());
        env.push_back("QT_LOGGING_RULES=kwin_xwl.info=true");
        argv = {"dbus-run-session", "--", kwin, "--x11-display", x.displayName(), "--xwayland",
                "--socket", "arcade-test", "--no-lockscreen", "--no-global-shortcuts",
                "--width", std::to_string(OUTPUT_W), "--height", std::to_string(OUTPUT_H)};
    }
    if (!process_.start(argv, env)) return;

    // Each announces the display its Xwayland listens on.
    const char *const ANNOUNCEMENTS[] = {"xserver listening on display ",
                                         "Using public X11 display ",
                                         "Xwayland server started on display \""};
    const std::string announced = ANNOUNCEMENTS[kind];
    for (double end = now() + START_TIMEOUT; now() < end && xDisplay_.empty();
         sleepSeconds(POLL_S))
        xDisplay_ = displayAfter(process_.log(), announced);
    if (xDisplay_.empty()) return;
    // mutter's Xwayland takes only clients that show the key it left here.
    if (kind == MUTTER) {
        for (double end = now() + START_TIMEOUT; now() < end && xauthority_.empty();
             sleepSeconds(POLL_S)) {
            std::error_code ignored;
            for (const auto &f : std::filesystem::directory_iterator(dir_.path() + "/run", ignored))
                if (f.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
                    xauthority_ = f.path().string();
        }
        if (xauthority_.empty()) return;
    }
    for (double end = now() + START_TIMEOUT; now() < end && !xwayland_; sleepSeconds(POLL_S))
        xwayland_ = openDisplay(xDisplay_, xauthority_);
    if (!xwayland_) return;

    Display *xvfb = XOpenDisplay(x.displayName().c_str());
    if (!xvfb) return;
    ok_ = findTopLevel(xvfb, OUTPUT_W, OUTPUT_H, &outputX_, &outputY_) != 0;
    XCloseDisplay(xvfb);
}

NestedCompositor::~NestedCompositor() {
    if (xwayland_) XCloseDisplay(xwayland_);
    xwayland_ = nullptr;
    process_.stop();
    if (!xDisplay_.empty()) {
        // mutter keeps the next display for its own services.
        int number = atoi(xDisplay_.c_str() + 1);
        removeStaleDisplay(number);
        if (kind_ == MUTTER) removeStaleDisplay(number + 1);
    }
}

bool NestedCompositor::launch(const std::string &exe) {
    std::vector<std::string> argv = {"env", "-u", "WAYLAND_DISPLAY", "DISPLAY=" + xDisplay_};
    if (xauthority_.empty()) {
        argv.insert(argv.begin() + 1, {"-u", "XAUTHORITY"});
    } else {
        argv.push_back("XAUTHORITY=" + xauthority_);
    }
    argv.push_back(exe);
    return x_.launch(argv);
}

bool NestedCompositor::waitForWindow(int w, int h, double timeout) {
    if (!xwayland_) return false;
    gameW_ = w;
    gameH_ = h;
    // The compositor places the window a moment after it first shows: its
    // place counts once it has held for STEADY_TIME.
    int lastX = 0, lastY = 0;
    double since = -1;
    for (double end = now() + timeout; now() < end && x_.running(); sleepSeconds(POLL_S)) {
        if (!locate()) {
            since = -1;
            continue;
        }
        if (since < 0 || gameX_ != lastX || gameY_ != lastY) {
            since = now();
            lastX = gameX_;
            lastY = gameY_;
        } else if (now() - since >= STEADY_TIME) {
            return true;
        }
    }
    return false;
}

bool NestedCompositor::locate() {
    // The window may go between the two requests: then it is not shown.
    XErrorTrap gone;
    game_ = findClient(xwayland_, DefaultRootWindow(xwayland_), gameW_, gameH_);
    Window child;
    if (!game_ || !XTranslateCoordinates(xwayland_, game_, DefaultRootWindow(xwayland_), 0, 0,
                                         &gameX_, &gameY_, &child))
        return false;
    // Xwayland's root counts from the top left of the compositor's output,
    // which is a window on the Xvfb.
    x_.placeWindow(outputX_ + gameX_, outputY_ + gameY_, gameW_, gameH_);
    return true;
}

Image NestedCompositor::grabOwn() {
    Image img;
    // A window not shown yet, or gone, has no picture: an empty image.
    XErrorTrap notShown;
    XImage *xi = game_ ? XGetImage(xwayland_, game_, 0, 0, gameW_, gameH_, AllPlanes, ZPixmap)
                       : nullptr;
    if (!xi) return img;
    img.w = gameW_;
    img.h = gameH_;
    for (int j = 0; j < gameH_; j++)
        for (int i = 0; i < gameW_; i++) {
            unsigned long p = XGetPixel(xi, i, j);
            img.px.push_back({int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)});
        }
    XDestroyImage(xi);
    return img;
}

void NestedCompositor::clickInto(int px, int py) {
    locate();
    x_.movePointerOnScreen(outputX_ + OUTPUT_W + OUTSIDE, outputY_ + OUTPUT_H + OUTSIDE);
    sleepSeconds(0.2);
    x_.movePointer(px, py);
    sleepSeconds(0.2);
    x_.buttonDown(1);
    sleepSeconds(0.1);
    x_.buttonUp(1);
}

bool NestedCompositor::waitForKeyFocus(double timeout) {
    for (double end = now() + timeout;; sleepSeconds(POLL_S)) {
        XErrorTrap gone;
        Window focus = None;
        int revert;
        if (xwayland_ && locate()) XGetInputFocus(xwayland_, &focus, &revert);
        if (focus != None && focus != PointerRoot && within(xwayland_, focus, game_)) return true;
        if (now() >= end) return false;
    }
}

void NestedCompositor::clickCloseButton() {
    const int OFFSETS[] = {WESTON_CLOSE_OFFSET, MUTTER_CLOSE_OFFSET, KWIN_CLOSE_OFFSET};
    const int offset = OFFSETS[kind_];
    clickInto(gameW_ - offset, -offset);
}

void NestedCompositor::kill(int signal) {
    // Our own connection goes first: Xlib would end the test when it
    // found it broken.
    if (xwayland_) XCloseDisplay(xwayland_);
    xwayland_ = nullptr;
    // mutter and kwin run under their session bus.
    int pid = kind_ == WESTON ? process_.pid()
                              : childNamed(process_.pid(), kind_ == MUTTER ? "mutter" : "kwin_wayland");
    if (pid > 0) ::kill(pid, signal);
}

int runOn(const std::string &display, const std::vector<std::string> &argv, double timeout) {
    return runChild({argv, {"DISPLAY=" + display}}, timeout);
}

#include "desktop_checks.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "identity_checks.h"

namespace {

const double START_TIMEOUT = 30;
const double END_TIMEOUT = 10;
// Time for a window manager to act on a request.
const double MANAGER_TIME = 5;
// Starts of a game under a desktop that opens it fullscreen, for the one
// that comes before the game maps its window.
const int FULLSCREEN_STARTS = 3;
// How long a window's sizes are watched after a request: where the manager
// grows the window, until it has come back to the game's size (at most
// WATCH_TIMEOUT), then SETTLE_TIME more; elsewhere QUIET_TIME, for a growth
// that should not come.
const double WATCH_TIMEOUT = 15;
const double QUIET_TIME = 2;
const double SETTLE_TIME = 0.5;
// Pixels that must differ from black where the game's picture is shown.
const int MIN_DRAWN = 50;
// Share of pixels alike between the compositor's output and the game's own
// window (a frame may change between the two reads).
const double MIN_ALIKE = 0.9;
// How close a colour of the output is to the game's own (compositors
// blend in their own way), and how long the output may lag.
const int ALIKE_TOLERANCE = 8;
const double SHOW_TIMEOUT = 20;
// Clicks on the close button, and how long the game has to end after each.
const int CLOSE_CLICKS = 3;
const double CLICK_WAIT = 3;

int drawnPixels(const Image &img) {
    return img.w * img.h - img.count({0, 0, 0});
}

// The game's drawn pixels once more than MIN_DRAWN show, or at the end of
// `timeout` s: a busy machine may not have drawn a frame yet.
int drawnWithin(XSession &x, const GameWindow &game, double timeout) {
    int drawn = drawnPixels(x.grab(0, 0, game.w, game.h));
    for (const double end = now() + timeout; drawn <= MIN_DRAWN && now() < end;) {
        sleepSeconds(0.05);
        drawn = drawnPixels(x.grab(0, 0, game.w, game.h));
    }
    return drawn;
}

double alike(const Image &a, const Image &b) {
    if (a.w != b.w || a.h != b.h || a.w == 0) return 0;
    int same = 0;
    for (size_t i = 0; i < a.px.size(); i++)
        same += std::abs(a.px[i].r - b.px[i].r) <= ALIKE_TOLERANCE &&
                std::abs(a.px[i].g - b.px[i].g) <= ALIKE_TOLERANCE &&
                std::abs(a.px[i].b - b.px[i].b) <= ALIKE_TOLERANCE;
    return double(same) / a.px.size();
}

std::string hex(unsigned long id) {
    char s[32];
    snprintf(s, sizeof s, "0x%lx", id);
    return s;
}

// Starts the game under a window manager of `kind` in `x`; null (the test
// failed) when it does not show.
std::unique_ptr<WindowManager> startUnder(XSession &x, WindowManager::Kind kind,
                                          const GameWindow &game) {
    auto wm = std::make_unique<WindowManager>(x, kind);
    EXPECT_TRUE(wm->ok()) << WindowManager::name(kind) << " did not start: " << wm->log();
    if (!wm->ok()) return nullptr;
    startOnDesktop(x, game);
    return ::testing::Test::HasFatalFailure() ? nullptr : std::move(wm);
}

// The window's _NET_WM_STATE holds `state`.
bool hasState(Display *d, Window win, const char *state) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &n, &after, &data) == Success && data) {
        Atom wanted = XInternAtom(d, state, False);
        for (unsigned long i = 0; i < n; i++) found = found || ((Atom *)data)[i] == wanted;
        XFree(data);
    }
    return found;
}

// How long the watch below sleeps when no event comes, to see its stop.
const int POLL_MS = 5;

// As a desktop that opens every window fullscreen: puts
// _NET_WM_STATE_FULLSCREEN on each top-level window created from now on,
// before it is mapped, and records the largest size each then takes.
class FullscreenFromTheStart {
public:
    explicit FullscreenFromTheStart(const std::string &display)
        : d_(XOpenDisplay(display.c_str())) {
        if (!d_) return;
        // A window may be gone before its state is set: no matter.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        XSync(d_, False);
        thread_ = std::thread([this] { run(); });
    }
    ~FullscreenFromTheStart() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (d_) XCloseDisplay(d_);
    }
    bool ok() const { return d_ != nullptr; }
    // The largest width `window` took (0 when it was never seen).
    int largestWidth(unsigned long window) {
        std::lock_guard<std::mutex> hold(lock_);
        return largest_[window];
    }

private:
    void run() {
        const Atom state = XInternAtom(d_, "_NET_WM_STATE", False);
        const Atom fullscreen = XInternAtom(d_, "_NET_WM_STATE_FULLSCREEN", False);
        while (!stop_) {
            while (XPending(d_)) {
                XEvent ev;
                XNextEvent(d_, &ev);
                std::lock_guard<std::mutex> hold(lock_);
                if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect) {
                    const Window w = ev.xcreatewindow.window;
                    XChangeProperty(d_, w, state, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(&fullscreen), 1);
                    XSelectInput(d_, w, StructureNotifyMask);
                    largest_[w] = ev.xcreatewindow.width;
                } else if (ev.type == ConfigureNotify) {
                    int &w = largest_[ev.xconfigure.window];
                    w = std::max(w, ev.xconfigure.width);
                }
            }
            // Woken by the next event at once: the state must be on a new
            // window before the game maps it, or the manager never sees it.
            pollfd fd = {ConnectionNumber(d_), POLLIN, 0};
            poll(&fd, 1, POLL_MS);
        }
    }

    Display *d_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<unsigned long, int> largest_;
};

// Starts the game on Xwayland under a compositor of `kind` in `x`; null
// (the test failed) when it does not show.
std::unique_ptr<NestedCompositor> startOnXwayland(XSession &x, NestedCompositor::Kind kind,
                                                  const GameWindow &game) {
    auto c = std::make_unique<NestedCompositor>(x, kind);
    bool shown = c->ok() && c->launch(game.exe) &&
                 c->waitForWindow(game.w, game.h, START_TIMEOUT);
    EXPECT_TRUE(shown) << "the game did not show under " << NestedCompositor::name(kind) << ": "
                       << x.stderrText() << c->log();
    return shown ? std::move(c) : nullptr;
}

}  // namespace

void expectIdentityUnder(WindowManager::Kind kind, const GameWindow &game,
                         const std::string &iconPpm, const std::string &iconPgm) {
    expectIdentity(game, iconPpm, iconPgm, [kind](XSession &x) -> std::shared_ptr<void> {
        auto wm = std::make_shared<WindowManager>(x, kind);
        EXPECT_TRUE(wm->ok()) << WindowManager::name(kind) << " did not start: " << wm->log();
        return wm;
    });
}

void expectCloseThroughTheManagerEndsWithZero(WindowManager::Kind kind, const GameWindow &game) {
    XSession x;
    auto wm = startUnder(x, kind, game);
    if (!wm) return;
    unsigned long id = x.windowId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(runOn(x.displayName(), {"wmctrl", "-i", "-c", hex(id)}), 0);
    EXPECT_EQ(x.waitExit(askedEndWait(x, game, END_TIMEOUT)), 0) << x.stderrText();
}

void expectTheWindowKeepsTheGameSize(WindowManager::Kind kind, const GameWindow &game) {
    for (const char *state : {"fullscreen", "maximized_vert,maximized_horz"}) {
        SCOPED_TRACE(state);
        XSession x;
        auto wm = startUnder(x, kind, game);
        if (!wm) return;
        const unsigned long id = x.windowId();
        ASSERT_NE(id, 0u);

        // Every size the window takes, seen on a connection of the test's own.
        Display *d = XOpenDisplay(x.displayName().c_str());
        ASSERT_NE(d, nullptr);
        XSelectInput(d, id, StructureNotifyMask);
        XSync(d, False);
        const double asked = now();
        EXPECT_EQ(runOn(x.displayName(), {"wmctrl", "-i", "-r", hex(id), "-b",
                                          std::string("add,") + state}),
                  0);
        // xfwm4 does make the window fullscreen; the game then takes it back.
        const bool grows = kind == WindowManager::XFWM4 && std::string(state) == "fullscreen";
        int largestW = game.w, largestH = game.h;
        double back = -1;
        for (double end = asked + (grows ? WATCH_TIMEOUT : QUIET_TIME); now() < end;
             sleepSeconds(0.01)) {
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type != ConfigureNotify) continue;
                largestW = std::max(largestW, ev.xconfigure.width);
                largestH = std::max(largestH, ev.xconfigure.height);
                if (ev.xconfigure.width == game.w && ev.xconfigure.height == game.h &&
                    largestW > game.w)
                    back = now() - asked;
                if (back > 0) end = std::min(end, now() + SETTLE_TIME);
            }
        }
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(d, id, &a));
        EXPECT_EQ(a.width, game.w);
        EXPECT_EQ(a.height, game.h);
        // openbox keeps the state but not the size; where the manager did
        // grow the window, the game has cleared the state it took back.
        if (largestW > game.w) {
            EXPECT_FALSE(hasState(d, id, "_NET_WM_STATE_FULLSCREEN"));
            EXPECT_FALSE(hasState(d, id, "_NET_WM_STATE_MAXIMIZED_VERT"));
        }
        XCloseDisplay(d);
        if (grows) {
            EXPECT_GT(largestW, game.w) << "the manager never made the window fullscreen";
            EXPECT_GT(back, 0) << "the window never came back to the game's size";
            printf("%s %s: %dx%d, back to %dx%d after %.0f ms\n", WindowManager::name(kind),
                   state, largestW, largestH, game.w, game.h, back * 1000);
        }
        ASSERT_NE(x.windowId(), 0u) << "the window is not shown";
        EXPECT_GT(drawnWithin(x, game, SHOW_TIMEOUT), MIN_DRAWN);
        ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
        EXPECT_EQ(quitWithEsc(x, game), 0) << x.stderrText();
    }
}

void expectTheWindowKeepsTheGameSizeFromTheStart(WindowManager::Kind kind,
                                                  const GameWindow &game) {
    // The state is put on the game's window as soon as it is created; on a
    // busy machine the game may map it first, and the manager then opens it
    // at its own size. xfwm4 opens a window fullscreen when the state came
    // first: until it has done so, the case is not set up, and is set up
    // again.
    for (int start = 1;; start++) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        XSession x;
        auto wm = std::make_unique<WindowManager>(x, kind);
        ASSERT_TRUE(wm->ok()) << WindowManager::name(kind) << " did not start: " << wm->log();
        FullscreenFromTheStart fullscreen(x.displayName());
        ASSERT_TRUE(fullscreen.ok());
        startOnDesktop(x, game);
        if (::testing::Test::HasFatalFailure()) return;
        const unsigned long id = x.windowId();
        ASSERT_NE(id, 0u);
        Display *d = XOpenDisplay(x.displayName().c_str());
        ASSERT_NE(d, nullptr);
        XWindowAttributes a = {};
        bool back = false;
        for (double end = now() + MANAGER_TIME; now() < end && !back; sleepSeconds(0.05))
            back = XGetWindowAttributes(d, id, &a) && a.width == game.w && a.height == game.h;
        const bool grew = fullscreen.largestWidth(id) > game.w;
        const bool stateAfterMap = kind == WindowManager::XFWM4 && !grew;
        if (stateAfterMap && start < FULLSCREEN_STARTS) {
            XCloseDisplay(d);
            continue;
        }
        EXPECT_TRUE(back) << "the window is " << a.width << "x" << a.height;
        if (grew) {
            EXPECT_FALSE(hasState(d, id, "_NET_WM_STATE_FULLSCREEN"));
        }
        XCloseDisplay(d);
        // xfwm4 does open the window fullscreen; the game then takes it back.
        EXPECT_FALSE(stateAfterMap) << "the manager never made the window fullscreen";
        EXPECT_GT(drawnWithin(x, game, SHOW_TIMEOUT), MIN_DRAWN);
        // A window taken back from fullscreen may be left without the focus.
        ASSERT_TRUE(wm->activate(id)) << "the game's window never took the focus";
        EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, END_TIMEOUT), 0) << x.stderrText();
        return;
    }
}

void expectMinimiseAndRestoreShowThePicture(WindowManager::Kind kind, const GameWindow &game) {
    XSession x;
    auto wm = startUnder(x, kind, game);
    if (!wm) return;
    const unsigned long id = x.windowId();
    ASSERT_NE(id, 0u);
    const int drawnBefore = drawnWithin(x, game, SHOW_TIMEOUT);
    ASSERT_GT(drawnBefore, MIN_DRAWN);

    EXPECT_EQ(runOn(x.displayName(), {"xdotool", "windowminimize", hex(id)}), 0);
    bool hidden = false;
    for (double end = now() + MANAGER_TIME; now() < end && !hidden; sleepSeconds(0.05))
        hidden = x.windowId() == 0;
    EXPECT_TRUE(hidden) << "the window was not minimised";
    sleepSeconds(0.5);
    EXPECT_TRUE(x.running());

    EXPECT_TRUE(wm->activate(id)) << "the restored window did not take the focus";
    bool shown = false;
    for (double end = now() + MANAGER_TIME; now() < end && !shown; sleepSeconds(0.05))
        shown = x.windowId() != 0;
    ASSERT_TRUE(shown) << "the window did not come back";
    // The picture comes back once the game has answered the window's
    // exposure (softland's outcome screen is drawn only then), where the
    // window has come to rest (openbox slides it back from the bottom).
    int drawn = 0;
    for (double end = now() + MANAGER_TIME; now() < end && drawn <= drawnBefore / 2;
         sleepSeconds(0.05)) {
        Image shown;
        if (x.windowId() && x.tryGrab(0, 0, game.w, game.h, &shown)) drawn = drawnPixels(shown);
    }
    EXPECT_GT(drawn, drawnBefore / 2) << "the picture did not come back";
    EXPECT_EQ(quitWithEsc(x, game), 0) << x.stderrText();
}

namespace {
// Waits until the compositor's output shows the game's picture, as the
// game drew it: the share of pixels alike at best.
double waitUntilShown(XSession &x, NestedCompositor &c, const GameWindow &game) {
    // A compositor drawing in software on a busy machine shows the frames
    // late, mutter fades a new window in, and weston may tell Xwayland
    // where it placed the window late.
    double best = 0;
    Image own, shown;
    // Two black pictures are alike too: only a drawn one counts.
    for (double end = now() + SHOW_TIMEOUT; now() < end && best < MIN_ALIKE; sleepSeconds(0.1)) {
        c.locate();
        own = c.grabOwn();
        shown = x.grab(0, 0, game.w, game.h);
        if (drawnPixels(own) > MIN_DRAWN) best = std::max(best, alike(own, shown));
    }
    EXPECT_GT(drawnPixels(own), MIN_DRAWN) << "the game drew nothing";
    if (best < MIN_ALIKE) {
        own.savePpm(game.name + "-" + NestedCompositor::name(c.kind()) + "-own.ppm");
        shown.savePpm(game.name + "-" + NestedCompositor::name(c.kind()) + "-shown.ppm");
    }
    return best;
}
}  // namespace

void expectPlayOnXwayland(NestedCompositor::Kind kind, const GameWindow &game) {
    XSession x;
    auto c = startOnXwayland(x, kind, game);
    if (!c) return;
    EXPECT_GE(waitUntilShown(x, *c, game), MIN_ALIKE)
        << "the compositor's output does not show the game's picture";
    c->clickInto(game.w / 2, game.h / 2 + 60);
    ASSERT_TRUE(c->waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
    EXPECT_EQ(quitWithEsc(x, game), 0) << x.stderrText();
}

void expectTheTitleBarCloseEndsWithZero(NestedCompositor::Kind kind, const GameWindow &game) {
    XSession x;
    auto c = startOnXwayland(x, kind, game);
    if (!c) return;
    // A player clicks what is shown: once the window has come in.
    waitUntilShown(x, *c, game);
    // A compositor drawing in software on a busy machine may still be busy
    // with the window when the first click comes: a player clicks again.
    int status = -1;
    for (int click = 0; click < CLOSE_CLICKS && status < 0; click++) {
        c->clickCloseButton();
        status = x.waitExit(
            askedEndWait(x, game, click + 1 < CLOSE_CLICKS ? CLICK_WAIT : END_TIMEOUT));
    }
    EXPECT_EQ(status, 0) << x.stderrText();
}

void expectOrderlyEndWhenTheCompositorIsKilled(NestedCompositor::Kind kind,
                                               const GameWindow &game, int runs) {
    for (int run = 0; run < runs; run++) {
        // A different moment of play each time; ended in order (SIGTERM,
        // as at a logout: Xwayland destroys the game's window before it
        // closes the connection) or at once (SIGKILL, as in a crash).
        const double after = 0.2 + 0.35 * run;
        const int signal = run % 2 == 0 ? SIGTERM : SIGKILL;
        SCOPED_TRACE(testing::Message() << "run " << run << ", signal " << signal << " after "
                                        << after << " s");
        XSession x;
        auto c = startOnXwayland(x, kind, game);
        if (!c) return;
        sleepSeconds(after);
        ASSERT_TRUE(x.running()) << x.stderrText();
        c->kill(signal);
        EXPECT_EQ(x.waitExit(END_TIMEOUT), 1) << x.stderrText();
        const std::string err = x.stderrText();
        EXPECT_EQ(err.rfind(game.name + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

std::string desktopName(const ::testing::TestParamInfo<WindowManager::Kind> &info) {
    return WindowManager::name(info.param);
}

std::string desktopName(const ::testing::TestParamInfo<NestedCompositor::Kind> &info) {
    return NestedCompositor::name(info.param);
}

// Desktops beyond a bare Xvfb, all inside a test's own Xvfb: a window
// manager, or a Wayland compositor nested in it whose Xwayland the game
// then runs on. Each has private runtime, configuration and cache folders,
// so sessions run side by side and never touch the machine's own.
#pragma once
#include <string>
#include <vector>

#include "xsession.h"

struct _XDisplay;

// A process group of the test's own, its output kept in a log file.
class Helper {
public:
    Helper() = default;
    ~Helper();
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;
    // Starts argv with `env` ("NAME=value") added, in a process group of its own.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env);
    // Ends the whole group (SIGTERM, then SIGKILL), and waits for its leader.
    void stop();
    int pid() const { return pid_; }
    std::string log() const;

private:
    int pid_ = -1;
    std::string logPath_;
};

// A private folder (mode 0700) under /tmp, removed with everything in it.
class PrivateDir {
public:
    PrivateDir();
    ~PrivateDir();
    PrivateDir(const PrivateDir &) = delete;
    PrivateDir &operator=(const PrivateDir &) = delete;
    const std::string &path() const { return path_; }
    // XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_CACHE_HOME... all in here.
    std::vector<std::string> xdgEnv() const;

private:
    std::string path_;
};

// A window manager in the session's Xvfb.
class WindowManager {
public:
    enum Kind { XFWM4, OPENBOX };
    static const char *name(Kind kind);
    // Starts it and waits until it owns the screen's WM_S0 selection and
    // gives a newly mapped window the focus.
    WindowManager(const XSession &x, Kind kind);
    ~WindowManager();
    bool ok() const { return ok_; }
    std::string log() const { return process_.log(); }
    // Gives the focus to a window of the test's own, through the manager:
    // false when the focus did not move there in time.
    [[nodiscard]] bool focusAnotherWindow();
    // Gives the focus back to `window` (and raises it): false when the
    // focus did not come to it in time.
    [[nodiscard]] bool activate(unsigned long window);

private:
    bool focusesNewWindows();
    PrivateDir dir_;
    Helper process_;
    std::string display_;
    _XDisplay *own_ = nullptr;
    unsigned long other_ = 0;
    bool ok_ = false;
};

// A Wayland compositor nested in the session's Xvfb with Xwayland; its
// output is a window of OUTPUT_W x OUTPUT_H on the Xvfb, smaller than the
// screen, so that the pointer can enter it from outside.
class NestedCompositor {
public:
    enum Kind { WESTON, MUTTER, KWIN };
    static const char *name(Kind kind);
    static const int OUTPUT_W = 900, OUTPUT_H = 700;
    // Starts it and waits until its Xwayland takes connections.
    NestedCompositor(XSession &x, Kind kind);
    ~NestedCompositor();
    bool ok() const { return ok_; }
    std::string log() const { return process_.log(); }
    // Xwayland's display, e.g. ":3".
    const std::string &xDisplay() const { return xDisplay_; }

    // Starts the program in `x` on Xwayland.
    bool launch(const std::string &exe);
    // Waits until the program's w x h window shows on Xwayland; from then
    // on x's grab() and movePointer() count from where the compositor's
    // output shows it on the Xvfb.
    bool waitForWindow(int w, int h, double timeout);
    // Finds the window again and where the output shows it; false when it
    // is not shown.
    bool locate();
    // The window as the program drew it, read on Xwayland.
    Image grabOwn();
    // Moves the pointer into the compositor's output from outside it, to
    // (px, py) of the game's window, and clicks there: only a pointer that
    // entered the output window brings input to it.
    void clickInto(int px, int py);
    // Waits until Xwayland's input focus is in the game's window, where
    // the compositor gives the keys it takes: false when `timeout` s pass
    // first.
    bool waitForKeyFocus(double timeout);
    // Clicks the close button of the title bar the compositor draws.
    void clickCloseButton();
    // Ends the compositor with `signal`: SIGTERM as a logout does, SIGKILL
    // as a crash does.
    void kill(int signal);
    Kind kind() const { return kind_; }

private:
    XSession &x_;
    Kind kind_;
    PrivateDir dir_;
    Helper process_;
    std::string xDisplay_, xauthority_;
    _XDisplay *xwayland_ = nullptr;
    int outputX_ = 0, outputY_ = 0;
    int gameX_ = 0, gameY_ = 0, gameW_ = 0, gameH_ = 0;
    unsigned long game_ = 0;
    bool ok_ = false;
};

// Runs a command on `display`: its exit status, or -1 after `timeout` s.
int runOn(const std::string &display, const std::vector<std::string> &argv, double timeout = 10);

// Test helpers for what a player sees: a game started in a real window under
// a private Xvfb server, input sent through XTest, the screen read back.
#pragma once
#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "process.h"

struct _XDisplay;

// While it lives, X errors are counted instead of ending the test (Xlib's
// default handler); the handler before it comes back after.
class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;
    // The errors of the requests made on `display` since it began.
    int errors(_XDisplay *display) const;

private:
    int before_;
    // Xlib's XErrorHandler, its event type kept out of this header.
    int (*previous_)(_XDisplay *, void *);
};

class XSession {
public:
    // Starts Xvfb on a free display, 1024x768 at 24 bits, no window manager.
    XSession() : XSession(24) {}
    // The same at another depth (8, 16 or 24).
    explicit XSession(int depth);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string &displayName() const { return name_; }

    // Starts the program on this display, its stderr kept aside.
    bool launch(const std::string &exe);
    // The same for a command line, e.g. a loader and the program it runs.
    bool launch(const std::vector<std::string> &argv);
    // Waits until a top-level window of w x h is mapped, then `settle` s more.
    // The window is found wherever it is placed; grab() and movePointer()
    // then count from its top left corner.
    bool waitForWindow(int w, int h, double timeout, double settle = 0.5);
    // Waits for the program to end: its exit status, 128 + signal, or -1 on timeout.
    int waitExit(double timeout);
    bool running();
    std::string stderrText() const;

    // Reads a rectangle of the window (of the screen before one is found);
    // a read that fails fails the test and gives an empty image.
    Image grab(int x, int y, int w, int h);
    // The same where a window may lie partly off the screen for a while (a
    // window manager sliding it in): false, and an empty image, when the
    // read fails.
    bool tryGrab(int x, int y, int w, int h, Image *image);

    void keyDown(unsigned long keysym);
    void keyUp(unsigned long keysym);
    // Holds a key long enough for the library's polled key state to see it.
    void holdKey(unsigned long keysym, double seconds = 0.3);
    // Holds a key down until the program ends (or `timeout` s pass): its
    // exit status as waitExit gives it. Under load the library's input
    // thread may take a short press and its release together, unseen.
    int holdKeyUntilExit(unsigned long keysym, double timeout);
    void movePointer(int x, int y);
    void buttonDown(int button);
    void buttonUp(int button);
    // Asks the game's window to close, as its title bar's close button does.
    bool closeWindow();

    // The window's WM_CLASS: res_name and res_class.
    std::pair<std::string, std::string> windowClass();
    // The window's icon from its WM_HINTS: its pixels, and its mask (pixels
    // set where the icon is opaque); empty when it has none.
    bool windowIcon(Image *icon, std::vector<bool> *mask);
    // The image the X server shows as the pointer where the pointer is now:
    // premultiplied ARGB pixels.
    struct Cursor {
        int w = 0, h = 0;
        std::vector<unsigned long> argb;
    };
    Cursor cursor();
    // Ends the X server at once, as a closed session does, after closing
    // this side's own connection to it.
    void killServer();

    // The game's process id (-1 before launch).
    int pid() const { return gamePid_; }
    // Sends the game a signal.
    void signalGame(int signal);
    // When the game was launched, on now()'s clock.
    double launchedAt() const { return launchedAt_; }
    // After waitExit: whether the game was ended by a signal (as waitpid
    // tells it, apart from an exit with status 128 + n).
    bool endedBySignal() const { return endedBySignal_; }
    // When the game was first seen ended (by waitExit or running()), on
    // now()'s clock; -1 before.
    double endedAt() const { return endedAt_; }
    // A property of the game's window: its type's name, and its items (8-bit
    // ones as bytes, 32-bit ones as the longs Xlib hands out).
    bool windowProperty(const char *name, std::string *type, std::string *bytes,
                        std::vector<unsigned long> *longs);
    // Ends the game's window from this connection: destroys it, or ends the
    // game's whole connection (XKillClient).
    bool destroyWindow();
    bool killClient();
    // The game's window found by waitForWindow (a window manager's frame
    // looked into), or 0 while it is not shown.
    unsigned long windowId();
    // The game's window is shown at (x, y) of the screen, w x h, where no
    // window of this server is the game's own (a nested compositor's output
    // shows it): grab() and movePointer() count from there.
    void placeWindow(int x, int y, int w, int h);
    // Moves the pointer to (x, y) of the screen.
    void movePointerOnScreen(int x, int y);
    // A key pressed now goes to the game's window: the input focus is in it,
    // or the focus lets the key go to the window under the pointer and that
    // is the game's.
    bool keysReachWindow();
    // Waits until keysReachWindow(): false when `timeout` s pass first.
    bool waitForKeyFocus(double timeout);

private:
    unsigned long findWindow(int w, int h);
    Rgb decodePixel(struct _XImage *xi, unsigned long pixel);
    struct _XImage *paletteImage_ = nullptr;  // the grab palette_ was read for
    std::vector<Rgb> palette_;
    _XDisplay *display_ = nullptr;
    std::string name_;
    int xvfbPid_ = -1;
    int gamePid_ = -1;
    int gameStatus_ = -1;
    int windowW_ = 0, windowH_ = 0;
    int windowX_ = 0, windowY_ = 0;
    bool endedBySignal_ = false;
    double endedAt_ = -1;
    double launchedAt_ = -1;
    std::string errPath_;
};

// Depth of a window manager's or compositor's frames around a window.
const int FRAME_DEPTH = 3;
// A viewable window of w x h carrying a class (a program's own window),
// below `parent` within `depth` levels, or 0.
unsigned long findClient(_XDisplay *d, unsigned long parent, int w, int h,
                         int depth = FRAME_DEPTH);

// Window `inner` is `outer` or lies within it.
bool within(_XDisplay *d, unsigned long inner, unsigned long outer);

// Starts Xvfb with `args` on a display it picks itself: the display's name
// (":N"), or "" when it did not start; its process id goes to *pid.
std::string startXvfb(const std::vector<std::string> &args, int *pid);

// Runs the program with these variables set ("NAME=value": DISPLAY, say)
// or removed ("NAME"): its exit status (-1 on timeout) and its stderr and
// stdout together.
int runWithEnvironment(const std::string &exe, const std::vector<std::string> &variables,
                       std::string *err, double timeout = 20);

// Checks that every game's window passes on a desktop: its class and icon,
// its colours at each depth, and an orderly end when the display goes away.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xsession.h"

struct GameWindow {
    std::string exe;   // the built program
    std::string name;  // its name: window class, and the start of its messages
    int w, h;          // its window
    std::string desktopEntry;  // its menu entry (data/GAME.desktop)
    // Seconds from its launch after which it may end by itself (the end of
    // a game with a clock); 0 when it never does.
    double ownEnd;
};

// How long to wait for an end the test asked for (Esc, a close): at most
// `timeout`, and never up to the game's own end, so that a request left
// unread cannot pass for it; asked too late to tell the two apart, the test
// fails.
double askedEndWait(const XSession &x, const GameWindow &game, double timeout);

// Holds Esc until the game ends (within askedEndWait): its status, as
// waitExit gives it.
int quitWithEsc(XSession &x, const GameWindow &game);
// How long a window manager may take to give a new window the focus on a
// busy machine.
const double KEY_FOCUS_WAIT = 10;

// What runs in a session before the game starts (a window manager, say),
// kept until the check ends.
using DesktopSetUp = std::function<std::shared_ptr<void>(XSession &)>;

// The window's class is (name, name) and its icon is the one drawn from the
// game's SVG at build time (iconPpm: colours, iconPgm: opacity). Its title
// (WM_NAME, and _NET_WM_NAME in UTF-8) is the menu entry's Name; it carries
// _NET_WM_PID (the game's) with WM_CLIENT_MACHINE (this host), and
// _NET_WM_ICON at sizes 16 to 64, each pixel as in the renderings made at
// build time beside iconPpm (net_wm_icon_SIZE.pam). On a bare
// Xvfb or on the desktop `setUp` starts.
void expectIdentity(const GameWindow &game, const std::string &iconPpm,
                    const std::string &iconPgm, const DesktopSetUp &setUp = nullptr);

// Starts the game in the session, with the pointer over the window,
// and waits until it is showing its window. Fails the test when it cannot.
void startOnDesktop(XSession &x, const GameWindow &game);

// How a colour a game draws reaches the screen at `depth`: as it is at 24
// bits, in 5, 6 and 5 bits at 16, and at 8 bits either through the game's
// palette of 6-bit entries (palette) or through the library's cube of 8
// reds, 8 greens and 4 blues that stands in for a high- or true-colour
// screen.
Rgb shownAs(Rgb drawn, int depth, bool palette);
// Whether two colours differ by at most `tolerance` on every channel.
bool near(Rgb a, Rgb b, int tolerance);
// The tolerance expectColours allows below 24 bits, for rounding between
// the library's and the server's colour scales.
constexpr int SCALE_ROUNDING = 2;

// Every pixel of `shown` is one of `colours` as the depth shows it (or light
// in every channel, when `lightAllowed`), and each colour of `mustShow` is
// found on at least `minPixels` pixels.
void expectColours(const Image &shown, const std::vector<Rgb> &colours,
                   const std::vector<Rgb> &mustShow, int depth, bool palette, int minPixels,
                   bool lightAllowed = false);
// Grabs the window's top-left w x h until each colour of `mustShow` is
// found on at least `minPixels` pixels, as expectColours counts them, or
// `timeout` s pass (a busy machine may not have drawn a frame yet; the
// default is well inside the shortest game's 30 s); returns the last grab.
constexpr double DRAW_TIMEOUT = 15;
Image grabShowing(XSession &x, int w, int h, const std::vector<Rgb> &mustShow, int depth,
                  bool palette, int minPixels, double timeout = DRAW_TIMEOUT);

// One run of the game per entry of `delays`, side by side, each on its own
// display: once `reached(session, index)` holds (or at once when it is
// null) and `delays[index]` s more have passed, its X server is killed.
// Each run must still be going then, and must end with status 1 and the
// one line "NAME: lost the display :N: ..." within a few seconds: never a
// signal, never a hang.
using Moment = std::function<bool(XSession &, int)>;
void expectOrderlyEndWhenDisplayIsLost(const GameWindow &game, const std::vector<double> &delays,
                                       const Moment &reached = nullptr, double reachTimeout = 30);

// For each of SIGTERM, SIGINT and SIGHUP, side by side on their own
// displays, once `reached` holds (or at once) and `delay` s more have
// passed: the game is sent the signal, and must end within a second, by
// that signal (as waitpid tells it), having written `output` only (stderr
// and stdout). The time each took is recorded as a test property.
void expectSignalsEndTheGame(const GameWindow &game, double delay, const Moment &reached = nullptr,
                             double reachTimeout = 30, const std::string &output = "");

// Two runs side by side: once `reached` holds and `delay` s more have
// passed, the test's own X connection destroys the game's window in one and
// ends the game's connection (XKillClient) in the other. Each must end
// within a few seconds with status 1 and one line naming the game: an X
// error, or the display lost; never a signal, never a hang.
void expectOrderlyEndWhenWindowIsEnded(const GameWindow &game, double delay,
                                       const Moment &reached = nullptr, double reachTimeout = 30);

// Starts that fail before any window: no DISPLAY at all, a 100 KB DISPLAY,
// and an X server started with -auth that refuses the game (no cookie, a
// wrong one). Each ends with status 1 and one short line naming the game;
// no DISPLAY says "no display found", a refusal "authorisation". And a
// display that goes away after the game's first connection, before the
// library's own: status 1 and "NAME: lost the display :N: ...".
void expectStartFailuresToldInOneLine(const GameWindow &game);

// The game under test in a real window: what a check needs to know of it,
// its start on a desktop and its end on Esc.
#pragma once
#include <string>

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

// Starts the game in the session, with the pointer over the window,
// and waits until it is showing its window. Fails the test when it cannot.
void startOnDesktop(XSession &x, const GameWindow &game);

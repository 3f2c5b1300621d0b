// Starts among other clients on a bare X server: one that resets once its
// last client leaves (as Xvfb and Xorg do unless told -noreset), with no
// connection of the test's own held open. A reset drops every connection
// still in its handshake, so there a client that only comes, looks and goes
// can break a start that leaves the server without a client of its own.
#pragma once

#include "game_window.h"

// `runs` starts of the game, side by side on servers of their own, each
// while another client polls the windows' class hints (xdotool search
// --class in a loop, as a script or a task list may): every start shows its
// window, and, sent SIGTERM then, ends by it with nothing written.
void expectStartsWhileAReaderPolls(const GameWindow &game, int runs);

// `runs` starts of the game, side by side on servers of their own, each
// one's client ended (XKillClient) by a client that polls for the window
// the moment it first shows: every one ends with status 1 and the one line
// "NAME: lost the display :N: the connection to the X server was closed".
void expectKilledAsItFirstShowsToTellTheDisplayLost(const GameWindow &game, int runs);

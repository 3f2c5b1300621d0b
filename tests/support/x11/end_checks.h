// How a game ends when asked from outside or when its display goes away:
// signals, its window or connection ended, the X server killed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game_window.h"
#include "xsession.h"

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

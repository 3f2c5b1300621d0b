// Starts that fail before any window, told in one line.
#pragma once

#include "game_window.h"

// Starts that fail before any window: no DISPLAY at all, a 100 KB DISPLAY,
// and an X server started with -auth that refuses the game (no cookie, a
// wrong one). Each ends with status 1 and one short line naming the game;
// no DISPLAY says "no display found", a refusal "authorisation". And a
// display that goes away after the game's first connection, before the
// library's own: status 1 and "NAME: lost the display :N: ...".
void expectStartFailuresToldInOneLine(const GameWindow &game);

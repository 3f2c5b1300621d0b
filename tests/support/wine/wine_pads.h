// A game's Windows build under Wine played with the test probe's pad
// (pad_checks.h): started in the session's window, the pad plugged in once
// the pads play that window, and Start ending it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game_window.h"
#include "pad_checks.h"
#include "wine.h"
#include "xsession.h"

// A test of a game under Wine with a pad: its X server and its pad, and
// Wine's processes ended after it.
class WinePad : public testing::Test {
protected:
    void TearDown() override { endWine(); }
    XSession x;
    TestPad pad;
};

// The game under Wine in `x` (a window manager there or not), the pointer
// resting at (pointerX, pointerY) of its window: once its first frame shows and the
// pads play it, `pad` (renewed first, so that the game follows a file of
// its own) is attached, after the start as a player plugs one in. Fails
// the test when any step does not come.
void startUnderWine(XSession &x, TestPad &pad, const GameWindow &game, int pointerX, int pointerY);

// Start pressed on the pad ends the game with status 0, as Esc does.
void expectStartEnds(XSession &x, TestPad &pad, const GameWindow &game);

#include "game_window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// How long a game may take to end once Esc is held, and the least time
// before its own end that tells an end asked for from it.
const double ESC_WAIT = 20;
const double MIN_END_WAIT = 2;

}  // namespace

double askedEndWait(const XSession &x, const GameWindow &game, double timeout) {
    if (game.ownEnd <= 0) return timeout;
    const double wait = std::min(timeout, x.launchedAt() + game.ownEnd - now());
    EXPECT_GT(wait, MIN_END_WAIT) << "too late to tell the end asked for from the game's own";
    return std::max(wait, 0.0);
}

int quitWithEsc(XSession &x, const GameWindow &game) {
    return x.holdKeyUntilExit(XK_Escape, askedEndWait(x, game, ESC_WAIT));
}

void startOnDesktop(XSession &x, const GameWindow &game) {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ASSERT_TRUE(x.launch(game.exe));
    ASSERT_TRUE(x.waitForWindow(game.w, game.h, 30, 0.3)) << x.stderrText();
    // A player's pointer rests over the window; at 8 bits the window's own
    // colour map is shown while it does.
    x.movePointer(game.w / 2, game.h / 2 + 60);
    sleepSeconds(0.3);
}

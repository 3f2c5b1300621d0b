#include "wine_pads.h"

#include <gtest/gtest.h>

#include "wine.h"

namespace {

// How long Wine may take to show a window on a busy machine, and a game to
// end once asked.
const double WINDOW_WAIT = 60;
const double FIRST_FRAME_WAIT = 30;
const Rgb BLACK{0, 0, 0};
const double END_WAIT = 30;

}  // namespace

void startUnderWine(XSession &x, TestPad &pad, const GameWindow &game, int pointerX, int pointerY) {
    ASSERT_TRUE(x.ok()) << "no X server";
    pad.renew();
    ASSERT_TRUE(x.launch(wineCommand(game.exe)));
    ASSERT_TRUE(x.waitForWindow(game.w, game.h, WINDOW_WAIT, 0)) << x.stderrText();
    x.movePointer(pointerX, pointerY);
    // Every game draws something on its black background in its first frame.
    bool drawn = false;
    for (double end = now() + FIRST_FRAME_WAIT; !drawn && now() < end && x.running();
         sleepSeconds(0.02)) {
        const Image img = x.grab(0, 0, game.w, game.h);
        drawn = img.w > 0 && img.count(BLACK) < game.w * game.h;
    }
    ASSERT_TRUE(drawn) << "no first frame " << x.stderrText();
    ASSERT_TRUE(pad.waitForFocus(x, true)) << "the pads never played the window "
                                           << x.stderrText();
    ASSERT_TRUE(pad.send(x, "attach"));
}

void expectStartEnds(XSession &x, TestPad &pad, const GameWindow &game) {
    ASSERT_TRUE(pad.send(x, "button start 1"));
    EXPECT_EQ(x.waitExit(askedEndWait(x, game, END_WAIT)), 0) << x.stderrText();
}

// The lander in a real window under Xvfb: a flight with no key, its outcome
// screen and the pause before a key dismisses it, ESC, and no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "flights.h"
#include "colour_checks.h"
#include "end_checks.h"
#include "game_window.h"
#include "identity_checks.h"
#include "desktop_checks.h"
#include "xsession.h"

namespace {

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const char *const TOO_FAST = "You were going too fast on landing, so you exploded.  BOOM.";
const int LEFT_WALL = 50;
// How long the outcome message is watched for a key the game takes as held.
const double KEY_WATCH = 4;
// Whether `expected` text is on screen at (x, y), the left wall's column left
// out (it is drawn over the text).
bool textShown(XSession &xs, int x, int y, const Image &expected) {
    Image img = xs.grab(0, y, 640, expected.h);
    if (img.w == 0) return false;
    for (int j = 0; j < expected.h; j++)
        for (int i = 0; i < expected.w; i++)
            if (x + i != LEFT_WALL && img.at(x + i, j) != expected.at(i, j)) return false;
    return true;
}

TEST(Window, NoKeyLandsTooFastAndOnlyAKeyAfterThePauseStartsANewFlight) {
    startHeadless(32);
    const Image message = renderText(TOO_FAST, RED);
    const Image clockAtZero = renderText("Seconds used: 0.000000", GREEN);
    const int messageLeft = 320 - message.w / 2;
    auto messageShown = [&](XSession &xs) { return textShown(xs, messageLeft, 240, message); };

    XSession xs;
    ASSERT_TRUE(xs.ok());
    ASSERT_TRUE(xs.launch(GAME_EXE));
    ASSERT_TRUE(xs.waitForWindow(640, 480, 30, 0)) << xs.stderrText();
    double flightStart = now();

    // Each flight with no key ends the same way, so a check that a loaded
    // machine leaves undecided is tried again on the next flight.
    bool pauseChecked = false, newFlightSeen = false;
    for (int flight = 0; flight < 4 && !(pauseChecked && newFlightSeen); flight++) {
        SCOPED_TRACE(testing::Message() << "flight " << flight);
        double lastWithout = now();
        bool shown = false;
        while (!shown && now() - lastWithout < 15 && xs.running()) {
            shown = messageShown(xs);
            if (!shown) {
                lastWithout = now();
                sleepSeconds(0.01);
            }
        }
        ASSERT_TRUE(shown) << "no outcome message";
        if (flight == 0) {
            // 43 ticks of free fall at 30 a second.
            double took = now() - flightStart;
            EXPECT_GT(took, 0.8);
            EXPECT_LT(took, 10.0);
        }

        // A key pressed during the 400 ms pause is dropped.
        xs.keyDown(XK_space);
        sleepSeconds(0.1);
        xs.keyUp(XK_space);
        bool pressedInPause = now() - lastWithout < 0.35;
        bool stayed = true;
        for (double end = now() + 1.0; now() < end && stayed; sleepSeconds(0.02))
            stayed = messageShown(xs);
        if (pressedInPause) {
            EXPECT_TRUE(stayed) << "a key pressed during the pause dismissed the message";
            pauseChecked = true;
        }
        if (!stayed) continue;

        // A key after the pause dismisses it; the new flight's clock starts
        // at zero (for up to a tenth of a second, so look quickly).
        xs.keyDown(XK_space);
        bool sawZero = false, messageGone = false;
        for (double end = now() + 1.0; now() < end && !sawZero;) {
            sawZero = textShown(xs, 20, 40, clockAtZero);
            if (sawZero) messageGone = !messageShown(xs);
        }
        xs.keyUp(XK_space);
        if (sawZero) {
            EXPECT_TRUE(messageGone);
            newFlightSeen = true;
        }
        flightStart = now();
    }
    EXPECT_TRUE(pauseChecked);
    EXPECT_TRUE(newFlightSeen);
    EXPECT_TRUE(xs.running());
}

TEST(Window, EscDuringAFlightExitsWithZero) {
    XSession xs;
    ASSERT_TRUE(xs.ok());
    ASSERT_TRUE(xs.launch(GAME_EXE));
    ASSERT_TRUE(xs.waitForWindow(640, 480, 30, 0.3)) << xs.stderrText();
    EXPECT_EQ(xs.holdKeyUntilExit(XK_Escape, 20), 0) << xs.stderrText();
}

// The window's close button ends the program during a flight and while an
// outcome screen waits for its key, after the pause (a flight with no key
// ends in ~1.4 s).
TEST(Window, CloseButtonExitsWithZeroInFlightAndOnAnOutcomeScreen) {
    startHeadless(32);
    const Image message = renderText(TOO_FAST, RED);
    for (bool onOutcome : {false, true}) {
        SCOPED_TRACE(onOutcome ? "on the outcome screen" : "in flight");
        XSession xs;
        ASSERT_TRUE(xs.ok());
        ASSERT_TRUE(xs.launch(GAME_EXE));
        ASSERT_TRUE(xs.waitForWindow(640, 480, 30, 0.2)) << xs.stderrText();
        if (onOutcome) {
            bool shown = false;
            for (double end = now() + 15; !shown && now() < end; sleepSeconds(0.02))
                shown = textShown(xs, 320 - message.w / 2, 240, message);
            ASSERT_TRUE(shown) << "no outcome message";
            sleepSeconds(1.0);  // the pause is over: the wait for a key has begun
        }
        ASSERT_TRUE(xs.closeWindow());
        EXPECT_EQ(xs.waitExit(20), 0) << xs.stderrText();
    }
}

// The desktop: the window's identity, its colours at each depth, and the
// loss of the display.

const GameWindow GAME{GAME_EXE, GAME_NAME, 640, 480, DESKTOP_ENTRY, 0};

TEST(Desktop, WindowNamesItsGameAndCarriesItsIcon) { expectIdentity(GAME, ICON_PPM, ICON_PGM); }

class Depth : public ::testing::TestWithParam<int> {};

// Text, craft and lines in the game's colours (the red message too, once
// the craft has come down).
TEST_P(Depth, ShowsTheGameColours) {
    const int depth = GetParam();
    const Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255};
    XSession x(depth);
    startOnDesktop(x, GAME);
    if (HasFatalFailure()) return;
    Image shown = grabShowing(x, 640, 480, {BLACK, GREEN, WHITE}, depth, false, 20);
    expectColours(shown, {BLACK, GREEN, WHITE, RED}, {BLACK, GREEN, WHITE},
                  depth, false, 20);
    if (HasFailure()) shown.savePpm("softland-depth-" + std::to_string(depth) + ".ppm");
    // Held, it also dismisses an outcome message on the way.
    EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Bits, Depth, ::testing::Values(8, 16, 24));

TEST(Desktop, LosingTheDisplayInFlightEndsWithStatusOneAndOneLine) {
    for (double delay : {0.0, 0.15, 0.3, 0.5, 0.7, 0.9})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay});
}

// The outcome screen: during the pause before a key counts, and while it
// waits for the key.
TEST(Desktop, LosingTheDisplayOnTheOutcomeScreenEndsWithStatusOneAndOneLine) {
    const Moment outcomeShown = [](XSession &x, int) {
        return x.grab(0, 240, 640, 8).count(RED) > 50;
    };
    for (double delay : {0.0, 0.1, 0.25, 0.45, 0.8, 1.5})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay}, outcomeShown);
}

// SIGTERM, SIGINT and SIGHUP in flight (frames are copied all the time) and
// on the outcome screen, in its pause and while it waits for a key.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, SignalsEndTheGameInFlightAndOnTheOutcomeScreenWithinASecond) {
    const Moment outcomeShown = [](XSession &x, int) {
        return x.grab(0, 240, 640, 8).count(RED) > 50;
    };
    for (double delay : {0.0, 0.3, 0.6}) expectSignalsEndTheGame(GAME, delay);
    for (double delay : {0.1, 0.8}) expectSignalsEndTheGame(GAME, delay, outcomeShown);
}

// Its logic timer brings 30 ticks a second and its clock's 10 counts a
// second: read from flights with no key (the lander's fall gives its ticks,
// the clock its counts) over more than 10 s of flight, each rate lies
// within 2 % of its own.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, FreeFallsTickThirtyTimesAndTheClockCountsTenTimesASecond) {
    startHeadless(32);
    XSession xs;
    ASSERT_TRUE(xs.ok());
    ASSERT_TRUE(xs.launch(GAME_EXE));
    ASSERT_TRUE(xs.waitForWindow(640, 480, 30, 0)) << xs.stderrText();
    flights::expectPace(xs, "");
    EXPECT_EQ(xs.holdKeyUntilExit(XK_Escape, 20), 0) << xs.stderrText();
}

// Its ends from outside and its starts, under window managers, and on
// Xwayland under Wayland compositors.
DESKTOP_TESTS(GAME, ICON_PPM, ICON_PGM);

// A key held while the focus moves to another window, and let go there,
// is released for the game too. The outcome screen shows it: a key the
// game still takes as held dismisses the message 0.4 s after it appears,
// as it does when the key really is held on (the second case, which shows
// that the check sees a held key).
TEST_P(WindowManagers, AKeyLetGoInAnotherWindowIsReleased) {
    for (bool focusMoves : {true, false}) {
        SCOPED_TRACE(focusMoves ? "let go in another window" : "held on");
        XSession x;
        WindowManager wm(x, GetParam());
        ASSERT_TRUE(wm.ok()) << wm.log();
        startOnDesktop(x, GAME);
        if (HasFatalFailure()) return;
        const unsigned long game = x.windowId();
        ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
        x.keyDown(XK_Right);
        sleepSeconds(0.3);
        ASSERT_NE(game, 0u) << "the game's window is not shown";
        if (focusMoves) {
            ASSERT_TRUE(wm.focusAnotherWindow()) << "the focus did not move to another window";
            ASSERT_FALSE(x.keysReachWindow()) << "keys still reach the game's window";
            x.keyUp(XK_Right);
            sleepSeconds(0.2);
            ASSERT_TRUE(wm.activate(game)) << "the focus did not come back to the game";
        }
        auto messageShown = [&] { return x.grab(0, 240, 640, 8).count(RED) > 50; };
        bool shown = false;
        for (double end = now() + 15; now() < end && !shown; sleepSeconds(0.02))
            shown = messageShown();
        ASSERT_TRUE(shown) << "no outcome message";
        // A held key dismisses it 0.4 s after it shows; a busy machine may
        // take longer, so both cases watch it for KEY_WATCH.
        bool stayed = true;
        for (double end = now() + KEY_WATCH; now() < end && stayed; sleepSeconds(0.05))
            stayed = messageShown();
        EXPECT_EQ(stayed, focusMoves);
        x.keyUp(XK_Right);
    }
}

}  // namespace

// The lander in a real window under Xvfb: a flight with no key, its outcome
// screen and the pause before a key dismisses it, ESC, and no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "flights.h"
#include "colour_checks.h"
#include "end_checks.h"
#include "game_window.h"
#include "identity_checks.h"
#include "desktop_checks.h"
#include "pad_checks.h"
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

// The pad. The craft is found by its white ring between the walls above
// the ground, its heading by the mark from the ring's centre.
const char *const WALL = "You rammed into a wall and exploded.  BOOM.";
const double FLIGHT_WAIT = 15;

struct Craft {
    bool seen = false;
    double x = 0, y = 0;
    double heading = 0;  // radians, y down: turning right adds to it
};

Craft findCraft(const Image &img) {
    const Rgb WHITE{255, 255, 255};
    const int RING = 10, MARK = 6;
    Craft c;
    if (img.w != 640) return c;
    int x0 = 640, x1 = -1, y0 = 480, y1 = -1;
    for (int y = 0; y < 457; y++)
        for (int x = 52; x < 589; x++)
            if (img.at(x, y) == WHITE) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // The whole ring, not cut by the window's top.
    if (x1 - x0 < 2 * RING - 1 || y1 - y0 < 2 * RING - 1 || x1 - x0 > 2 * RING + 2) return c;
    c.x = (x0 + x1) / 2.0, c.y = (y0 + y1) / 2.0;
    double mx = 0, my = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const double dx = x - c.x, dy = y - c.y;
            if (img.at(x, y) == WHITE && dx * dx + dy * dy <= MARK * MARK) mx += dx, my += dy;
        }
    c.seen = mx != 0 || my != 0;
    c.heading = std::atan2(my, mx);
    return c;
}

// The angle from `a` to `b`, in -pi..pi.
double turned(double a, double b) { return std::remainder(b - a, 2 * M_PI); }

bool messageShows(XSession &x, const char *text) {
    const Image message = renderText(text, RED);
    return textShown(x, 320 - message.w / 2, 240, message);
}

// Waits for a flight's outcome (TOO_FAST or WALL): false when none came.
bool waitForOutcome(XSession &x) {
    for (double end = now() + FLIGHT_WAIT; now() < end; sleepSeconds(0.01))
        if (messageShows(x, TOO_FAST) || messageShows(x, WALL)) return true;
    return false;
}

// Dismisses the outcome shown with the pad: `hold` and then `letGo`, again
// and again (a press in the pause is dropped) until the message goes; with
// `keepHeld`, the press that dismissed it is held on into the new flight.
// False when the message stayed.
bool dismissOutcome(XSession &x, TestPad &pad, const std::string &hold, const std::string &letGo,
                    bool keepHeld = false) {
    const char *shown = messageShows(x, TOO_FAST) ? TOO_FAST : WALL;
    for (double end = now() + 5; now() < end;) {
        if (!pad.send(x, hold)) return false;
        // Gone: a new flight's craft shows, and no message.
        bool gone = false;
        for (double look = now() + 0.1; !gone && now() < look; sleepSeconds(0.01))
            gone = findCraft(x.grab(0, 0, 640, 480)).seen && !messageShows(x, shown);
        if (!(gone && keepHeld) && !pad.send(x, letGo)) return false;
        if (gone) return true;
    }
    return false;
}

// Each turning control, held, turns the craft its way.
struct TurnCase {
    const char *hold, *letGo;
    int way;  // +1 right, -1 left
};
const TurnCase TURNS[] = {
    {"axis leftx 32767", "axis leftx 0", 1},
    {"axis leftx -32767", "axis leftx 0", -1},
    {"button dpright 1", "button dpright 0", 1},
    {"button dpleft 1", "button dpleft 0", -1},
};
const double TURN_SEEN = 0.5;

TEST(Pad, SticksAndTheDpadTurnTheCraft) {
    startHeadless(32);
    for (const TurnCase &c : TURNS) {
        SCOPED_TRACE(c.hold);
        TestPad pad;
        XSession x;
        startWithPad(x, pad, GAME);
        if (HasFatalFailure()) return;
        // Each flight lasts 1.4 s: one that ends first is followed by
        // another (a button dismisses its outcome).
        bool turnedSeen = false;
        double most = 0;
        for (int flight = 0; flight < 4 && !turnedSeen; flight++) {
            Craft before;
            for (double end = now() + FLIGHT_WAIT; !before.seen && now() < end; sleepSeconds(0.01))
                before = findCraft(x.grab(0, 0, 640, 480));
            ASSERT_TRUE(before.seen) << "no craft";
            ASSERT_TRUE(pad.send(x, c.hold));
            for (double end = now() + 2; !turnedSeen && now() < end; sleepSeconds(0.01)) {
                const Craft after = findCraft(x.grab(0, 0, 640, 480));
                if (!after.seen) break;  // landed or crashed
                const double t = c.way * turned(before.heading, after.heading);
                most = std::max(most, t);
                turnedSeen = t > TURN_SEEN;
            }
            ASSERT_TRUE(pad.send(x, c.letGo));
            if (turnedSeen) break;
            ASSERT_TRUE(waitForOutcome(x)) << "no outcome";
            ASSERT_TRUE(dismissOutcome(x, pad, "button b 1", "button b 0")) << "the outcome stayed";
        }
        EXPECT_TRUE(turnedSeen) << "turned at most " << most << " rad the asked way";
        EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
    }
}

// Each engine control, held from a flight's start, pushes the craft along
// its heading: upright it climbs above where it starts, tilted it is
// carried sideways further than a free fall's drift (at most 2 px a tick
// for 43 ticks) ever takes it.
const int FREE_DRIFT = 86;
struct EngineCase {
    const char *hold, *letGo;
};
const EngineCase ENGINES[] = {
    {"button a 1", "button a 0"},
    {"button dpup 1", "button dpup 0"},
    {"axis lefty -32767", "axis lefty 0"},
};

TEST(Pad, TheEngineLiftsTheCraftOffItsFreeFall) {
    startHeadless(32);
    for (const EngineCase &engine : ENGINES) {
        SCOPED_TRACE(engine.hold);
        TestPad pad;
        XSession x;
        startWithPad(x, pad, GAME);
        if (HasFatalFailure()) return;
        // The first flight falls freely; the engine pressed on its outcome
        // (it is a key) starts the next, and is held on through it.
        ASSERT_TRUE(waitForOutcome(x)) << "no outcome";
        ASSERT_TRUE(dismissOutcome(x, pad, engine.hold, engine.letGo, true)) << "the outcome stayed";
        bool climbed = false, carried = false, outcome = false;
        for (double end = now() + FLIGHT_WAIT; !climbed && !carried && !outcome && now() < end;
             sleepSeconds(0.005)) {
            const Craft c = findCraft(x.grab(0, 0, 640, 480));
            climbed = c.seen && c.y < flights::START_Y;
            carried = c.seen && std::fabs(c.x - 320) > FREE_DRIFT + flights::RADIUS;
            outcome = messageShows(x, TOO_FAST) || messageShows(x, WALL);
        }
        EXPECT_TRUE(climbed || carried) << "the craft fell freely with the engine held";
        EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
    }
}

// Each of the buttons that are Space dismisses the outcome, once its pause
// is over, and a new flight starts.
const char *const DISMISSERS[] = {"b", "x", "y", "leftshoulder", "rightshoulder", "dpdown"};

TEST(Pad, AButtonDismissesTheOutcome) {
    startHeadless(32);
    TestPad pad;
    XSession x;
    startWithPad(x, pad, GAME);
    if (HasFatalFailure()) return;
    for (const char *button : DISMISSERS) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(waitForOutcome(x)) << "no outcome";
        const std::string name = button;
        EXPECT_TRUE(dismissOutcome(x, pad, "button " + name + " 1", "button " + name + " 0"))
            << "the outcome stayed";
    }
    EXPECT_TRUE(x.running());
    EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
}

TEST(Pad, StartEndsTheGame) { expectStartEndsTheGame(GAME); }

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

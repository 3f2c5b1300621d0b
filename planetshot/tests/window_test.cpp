// planetshot as a player meets it: the built program in a real window under
// a private Xvfb, input through XTest, the screen read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "colour_checks.h"
#include "end_checks.h"
#include "game_window.h"
#include "identity_checks.h"
#include "desktop_checks.h"
#include "pad_checks.h"
#include "xsession.h"

namespace {

const Rgb CLOCK_GREEN{0, 200, 0};
const Rgb YELLOW{255, 255, 0};
const Rgb RED{255, 0, 0};
const Rgb SHOT_CORE{255, 255, 127}; // only shots use this colour
const Rgb PLANET_BLUE{0, 0, 200};
const Rgb HIGHLIGHT{20, 20, 230};
// How long the charge bar may take to show on a busy machine (full after
// about 0.7 s of charging).
const double CHARGE_TIMEOUT = 5;

// The clock ends a game without hits 30 s after its first frame.
const GameWindow GAME{GAME_EXE, GAME_NAME, 800, 600, DESKTOP_ENTRY, 30};

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Starts the game and waits for its 800x600 window.
void start(XSession &x) {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ASSERT_TRUE(x.launch(GAME_EXE));
    ASSERT_TRUE(x.waitForWindow(800, 600, 30, 0.05)) << x.stderrText();
}

// Polls the clock until it reads `text`; false if it never does in time.
bool waitForClock(XSession &x, const char *text, double timeout) {
    Image expected = renderText(text, CLOCK_GREEN);
    double end = seconds() + timeout;
    while (seconds() < end) {
        Image shown = x.grab(6, 6, expected.w, expected.h);
        if (shown.w > 0 && mismatches(shown, 0, 0, expected) == 0) return true;
        sleepSeconds(0.02);
    }
    x.grab(0, 0, 800, 600).savePpm("planetshot-clock.ppm");
    return false;
}

TEST(Window, FirstFramesShowTheClockAtTwentyNineAndTheGunAtTheCentreAndEscQuits) {
    startHeadless(32);
    XSession x;
    start(x);
    // The clock shows 29 for the whole first second of play, never 30.
    EXPECT_TRUE(waitForClock(x, "Time: 29", 10));

    Image gun = x.grab(384, 284, 32, 32);
    EXPECT_GT(gun.count(YELLOW), 200) << "no gun at the centre";

    x.movePointer(400, 500);
    EXPECT_EQ(quitWithEsc(x, GAME), 0);
    EXPECT_EQ(x.stderrText(), "");
}

TEST(Window, CloseButtonEndsTheGameWithZero) {
    startHeadless(32);
    XSession x;
    start(x);
    // A close before the game listens for it is lost: wait for play.
    ASSERT_TRUE(waitForClock(x, "Time: 29", 10)) << "no first frames";
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(20), 0) << x.stderrText();
}

struct Dir {
    int dx, dy;
};

// True when no planet lies on the first 100 pixels of a shot's way out of
// the gun in this direction.
bool clearWay(XSession &x, Dir d) {
    int x0 = 400 + 18 * d.dx - 4 * (d.dx == 0), y0 = 300 + 18 * d.dy - 4 * (d.dy == 0);
    int w = d.dx != 0 ? 100 : 9, h = d.dy != 0 ? 100 : 9;
    if (d.dx < 0) x0 -= w - 1;
    if (d.dy < 0) y0 -= h - 1;
    Image way = x.grab(x0, y0, w, h);
    return way.w > 0 && way.count(PLANET_BLUE) + way.count(HIGHLIGHT) == 0;
}

const Dir DIRS[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// Planets lie at random and may cover the gun on every side; such a game
// is ended and another one (seeded a second later) started. The clear way
// out of the game left running; nullptr, the test failed, when there is
// none. With `pad`, each game gets a pad file of its own.
const Dir *startWithClearWay(XSession &x, TestPad *pad = nullptr) {
    const Dir *way = nullptr;
    for (int game = 0; game < 4 && !way; game++) {
        if (game > 0) {
            EXPECT_EQ(quitWithEsc(x, GAME), 0);
            if (testing::Test::HasFailure()) return nullptr;
            sleepSeconds(1.1);  // a new seed
        }
        if (pad) pad->renew();
        start(x);
        if (testing::Test::HasFatalFailure()) return nullptr;
        EXPECT_TRUE(waitForClock(x, "Time: 29", 10)) << "no first frame";
        if (testing::Test::HasFailure()) return nullptr;
        for (const Dir &d : DIRS)
            if (!way && clearWay(x, d)) way = &d;
    }
    EXPECT_NE(way, nullptr) << "planets covered the gun in every game";
    return way;
}

TEST(Window, HoldingAndReleasingTheLeftButtonFiresAVisibleShot) {
    startHeadless(32);
    XSession x;
    const Dir *way = startWithClearWay(x);
    ASSERT_NE(way, nullptr);

    x.movePointer(400 + 200 * way->dx, 300 + 200 * way->dy);
    sleepSeconds(0.2);
    EXPECT_EQ(x.grab(0, 0, 800, 600).count(SHOT_CORE), 0) << "a shot before any press";

    x.buttonDown(1);
    // Charging shows a red bar above the gun, and no shot yet.
    bool bar = false, shotWhileCharging = false;
    for (double end = seconds() + CHARGE_TIMEOUT; !bar && seconds() < end;) {
        bar = x.grab(370, 280, 61, 1).count(RED) > 6;
        shotWhileCharging = shotWhileCharging || x.grab(0, 0, 800, 600).count(SHOT_CORE) > 0;
        if (!bar) sleepSeconds(0.02);
    }
    EXPECT_TRUE(bar) << "no charge bar";
    EXPECT_FALSE(shotWhileCharging) << "a shot while charging";
    x.buttonUp(1);

    bool fired = false;
    double end = seconds() + 3;
    while (!fired && seconds() < end) {
        fired = x.grab(0, 0, 800, 600).count(SHOT_CORE) > 0;
        if (!fired) sleepSeconds(0.005);
    }
    if (!fired) x.grab(0, 0, 800, 600).savePpm("planetshot-shot.ppm");
    EXPECT_TRUE(fired) << "no shot seen after the release";

    EXPECT_EQ(quitWithEsc(x, GAME), 0);
}

// The pad: either stick places the pointer 100 px from the gun its way, A
// or the right trigger held charges, and letting go (or the pad unplugged
// while held) fires the charged shot that way.
struct ChargeCase {
    const char *name;
    const char *stickX, *stickY;  // the aiming stick's axes
    const char *hold, *letGo;     // the commands that hold and let go
};
const ChargeCase CHARGES[] = {
    {"A let go", "leftx", "lefty", "button a 1", "button a 0"},
    {"right trigger let go", "rightx", "righty", "axis righttrigger 32767", "axis righttrigger 0"},
    {"pad unplugged", "leftx", "lefty", "button a 1", "detach"},
};
const int PAD_REACH = 100;

TEST(Pad, ChargedShotFliesTheWayTheStickAims) {
    startHeadless(32);
    for (const ChargeCase &c : CHARGES) {
        SCOPED_TRACE(c.name);
        TestPad pad;
        XSession x;
        // As with the mouse: a game whose gun has a clear way out.
        const Dir *way = startWithClearWay(x, &pad);
        ASSERT_NE(way, nullptr);

        // The mouse's pointer the other way: only the pad aims the shot.
        x.movePointer(400 - 200 * way->dx, 300 - 200 * way->dy);
        ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
        ASSERT_TRUE(pad.send(x, "attach"));
        const std::string stick = way->dx != 0 ? c.stickX : c.stickY;
        const int push = 32767 * (way->dx + way->dy);
        ASSERT_TRUE(pad.send(x, "axis " + stick + " " + std::to_string(push)));
        EXPECT_EQ(x.grab(0, 0, 800, 600).count(SHOT_CORE), 0) << "a shot before any press";

        ASSERT_TRUE(pad.send(x, c.hold));
        bool bar = false, shotWhileCharging = false;
        for (double end = seconds() + CHARGE_TIMEOUT; !bar && seconds() < end;) {
            bar = x.grab(370, 280, 61, 1).count(RED) > 6;
            shotWhileCharging = shotWhileCharging || x.grab(0, 0, 800, 600).count(SHOT_CORE) > 0;
            if (!bar) sleepSeconds(0.02);
        }
        EXPECT_TRUE(bar) << "no charge bar";
        EXPECT_FALSE(shotWhileCharging) << "a shot while charging";
        ASSERT_TRUE(pad.send(x, c.letGo));

        // The shot's first sighting: its core's pixels, about the gun.
        long along = 0, across = 0;
        int n = 0;
        Image view;
        for (double end = seconds() + 3; n == 0 && seconds() < end;) {
            view = x.grab(0, 0, 800, 600);
            for (int y = 0; y < view.h; y++)
                for (int px = 0; px < view.w; px++) {
                    if (view.at(px, y) != SHOT_CORE) continue;
                    n++;
                    along += (px - 400) * way->dx + (y - 300) * way->dy;
                    across += std::labs((px - 400) * way->dy + (y - 300) * way->dx);
                }
            if (n == 0) sleepSeconds(0.005);
        }
        ASSERT_GT(n, 0) << "no shot seen after the let go";
        EXPECT_GT(along / n, PAD_REACH / 10) << "the shot went off the way the stick aimed";
        EXPECT_LT(across / n, along / n) << "the shot went off the way the stick aimed";
        if (HasFailure()) view.savePpm(std::string("planetshot-pad-") + c.name + ".ppm");
        EXPECT_EQ(quitWithEsc(x, GAME), 0);
    }
}

TEST(Pad, StartEndsTheGame) { expectStartEndsTheGame(GAME); }

// The clock runs on the timer at 100 steps a second: a game without hits
// ends 30 s after its first frame (the clock at 29), within a second. Timed
// from what the window shows.
TEST(Pacing, GameWithoutHitsEndsThirtySecondsAfterItsFirstFrame) {
    startHeadless(32);
    XSession x;
    start(x);
    Image expected = renderText("Time: 29", CLOCK_GREEN);
    double first = -1, ended = -1;
    const double give_up = seconds() + 90;
    while (seconds() < give_up) {
        const double t = seconds();
        if (!x.running()) {
            ended = t;
            break;
        }
        if (first < 0) {
            Image shown = x.grab(6, 6, expected.w, expected.h);
            if (shown.w > 0 && mismatches(shown, 0, 0, expected) == 0) first = t;
        }
        sleepSeconds(0.005);
    }
    EXPECT_EQ(x.waitExit(10), 0);
    ASSERT_GE(first, 0) << "the first frame was not seen";
    ASSERT_GE(ended, 0) << "the game did not end";
    RecordProperty("play_ms", int(1000 * (ended - first)));
    EXPECT_NEAR(ended - first, 30.0, 1.0);
    EXPECT_EQ(x.stderrText(), "");
}

// The desktop: the window's identity, its colours and pointer at each depth,
// and the loss of the display.

const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};

TEST(Desktop, WindowNamesItsGameAndCarriesItsIcon) { expectIdentity(GAME, ICON_PPM, ICON_PGM); }

// The library's arrow: black outline round a white body, at least 8x8.
bool isArrow(const XSession::Cursor &c) {
    int black = 0, white = 0;
    for (unsigned long argb : c.argb) {
        unsigned long p = argb & 0xffffffff;  // Xlib widens each pixel to a long
        if ((p >> 24) != 0xff) continue;
        black += (p & 0xffffff) == 0;
        white += (p & 0xffffff) == 0xffffff;
    }
    return c.w >= 8 && c.h >= 8 && black >= 10 && white >= 10;
}

class Depth : public ::testing::TestWithParam<int> {};

// Planets, target, gun and clock in the game's colours (at 8 bits through
// the game's palette), and the library's arrow as the pointer the X server
// shows over the window, in every sample, standing still and moving.
TEST_P(Depth, ShowsTheGameColoursAndThePointerAtAllTimes) {
    const int depth = GetParam();
    XSession x(depth);
    startOnDesktop(x, GAME);
    if (HasFatalFailure()) return;
    // The clock is printed after the copy: a grab may fall between the two.
    Image shown = grabShowing(x, 800, 600, {CLOCK_GREEN}, depth, true, 1);
    expectColours(shown, {BLACK, PLANET_BLUE, HIGHLIGHT, WHITE, RED, YELLOW, CLOCK_GREEN},
                  {BLACK, PLANET_BLUE, HIGHLIGHT, YELLOW, RED, CLOCK_GREEN},
                  depth, true, 20);
    if (HasFailure()) shown.savePpm("planetshot-depth-" + std::to_string(depth) + ".ppm");

    const int SAMPLES = 60;
    int arrows = 0;
    for (int i = 0; i < SAMPLES; i++) {
        if (i >= SAMPLES / 2) x.movePointer(100 + 10 * i, 100 + 5 * i);
        arrows += isArrow(x.cursor());
        sleepSeconds(0.02);
    }
    EXPECT_EQ(arrows, SAMPLES);
    EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Bits, Depth, ::testing::Values(8, 16, 24));

// Killed at moments spread over the first seconds of play.
TEST(Desktop, LosingTheDisplayInPlayEndsWithStatusOneAndOneLine) {
    for (double delay : {0.0, 0.15, 0.3, 0.5, 0.7, 0.9, 1.2, 1.6})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay});
}

// SIGTERM, SIGINT and SIGHUP, at moments spread over the first second of
// play (frames are copied all the time): the game ends as on ESC, the
// millisecond timer released (its test probe's lines), then by the signal.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, SignalsEndTheGameAsEscDoesWithinASecond) {
    setenv("ARCADE_PROBE_MILLISECOND_TIMER", "1", 1);
    const std::string trace = "holdMillisecondTimer\nreleaseMillisecondTimer\n";
    for (double delay : {0.0, 0.35, 0.7}) expectSignalsEndTheGame(GAME, delay, nullptr, 30, trace);
    unsetenv("ARCADE_PROBE_MILLISECOND_TIMER");
}

// Its ends from outside and its starts, under window managers, and on
// Xwayland under Wayland compositors.
DESKTOP_TESTS(GAME, ICON_PPM, ICON_PGM);

} // namespace

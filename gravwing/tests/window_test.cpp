// gravwing in a real window under Xvfb: what the first frames show, firing,
// flying, ESC, and a start without a display.
#include <gtest/gtest.h>

#include <string>

#include "train.h"
#include "colour_checks.h"
#include "end_checks.h"
#include "game_window.h"
#include "identity_checks.h"
#include "desktop_checks.h"
#include "pad_checks.h"
#include "view_checks.h"
#include "xsession.h"

namespace {

// How long the ring may take to follow the pointer, the first bullets to
// show, the first frame to be drawn and the ship to reach the centre after
// it (the view follows the ship from its first tick), on a busy machine.
const double AIM_TIMEOUT = 10;
const double FIRE_TIMEOUT = 5;
const double FRAME_TIMEOUT = 30;
const double SHIP_TIMEOUT = 3;

const Rgb BLACK{0, 0, 0};

// The game has no end of its own.
const GameWindow GAME{GAME_EXE, GAME_NAME, W, H, DESKTOP_ENTRY, 0};

// Whether the ship shows at the centre once the game draws: false when no
// frame came or a well swallowed the ship at once.
bool shipShows(XSession &x) {
    bool drawn = false;
    double end = now() + FRAME_TIMEOUT;
    while (now() < end && x.running()) {
        const Image img = x.grab(0, 0, W, H);
        if (shipAtCentre(img)) return true;
        if (!drawn && img.w > 0 && img.count(BLACK) < W * H) {
            drawn = true;
            end = now() + SHIP_TIMEOUT;
        }
        sleepSeconds(0.02);
    }
    return false;
}

// Starts the game; with `needShip`, starts it again (with a new seed, a
// second later) while a well has swallowed the ship at once. With `pad`,
// each game gets a pad file of its own.
bool start(XSession &x, bool needShip, TestPad *pad = nullptr) {
    for (int attempt = 0; attempt < 4; attempt++) {
        if (pad) pad->renew();
        if (!x.launch(GAME_EXE) || !x.waitForWindow(W, H, 60, 0.3)) return false;
        if (!needShip || shipShows(x)) return true;
        if (quitWithEsc(x, GAME) != 0) return false;
        sleepSeconds(1.1);
    }
    return false;
}

void endWithEsc(XSession &x) { EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText(); }

// The view starts on the arena's top-left corner: both edges run across the
// screen near its top and left borders, and the red ring follows the pointer.
// The wells may drag the ship off within a few ticks, so the very first drawn
// frame is read; with an unlucky seed (taken from the clock) the game is
// started again a second later.
TEST(Window, FirstFramesShowTheTopLeftEdgesAndThePointerRing) {
    XSession x;
    ASSERT_TRUE(x.ok());
    int col = -1, row = -1;
    for (int attempt = 0; attempt < 3 && (col < 0 || row < 0); attempt++) {
        if (attempt > 0) {
            ASSERT_EQ(quitWithEsc(x, GAME), 0);
            sleepSeconds(1.1);  // a new seed
        }
        ASSERT_TRUE(x.launch(GAME_EXE));
        ASSERT_TRUE(x.waitForWindow(W, H, 60, 0.0));
        Image first;
        for (int i = 0; i < 500; i++) {
            first = x.grab(0, 0, W, H);
            if (first.count(BLACK) < W * H) break;
        }
        col = fullColumn(first, 0, 21);
        row = fullRow(first, 0, 21);
        if (col < 0 || row < 0) first.savePpm("gravwing-first-frame.ppm");
    }
    EXPECT_GE(col, 0) << "no left edge";
    EXPECT_GE(row, 0) << "no top edge";

    bool ring = false;
    for (int i = 0; i < 40 && !ring; i++) {
        x.movePointer(600 + i % 2, 450);
        sleepSeconds(0.2);
        ring = ringAt(x.grab(0, 0, W, H), 600 + i % 2, 450);
    }
    EXPECT_TRUE(ring) << "no red ring at the pointer";
    endWithEsc(x);
}

// Runs `body` on a started game whose ship is alive; `body` returns false
// when a well swallowed the ship midway and the game must be played again.
template <class Body>
bool playWithShip(XSession &x, Body body, TestPad *pad = nullptr) {
    for (int attempt = 0; attempt < 4; attempt++) {
        if (attempt > 0) {
            if (quitWithEsc(x, GAME) != 0) return false;
            sleepSeconds(1.1);  // a new seed
        }
        if (!start(x, true, pad)) return false;
        if (body()) return true;
    }
    return false;
}

// Holding Space with the pointer right of the ship fires a row of green
// bullets from the centre towards it.
TEST(Window, HoldingSpaceFiresALineOfGreenBullets) {
    XSession x;
    ASSERT_TRUE(x.ok());
    int green = 0;
    bool aimed = false;
    bool played = playWithShip(x, [&] {
        // Aimed once the ring shows at the pointer.
        aimed = false;
        for (double end = now() + AIM_TIMEOUT; !aimed && now() < end;) {
            x.movePointer(701, 300);
            x.movePointer(700, 300);
            for (double look = now() + 1; !aimed && now() < look; sleepSeconds(0.02))
                aimed = ringAt(x.grab(0, 0, W, H), 700, 300);
        }
        if (!aimed) return true;
        Image img;
        x.keyDown(XK_space);
        bool lost = false;
        green = 0;
        for (double end = now() + FIRE_TIMEOUT; green < 5 && !lost && now() < end;) {
            img = x.grab(0, 0, W, H);
            lost = !shipAtCentre(img);
            green = 0;
            for (int y = 290; y <= 310; y++)
                for (int px = 405; px < 690; px++) green += img.at(px, y) == GREEN;
            if (green < 5) sleepSeconds(0.02);
        }
        x.keyUp(XK_space);
        if (lost) return false;
        if (green < 5) img.savePpm("gravwing-space.ppm");
        return true;
    });
    ASSERT_TRUE(played) << "no game of four started and kept its ship at the centre "
                        << x.stderrText();
    ASSERT_TRUE(aimed) << "the ring never showed at the pointer";
    EXPECT_GE(green, 5);
    endWithEsc(x);
}

// Thrusting left carries the ship, and the view, left: the ship stays at the
// centre while the arena's left edge moves right across the screen.
TEST(Window, HeldArrowKeysMoveTheView) {
    XSession x;
    ASSERT_TRUE(x.ok());
    int before = -1, after = -1;
    bool played = playWithShip(x, [&] {
        x.movePointer(700, 500);
        before = fullColumn(x.grab(0, 0, W, H), 0, W / 2);
        x.keyDown(XK_Left);
        bool lost = false;
        after = -1;
        for (double end = now() + THRUST_TIMEOUT; after < before + THRUST_SEEN && !lost &&
                                                 now() < end;) {
            sleepSeconds(0.05);
            Image img = x.grab(0, 0, W, H);
            lost = !shipAtCentre(img);
            after = fullColumn(img, 0, W / 2);
        }
        x.keyUp(XK_Left);
        return !lost;
    });
    ASSERT_TRUE(played) << "no game of four started and kept its ship at the centre "
                        << x.stderrText();
    // The edge lies left of the ship: not found (-1), it is off the screen's
    // left side, and found at `before + THRUST_SEEN` or more it has moved as
    // only thrust moves it.
    EXPECT_GE(after, before + THRUST_SEEN) << "left edge at " << before << " then " << after;
    endWithEsc(x);
}

// The pad: its left stick thrusts as the keys do, carrying the view; its
// right stick places the ring 150 px from the ship its way, and A fires
// there. Each plays a game whose ship is alive, with a pad attached after
// the start.

// Attaches the pad to a started game: false when the game did not take it.
bool attachPad(XSession &x, TestPad &pad) {
    EXPECT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
    return pad.send(x, "attach");
}

TEST(Pad, LeftStickThrustsAndTheViewFollows) {
    TestPad pad;
    XSession x;
    ASSERT_TRUE(x.ok());
    int before = -1, after = -1;
    bool attached = true;
    bool played = playWithShip(x, [&] {
        x.movePointer(700, 500);
        attached = attachPad(x, pad);
        if (!attached) return true;
        before = fullColumn(x.grab(0, 0, W, H), 0, W / 2);
        attached = pad.send(x, "axis leftx -32767");
        bool lost = false;
        after = -1;
        for (double end = now() + THRUST_TIMEOUT; attached && after < before + THRUST_SEEN &&
                                                 !lost && now() < end;) {
            sleepSeconds(0.05);
            Image img = x.grab(0, 0, W, H);
            lost = !shipAtCentre(img);
            after = fullColumn(img, 0, W / 2);
        }
        attached = attached && pad.send(x, "axis leftx 0") && pad.send(x, "detach");
        return !lost;
    }, &pad);
    ASSERT_TRUE(played) << "no game of four started and kept its ship at the centre "
                        << x.stderrText();
    ASSERT_TRUE(attached);
    // The left edge found that far right of where it was.
    EXPECT_GE(after, before + THRUST_SEEN) << "left edge at " << before << " then " << after;
    endWithEsc(x);
}

// Green pixels on the way from the ship to the ring, past the ship itself.
int bulletsOnTheWay(const Image &img, const AimCase &c) {
    const int from = 12, to = PAD_REACH - 8, side = 8;
    int n = 0;
    for (int along = from; along <= to; along++)
        for (int across = -side; across <= side; across++) {
            const int px = W / 2 + c.dx * along + c.dy * across;
            const int py = H / 2 + c.dy * along + c.dx * across;
            n += img.at(px, py) == GREEN;
        }
    return n;
}

TEST(Pad, RightStickAimsAroundTheShipAndAFiresThatWay) {
    for (const AimCase &c : AIMS) {
        SCOPED_TRACE(c.name);
        TestPad pad;
        XSession x;
        ASSERT_TRUE(x.ok());
        const int ringX = W / 2 + PAD_REACH * c.dx, ringY = H / 2 + PAD_REACH * c.dy;
        bool attached = true, aimed = false;
        int green = 0;
        Image img;
        bool played = playWithShip(x, [&] {
            attached = attachPad(x, pad) && pad.send(x, std::string("axis ") + c.axis + " " +
                                                             std::to_string(c.value));
            if (!attached) return true;
            aimed = false;
            for (double end = now() + AIM_TIMEOUT; !aimed && now() < end; sleepSeconds(0.02))
                aimed = ringAt(x.grab(0, 0, W, H), ringX, ringY);
            if (!aimed) return true;
            attached = pad.send(x, "button a 1");
            bool lost = false;
            green = 0;
            for (double end = now() + FIRE_TIMEOUT; attached && green < 5 && !lost && now() < end;) {
                img = x.grab(0, 0, W, H);
                lost = !shipAtCentre(img);
                green = bulletsOnTheWay(img, c);
                if (green < 5) sleepSeconds(0.02);
            }
            attached = attached && pad.send(x, "button a 0");
            return !lost;
        }, &pad);
        ASSERT_TRUE(played) << "no game of four started and kept its ship at the centre "
                            << x.stderrText();
        ASSERT_TRUE(attached);
        EXPECT_TRUE(aimed) << "the ring never showed " << PAD_REACH << " px " << c.name
                           << " of the ship";
        EXPECT_GE(green, 5) << "no bullets " << c.name << " of the ship";
        if (green < 5) img.savePpm(std::string("gravwing-pad-") + c.name + ".ppm");
        endWithEsc(x);
    }
}

TEST(Pad, StartEndsTheGame) { expectStartEndsTheGame(GAME); }
TEST(Pad, PlaysOnlyWhileTheWindowHasTheFocus) { expectPadPlaysOnlyTheFocusedWindow(GAME); }

TEST(Window, CloseButtonExitsWithZero) {
    XSession x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(start(x, false)) << x.stderrText();
    // A close before the game listens for it is lost: wait for a drawn
    // frame (the back buffer starts black).
    bool drawn = false;
    for (double end = now() + 30; !drawn && now() < end; sleepSeconds(0.05)) {
        Image view = x.grab(0, 0, W, H);
        drawn = view.w > 0 && view.count(BLACK) < view.w * view.h;
    }
    ASSERT_TRUE(drawn) << "no frame drawn";
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// The desktop: the window's identity, its colours at each depth, and the
// loss of the display.


TEST(Desktop, WindowNamesItsGameAndCarriesItsIcon) { expectIdentity(GAME, ICON_PPM, ICON_PGM); }

class Depth : public ::testing::TestWithParam<int> {};

// Wells, ships, bullets, edges and the pointer ring in the game's colours;
// the pursuers' light colours are random. The view may already have left
// the edges and the wells behind; the ring is always there.
TEST_P(Depth, ShowsTheGameColours) {
    const int depth = GetParam();
    const Rgb BLACK{0, 0, 0}, YELLOW{255, 255, 0};
    XSession x(depth);
    startOnDesktop(x, GAME);
    if (HasFatalFailure()) return;
    Image shown = grabShowing(x, W, H, {BLACK, RED}, depth, false, 20);
    expectColours(shown, {BLACK, YELLOW, RED, GREEN, WHITE}, {BLACK, RED},
                  depth, false, 20, true);
    if (HasFailure()) shown.savePpm("gravwing-depth-" + std::to_string(depth) + ".ppm");
    EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Bits, Depth, ::testing::Values(8, 16, 24));

TEST(Desktop, LosingTheDisplayInPlayEndsWithStatusOneAndOneLine) {
    for (double delay : {0.0, 0.15, 0.3, 0.5, 0.7, 0.9, 1.2, 1.6})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay});
}

// SIGTERM, SIGINT and SIGHUP at moments spread over the first second of
// play (frames are copied all the time): each ends the game by the signal.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, SignalsEndTheGameAsEscDoesWithinASecond) {
    for (double delay : {0.0, 0.35, 0.7}) expectSignalsEndTheGame(GAME, delay);
}

// Its timer brings a tick every 33 ms, 30.3 a second: read from the train
// of bullets that Space held fires, one a tick, over more than 10 s of
// play in runs of a game each, the rate lies within 2 % of it.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, HeldFireAddsABulletATickThirtyPointThreeTimesASecond) {
    XSession x;
    ASSERT_TRUE(x.ok());
    train::expectPace(
        x, [&] { return x.launch(GAME_EXE) && x.waitForWindow(W, H, 60, 0); },
        [&] { EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText(); }, "");
}

// Its ends from outside and its starts, under window managers, and on
// Xwayland under Wayland compositors.
DESKTOP_TESTS(GAME, ICON_PPM, ICON_PGM);

}  // namespace

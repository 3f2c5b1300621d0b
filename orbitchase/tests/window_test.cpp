// The real program in a window under a private X server: what the player
// sees, the pointer, ESC, the end of a whole game, and no display at all.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "colour_checks.h"
#include "end_checks.h"
#include "game_window.h"
#include "identity_checks.h"
#include "desktop_checks.h"
#include "pad_checks.h"
#include "pointer_cross.h"

namespace {

const int SCORE_Y = 2, SECONDS_Y = 10;

// Starts the game and waits for its window.
void start(XSession &x) {
    startHeadless(32);
    ASSERT_TRUE(x.ok()) << "no X server";
    ASSERT_TRUE(x.launch(GAME_EXE));
    ASSERT_TRUE(x.waitForWindow(640, 480, 60, 0)) << x.stderrText();
}

// The desktop: the window's identity, its colours at each depth, and the
// loss of the display.

// Esc is read for the 30 s of play; the clock's end comes after.
const GameWindow GAME{GAME_EXE, GAME_NAME, 640, 480, DESKTOP_ENTRY, 30};

TEST(Desktop, WindowNamesItsGameAndCarriesItsIcon) { expectIdentity(GAME, ICON_PPM, ICON_PGM); }

class Depth : public ::testing::TestWithParam<int> {};

// Bodies, the pointer's cross and the score box in the game's colours.
TEST_P(Depth, ShowsTheGameColours) {
    const int depth = GetParam();
    const Rgb BLACK{0, 0, 0}, YELLOW{255, 255, 0}, PLAYER{77, 148, 255}, GOAL{255, 147, 64};
    XSession x(depth);
    startOnDesktop(x, GAME);
    if (HasFatalFailure()) return;
    Image shown = grabShowing(x, 640, 480, {BLACK, YELLOW, BOX}, depth, false, 20);
    expectColours(shown, {BLACK, YELLOW, PLAYER, GOAL, WHITE, BOX}, {BLACK, YELLOW, BOX},
                  depth, false, 20);
    if (HasFailure()) shown.savePpm("orbitchase-depth-" + std::to_string(depth) + ".ppm");
    EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Bits, Depth, ::testing::Values(8, 16, 24));

TEST(Desktop, LosingTheDisplayInPlayEndsWithStatusOneAndOneLine) {
    for (double delay : {0.0, 0.2, 0.4, 0.7})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay, delay + 0.1});
}

// Four games side by side, each killed at another moment of its final hold:
// the last frame, at 0 seconds, unchanged for a while.
TEST(Desktop, LosingTheDisplayInTheFinalHoldEndsWithStatusOneAndOneLine) {
    startHeadless(32);  // the seconds are compared with the library's font
    const double STILL = 0.4;
    std::vector<Image> last(4);
    std::vector<double> since(4, -1);
    const Moment holding = [&](XSession &x, int i) {
        Image img = x.grab(0, 0, 640, 480);
        if (!boxShown(img) || lineMismatches(img, SECONDS_Y, "0") != 0) return false;
        if (since[i] < 0 || img.px != last[i].px) {
            last[i] = img;
            since[i] = now();
        }
        return now() - since[i] >= STILL;
    };
    expectOrderlyEndWhenDisplayIsLost(GAME, {0.0, 0.8, 1.6, 2.8}, holding, 60);
}

// The last frame, at 0 seconds, unchanged for a while: the final hold.
Moment finalHold(size_t runs) {
    const double STILL = 0.4;
    auto last = std::make_shared<std::vector<Image>>(runs);
    auto since = std::make_shared<std::vector<double>>(runs, -1);
    return [=](XSession &x, int i) {
        Image img = x.grab(0, 0, 640, 480);
        if (!boxShown(img) || lineMismatches(img, SECONDS_Y, "0") != 0) return false;
        if ((*since)[i] < 0 || img.px != (*last)[i].px) {
            (*last)[i] = img;
            (*since)[i] = now();
        }
        return now() - (*since)[i] >= STILL;
    };
}

// SIGTERM, SIGINT and SIGHUP in play (a frame is copied every tick) and in
// the final hold: each ends the game within a second, by the signal.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, SignalsEndTheGameInPlayAndInTheFinalHoldWithinASecond) {
    startHeadless(32);  // the seconds are compared with the library's font
    for (double delay : {0.0, 0.3, 0.6}) expectSignalsEndTheGame(GAME, delay);
    expectSignalsEndTheGame(GAME, 1.0, finalHold(3), 60);
}

// A close in the final hold is the desktop asking the program to go: it
// ends within a second with status 0. ESC there is still not read: the
// hold runs its four seconds.
// Timed, so in the suite Pacing, which runs alone.
TEST(Pacing, CloseInTheFinalHoldEndsWithinASecondAndEscWaitsForTheHold) {
    startHeadless(32);
    const Moment holding = finalHold(2);
    XSession closed, escaped;
    XSession *runs[] = {&closed, &escaped};
    for (XSession *x : runs) {
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(x->launch(GAME_EXE));
    }
    for (XSession *x : runs) ASSERT_TRUE(x->waitForWindow(640, 480, 30, 0)) << x->stderrText();
    double heldFrom[2] = {-1, -1};
    for (double end = now() + 60; (heldFrom[0] < 0 || heldFrom[1] < 0) && now() < end;) {
        for (int i = 0; i < 2; i++)
            if (heldFrom[i] < 0 && holding(*runs[i], i)) heldFrom[i] = now();
        sleepSeconds(0.01);
    }
    ASSERT_GE(heldFrom[0], 0) << "no final hold";
    ASSERT_GE(heldFrom[1], 0) << "no final hold";
    const double asked = now();
    ASSERT_TRUE(closed.closeWindow());
    escaped.keyDown(XK_Escape);
    EXPECT_EQ(closed.waitExit(10), 0) << closed.stderrText();
    EXPECT_LT(now() - asked, 1.0) << "the close waited for the hold";
    RecordProperty("close_in_hold_ms", int(1000 * (now() - asked)));
    EXPECT_TRUE(escaped.running()) << "ESC ended the hold";
    EXPECT_EQ(escaped.waitExit(10), 0) << escaped.stderrText();
    escaped.keyUp(XK_Escape);
    // The hold began about STILL (0.4 s) before it was seen.
    EXPECT_NEAR(now() - heldFrom[1], 3.6, 0.5) << "the hold with ESC held";
    EXPECT_EQ(closed.stderrText(), "");
}

// Its ends from outside and its starts, under window managers, and on
// Xwayland under Wayland compositors.
// The pad: the left stick places the pointer's cross 80 px from the
// player's body its way, and the body is pulled that way. The player starts
// in the top-left ninth, so the ways are into the field; the mouse's pointer
// rests at the window's top left, which would pull it the other ways. Its
// own start speed and the other bodies move it across as well.
const Rgb PLAYER{77, 148, 255};
const int PAD_REACH = 80;
// How far off the cross may be: the body moves on after a reading.
const int CROSS_SLACK = 6;
// How far the body is to be pulled, and how long that may take.
const int PULL_SEEN = 40;
const double PULL_TIMEOUT = 10;
// About one world in seventy starts the player under the score box, and the
// pointer at the top left holds it there out of sight: such a world is dealt
// again. A game that draws no body at all fails every time.
const double BODY_WAIT = 10;
const int GAMES_TO_SEE_THE_BODY = 4;

struct Body {
    bool seen = false;
    double x = 0, y = 0;
};

Body playerIn(const Image &img) {
    Body b;
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            if (img.at(x, y) == PLAYER) sx += x, sy += y, n++;
    if (n == 0) return b;
    b.seen = true;
    b.x = double(sx) / n, b.y = double(sy) / n;
    return b;
}

// Whether the cross's 13 pixels centre within CROSS_SLACK of (cx, cy).
bool crossNear(const Image &img, double cx, double cy) {
    for (int y = int(cy) - CROSS_SLACK; y <= int(cy) + CROSS_SLACK; y++)
        for (int x = int(cx) - CROSS_SLACK; x <= int(cx) + CROSS_SLACK; x++) {
            int n = 0;
            for (int k = -CROSS_REACH; k <= CROSS_REACH; k++) {
                n += img.at(x + k, y + k) == WHITE;
                n += k != 0 && img.at(x + k, y - k) == WHITE;
            }
            if (n == CROSS_PIXELS) return true;
        }
    return false;
}

struct PullCase {
    const char *name;
    const char *axis;
    int dx, dy;
};
const PullCase PULLS[] = {{"right", "leftx", 1, 0}, {"down", "lefty", 0, 1}};

TEST(Pad, LeftStickPlacesThePointerOffThePlayerAndPullsItThatWay) {
    for (const PullCase &c : PULLS) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestPad> padOf;
        std::unique_ptr<XSession> xOf;
        Body from;
        for (int game = 0; game < GAMES_TO_SEE_THE_BODY && !from.seen; game++) {
            if (xOf) {
                EXPECT_EQ(quitWithEsc(*xOf, GAME), 0) << xOf->stderrText();
            }
            // The old pad's file goes first: its end takes its name away.
            xOf.reset();
            padOf.reset();
            padOf = std::make_unique<TestPad>();
            xOf = std::make_unique<XSession>();
            start(*xOf);
            if (HasFatalFailure()) return;
            // The mouse's pointer the other way, at the window's top left.
            xOf->movePointer(1, 1);
            ASSERT_TRUE(xOf->waitForKeyFocus(KEY_FOCUS_WAIT))
                << "keys do not reach the game's window";
            ASSERT_TRUE(padOf->send(*xOf, "attach"));
            for (double end = now() + BODY_WAIT; !from.seen && now() < end; sleepSeconds(0.01))
                from = playerIn(xOf->grab(0, 0, 640, 480));
        }
        XSession &x = *xOf;
        TestPad &pad = *padOf;
        if (!from.seen)
            x.grab(0, 0, 640, 480).savePpm(std::string("orbitchase-pad-") + c.name + ".ppm");
        ASSERT_TRUE(from.seen) << "no player's body in " << GAMES_TO_SEE_THE_BODY << " games";
        ASSERT_TRUE(pad.send(x, std::string("axis ") + c.axis + " 32767"));
        bool placed = false;
        double along = 0;
        Image img;
        for (double end = now() + PULL_TIMEOUT; (!placed || along < PULL_SEEN) && now() < end;
             sleepSeconds(0.01)) {
            img = x.grab(0, 0, 640, 480);
            const Body b = playerIn(img);
            if (!b.seen) continue;  // under the goal body
            placed = placed || crossNear(img, b.x + PAD_REACH * c.dx, b.y + PAD_REACH * c.dy);
            along = (b.x - from.x) * c.dx + (b.y - from.y) * c.dy;
        }
        EXPECT_TRUE(placed) << "no cross " << PAD_REACH << " px " << c.name << " of the player";
        EXPECT_GE(along, PULL_SEEN) << "pulled " << along << " px " << c.name;
        if (HasFailure()) img.savePpm(std::string("orbitchase-pad-") + c.name + ".ppm");
        EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText();
    }
}

// The pad's Start ends the game as Esc does.
TEST(Pad, StartEndsTheGame) { expectStartEndsTheGame(GAME); }

DESKTOP_TESTS(GAME, ICON_PPM, ICON_PGM);

}  // namespace

TEST(Window, FirstFramesShowTheScoreBoxAndThePointerCross) {
    XSession x;
    start(x);
    if (HasFatalFailure()) return;

    // The first frames: the box, 29 seconds and a score still below 0.10.
    Image img;
    double end = now() + 30;
    while (now() < end && x.running()) {
        img = x.grab(0, 0, 640, 480);
        if (boxShown(img)) break;
        sleepSeconds(0.02);
    }
    ASSERT_TRUE(boxShown(img)) << x.stderrText();
    EXPECT_EQ(lineMismatches(img, SECONDS_Y, "29"), 0);
    bool small = false;
    for (const char *s : {"0.00", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07",
                          "0.08", "0.09"})
        small = small || lineMismatches(img, SCORE_Y, s) == 0;
    EXPECT_TRUE(small);
    if (HasFailure()) img.savePpm("orbitchase-first-frame.ppm");

    // The cross follows the pointer, drawn over any body. The library takes
    // the first motion after start-up relative to the window's centre, so
    // keep moving until the cross shows where the pointer is.
    EXPECT_EQ(pointUntilCrossShows(x, 300, 200, 10, img), CROSS_PIXELS);
    if (HasFailure()) img.savePpm("orbitchase-cross.ppm");

    // Held until the game ends: under load the library may take a short
    // press and its release together, between two passes.
    EXPECT_EQ(quitWithEsc(x, GAME), 0) << x.stderrText();
}

// ESC (held from the first frame on) or the close button ends the game
// within a second, without the four-second hold of the clock's end. The
// first frame shows that the keyboard is in place: a press made before it
// would be lost, and a held key is not pressed again.
TEST(Pacing, EscapeOrTheCloseButtonEndsWithinASecond) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "ESC" : "close button");
        XSession x;
        start(x);
        if (HasFatalFailure()) return;
        bool playing = false;
        for (double end = now() + 30; !playing && now() < end && x.running();) {
            playing = boxShown(x.grab(0, 0, 640, 480));
            if (!playing) sleepSeconds(0.02);
        }
        ASSERT_TRUE(playing) << "no first frame";
        const double asked = now();
        if (esc)
            x.keyDown(XK_Escape);
        else
            ASSERT_TRUE(x.closeWindow());
        EXPECT_EQ(x.waitExit(20), 0) << x.stderrText();
        EXPECT_LT(now() - asked, 1.0);
        if (esc) x.keyUp(XK_Escape);
        EXPECT_EQ(x.stderrText(), "");
    }
}

// 901 ticks at 30 a second: 900 tick periods, 30.0 s, from the first frame
// (29 seconds) to the last (0 seconds), which then stays 4.0 s before a
// normal exit. Timed from what the window shows.
TEST(Pacing, WholeGameIs901TicksThenTheLastFrameIsHeldFourSeconds) {
    XSession x;
    start(x);
    if (HasFatalFailure()) return;

    Image img, last;
    double first = -1, lastChange = -1, ended = -1;
    const double give_up = now() + 90;
    while (now() < give_up) {
        const double t = now();
        if (!x.running()) {
            ended = t;
            break;
        }
        img = x.grab(0, 0, 640, 480);
        // Only game frames count: as the program ends its window goes.
        if (!boxShown(img)) continue;
        if (first < 0) {
            first = t;
            EXPECT_EQ(lineMismatches(img, SECONDS_Y, "29"), 0) << "not the first frame";
        }
        if (img.px != last.px) {
            last = img;
            lastChange = t;
        }
        sleepSeconds(0.005);
    }
    const int status = x.waitExit(10);
    EXPECT_EQ(status, 0) << x.stderrText();
    ASSERT_GE(first, 0) << "no frame seen";
    ASSERT_GE(ended, 0) << "the game did not end";
    EXPECT_EQ(lineMismatches(last, SECONDS_Y, "0"), 0) << "the held frame is not the last";
    RecordProperty("play_ms", int(1000 * (lastChange - first)));
    RecordProperty("hold_ms", int(1000 * (ended - lastChange)));
    EXPECT_NEAR(lastChange - first, 30.0, 0.5) << "from the first frame to the last";
    EXPECT_NEAR(ended - lastChange, 4.0, 0.5) << "the last frame's hold";
    if (HasFailure()) last.savePpm("orbitchase-last-frame.ppm");
}

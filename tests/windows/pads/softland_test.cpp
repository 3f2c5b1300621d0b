// softland's Windows build under Wine played with a pad alone: B dismisses
// a flight's outcome and starts the next, the left stick and the d-pad
// turn the craft their way, and Start ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flights.h"
#include "wine_pads.h"

namespace {

using flights::GROUND;
using flights::LEFT_WALL;
using flights::RADIUS;
using flights::RED;
using flights::RIGHT_WALL;

const GameWindow GAME{GAME_EXE, "softland", 640, 480, "", 0};
const Rgb WHITE{255, 255, 255};
// Each outcome's message is a red line of text across the screen's middle,
// the only red the game draws.
const int MESSAGE_Y = 240, MESSAGE_H = 8, MESSAGE_SEEN = 50;
// A first flight ends by itself within this; a dismissed message goes
// within the second.
const double OUTCOME_WAIT = 20;
const double DISMISS_WAIT = 5;
// A turn this far shows past the heading mark's few pixels, and is read
// long before a held turn (3 rad a second) could pass half a turn.
const double TURNED = 0.5;
// Flights tried for each turn: one may end before the turn shows.
const int MOST_FLIGHTS = 3;

struct TurnCase {
    const char *name;
    const char *hold, *letGo;
    int way;  // +1 clockwise (right), -1 anticlockwise (left)
};
const TurnCase TURNS[] = {
    {"left stick right", "axis leftx 32767", "axis leftx 0", 1},
    {"d-pad left", "button dpleft 1", "button dpleft 0", -1},
};

// The craft's heading (radians, y down, so that turning right adds), from
// its ring of RADIUS between the walls and its mark from the ring's
// centre; false when no whole ring is seen.
bool headingOf(const Image &img, double *heading) {
    int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1;
    for (int y = 0; y < GROUND - 1; y++)
        for (int x = LEFT_WALL + 2; x < RIGHT_WALL - 1; x++)
            if (img.at(x, y) == WHITE)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
    if (x1 - x0 != 2 * RADIUS || y1 - y0 != 2 * RADIUS) return false;
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, mark = RADIUS / 2 + 1;
    double sx = 0, sy = 0;
    for (int y = cy - mark; y <= cy + mark; y++)
        for (int x = cx - mark; x <= cx + mark; x++)
            if (img.at(x, y) == WHITE && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= mark * mark)
                sx += x - cx, sy += y - cy;
    if (sx == 0 && sy == 0) return false;
    *heading = std::atan2(sy, sx);
    return true;
}

// The red pixels of the message's line now: none while a craft flies.
int messagePixels(XSession &x) { return x.grab(0, MESSAGE_Y, GAME.w, MESSAGE_H).count(RED); }

bool waitForOutcome(XSession &x) {
    for (double end = now() + OUTCOME_WAIT; now() < end && x.running(); sleepSeconds(0.01))
        if (messagePixels(x) >= MESSAGE_SEEN) return true;
    return false;
}

// B pressed and let go, again and again (a press in the message's first
// 0.4 s is dropped), until the message goes.
bool dismissWithB(XSession &x, TestPad &pad) {
    for (double end = now() + DISMISS_WAIT; now() < end;) {
        if (!pad.send(x, "button b 1")) return false;
        bool gone = false;
        for (double look = now() + 0.1; !gone && now() < look; sleepSeconds(0.01))
            gone = messagePixels(x) == 0;
        if (!pad.send(x, "button b 0")) return false;
        if (gone) return true;
    }
    return false;
}

}  // namespace

TEST_F(WinePad, BStartsTheNextFlightAndSticksAndTheDpadTurnTheCraftThenStartEnds) {
    startUnderWine(x, pad, GAME, GAME.w / 2, GAME.h / 2);
    if (HasFatalFailure()) return;
    for (const TurnCase &c : TURNS) {
        SCOPED_TRACE(c.name);
        double turn = 0;
        for (int flight = 0; flight < MOST_FLIGHTS && std::fabs(turn) <= TURNED; flight++) {
            ASSERT_TRUE(waitForOutcome(x)) << "no flight's outcome";
            ASSERT_TRUE(dismissWithB(x, pad)) << "B left the outcome on the screen";
            double before = 0, heading = 0;
            bool seen = false;
            for (double end = now() + DISMISS_WAIT; !seen && now() < end; sleepSeconds(0.01))
                seen = headingOf(x.grab(0, 0, GAME.w, GAME.h), &before);
            ASSERT_TRUE(seen) << "no craft after the dismissal";
            ASSERT_TRUE(pad.send(x, c.hold));
            // The first turn past TURNED, either way, or the flight's end.
            turn = 0;
            while (std::fabs(turn) <= TURNED && headingOf(x.grab(0, 0, GAME.w, GAME.h), &heading))
                turn = std::remainder(heading - before, 2 * M_PI);
            ASSERT_TRUE(pad.send(x, c.letGo));
        }
        EXPECT_GT(c.way * turn, TURNED) << "turned " << turn << " rad (clockwise positive)";
    }
    expectStartEnds(x, pad, GAME);
}

// gravwing's Windows build under Wine played with a pad alone: the right
// stick places the ring 150 px from the ship its way, the left stick and
// the d-pad thrust and the view follows, and Start ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "view_checks.h"
#include "wine_pads.h"

namespace {

const GameWindow GAME{GAME_EXE, "gravwing", W, H, "", 0};
// The mouse's pointer rests here, away from every place the pad aims at.
const int POINTER_X = 700, POINTER_Y = 500;
// How long a pushed stick may take to show on a busy machine.
const double SEEN_WAIT = 10;
// How long Wine may take to show the first frame on a busy machine.
const double FIRST_FRAME_WAIT = 30;
// Games played until one keeps its ship while it thrusts.
const int MOST_GAMES = 3;

// A thrust held, and the arena's edge it carries across the view: the left
// edge (a column) moves right as the ship flies left, the top edge (a row)
// moves down as it flies up.
struct ThrustCase {
    const char *name;
    const char *hold, *letGo;
    bool column;
};
const ThrustCase THRUSTS[] = {
    {"left stick left", "axis leftx -32767", "axis leftx 0", true},
    {"d-pad up", "button dpup 1", "button dpup 0", false},
};

int edgeOf(const Image &img, const ThrustCase &c) {
    return c.column ? fullColumn(img, 0, W / 2) : fullRow(img, 0, H / 2);
}

}  // namespace

TEST_F(WinePad, RightStickPlacesTheRingAroundTheShipThenStartEnds) {
    startUnderWine(x, pad, GAME, POINTER_X, POINTER_Y);
    if (HasFatalFailure()) return;
    for (const AimCase &c : AIMS) {
        SCOPED_TRACE(c.name);
        const int ringX = W / 2 + PAD_REACH * c.dx, ringY = H / 2 + PAD_REACH * c.dy;
        ASSERT_FALSE(ringAt(x.grab(0, 0, W, H), ringX, ringY)) << "the ring there before the push";
        ASSERT_TRUE(pad.send(x, std::string("axis ") + c.axis + " " + std::to_string(c.value)));
        bool ring = false;
        Image img;
        for (double end = now() + SEEN_WAIT; !ring && now() < end; sleepSeconds(0.02)) {
            img = x.grab(0, 0, W, H);
            ring = ringAt(img, ringX, ringY);
        }
        EXPECT_TRUE(ring) << "no ring " << PAD_REACH << " px " << c.name << " of the ship";
        if (!ring) img.savePpm(std::string("gravwing-wine-pad-aim-") + c.name + ".ppm");
        ASSERT_TRUE(pad.send(x, std::string("axis ") + c.axis + " 0"));
    }
    expectStartEnds(x, pad, GAME);
}

// A well may take the ship before the edge has moved: then the view stands
// still, and another game is played.
TEST_F(WinePad, LeftStickAndDpadThrustAndTheViewFollowsThenStartEnds) {
    for (const ThrustCase &c : THRUSTS) {
        SCOPED_TRACE(c.name);
        int before = -1, after = -1;
        bool lost = true;
        for (int game = 0; game < MOST_GAMES && lost; game++) {
            startUnderWine(x, pad, GAME, POINTER_X, POINTER_Y);
            if (HasFatalFailure()) return;
            // The view starts on the arena's top-left corner, its edges along
            // the screen's once the first frame shows; a drift may take one
            // just off, which counts as at the screen's border.
            Image first;
            bool edge = false;
            for (double end = now() + FIRST_FRAME_WAIT; !edge && now() < end; sleepSeconds(0.02)) {
                first = x.grab(0, 0, W, H);
                edge = fullColumn(first, 0, W / 2) >= 0 || fullRow(first, 0, H / 2) >= 0;
            }
            if (!edge) first.savePpm("gravwing-wine-pad-first-view.ppm");
            ASSERT_TRUE(edge) << "no arena edge in the first view";
            before = std::max(edgeOf(first, c), 0);
            ASSERT_TRUE(pad.send(x, c.hold));
            lost = false;
            after = before;
            for (double end = now() + THRUST_TIMEOUT;
                 !lost && after < before + THRUST_SEEN && now() < end; sleepSeconds(0.02)) {
                const Image img = x.grab(0, 0, W, H);
                lost = !shipAtCentre(img);
                after = edgeOf(img, c);
            }
            ASSERT_TRUE(pad.send(x, c.letGo));
            expectStartEnds(x, pad, GAME);
            if (HasFatalFailure()) return;
        }
        ASSERT_FALSE(lost) << "a well took the ship in each of " << MOST_GAMES << " games";
        EXPECT_GE(after, before + THRUST_SEEN) << "the edge at " << before << " then " << after;
    }
}

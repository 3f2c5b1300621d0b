// orbitchase's Windows build under Wine played with a pad alone: the left
// stick places the pointer's cross 80 px from the player's body its way,
// the place the body is pushed towards, and Start ends the game.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pointer_cross.h"
#include "wine_pads.h"

namespace {

const GameWindow GAME{GAME_EXE, "orbitchase", 640, 480, "", 30};
const Rgb PLAYER{77, 148, 255};
// The left stick's reach in orbitchase's table.
const int PAD_REACH = 80;
// How far the cross may lie from where the reading put it: the body moves
// on between the reading and the frame.
const double CLOSE = 8;
// Sightings in a row that must find the cross there: a cross left where
// the mouse put it meets a drifting body's mark now and then, not on and on.
const int IN_A_ROW = 5;
const double SEEN_WAIT = 10;

// The body starts in the screen's top-left ninth: ways to the right and
// down keep the cross on the screen.
struct AimCase {
    const char *name;
    int x, y;       // the left stick's push
    double dx, dy;  // its way, of length 1
};
const double HALF_ROOT = std::sqrt(0.5);
const AimCase AIMS[] = {
    {"right", 32767, 0, 1, 0},
    {"down", 0, 32767, 0, 1},
    {"down and right", 23170, 23170, HALF_ROOT, HALF_ROOT},
};

bool push(XSession &x, TestPad &pad, int sx, int sy) {
    return pad.send(x, "axis leftx " + std::to_string(sx)) &&
           pad.send(x, "axis lefty " + std::to_string(sy));
}

// The middle of the pixels of `colour` in `img`, the score box left out;
// false when there are none (or, with `exactly`, not that many).
bool middleOf(const Image &img, Rgb colour, int exactly, double *mx, double *my) {
    long sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            if ((x >= TEXT_W + 2 || y >= BOX_H) && img.at(x, y) == colour) sx += x, sy += y, n++;
    if (n == 0 || (exactly > 0 && n != exactly)) return false;
    *mx = double(sx) / n, *my = double(sy) / n;
    return true;
}

// Where the cross lies from where the stick's reach puts it off the body:
// false where a whole cross or the body is not seen, or that place is off
// the screen.
bool crossOff(const Image &img, const AimCase &c, double *off) {
    double bx, by, cx, cy;
    if (!middleOf(img, PLAYER, 0, &bx, &by) || !middleOf(img, WHITE, CROSS_PIXELS, &cx, &cy))
        return false;
    const double wantX = bx + PAD_REACH * c.dx, wantY = by + PAD_REACH * c.dy;
    if (wantX < CROSS_REACH || wantY < CROSS_REACH || wantX >= img.w - CROSS_REACH ||
        wantY >= img.h - CROSS_REACH)
        return false;
    *off = std::hypot(cx - wantX, cy - wantY);
    return true;
}

}  // namespace

TEST_F(WinePad, LeftStickPlacesTheCrossOffThePlayersBodyThenStartEnds) {
    // The mouse's pointer rests at the centre: the cross starts there.
    startUnderWine(x, pad, GAME, GAME.w / 2, GAME.h / 2);
    if (HasFatalFailure()) return;
    for (const AimCase &c : AIMS) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(push(x, pad, c.x, c.y));
        int inARow = 0;
        double off = 0, nearest = 1e9;
        Image img;
        for (double end = now() + SEEN_WAIT; inARow < IN_A_ROW && now() < end;
             sleepSeconds(0.02)) {
            img = x.grab(0, 0, GAME.w, GAME.h);
            if (!crossOff(img, c, &off)) continue;  // a sighting that says nothing
            inARow = off <= CLOSE ? inARow + 1 : 0;
            nearest = std::min(nearest, off);
        }
        EXPECT_EQ(inARow, IN_A_ROW) << "the cross came within " << nearest << " px of "
                                    << PAD_REACH << " px " << c.name << " of the body";
        if (HasFailure()) img.savePpm(std::string("orbitchase-wine-pad-") + c.name + ".ppm");
        ASSERT_TRUE(push(x, pad, 0, 0));
    }
    expectStartEnds(x, pad, GAME);
}

// planetshot's Windows build under Wine played with a pad alone: a stick
// aims the gun, A or the right trigger held grows the charge bar, letting
// go fires the shot the way the stick aims, and Start ends the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wine_pads.h"

namespace {

const GameWindow GAME{GAME_EXE, "planetshot", 800, 600, "", 30};
const int GUN_X = 400, GUN_Y = 300;
const Rgb RED{255, 0, 0};
const Rgb SHOT_CORE{255, 255, 127};  // only shots use this colour
// The charge bar's row, and the bar's pixels that show a charge begun.
const int BAR_LEFT = 370, BAR_Y = 280, BAR_W = 61, BAR_SEEN = 7;
// A new shot is first seen this near the gun: it leaves from the muzzle,
// 16 px out, at a few hundred px a second after a short charge, and the
// frames are read many times a second.
const int NEAR_GUN = 150;
// The mouse's pointer rests below the gun: only the pad aims up, right or
// left.
const int POINTER_X = 400, POINTER_Y = 550;
const double SEEN_WAIT = 5;

// The ways the pad aims, and the first stretch of a shot's way out of the
// gun (from beside the gun's sprite, a shot's width) that must be clear.
struct Way {
    int dx, dy;
};
const Way WAYS[] = {{1, 0}, {0, -1}, {-1, 0}};
const int WAY_START = 18, WAY_LENGTH = 100, WAY_HALF_WIDTH = 4;
const Rgb PLANET_BLUE{0, 0, 200}, HIGHLIGHT{20, 20, 230}, TARGET_WHITE{255, 255, 255};
// Games started before one has a clear way out.
const int GAMES = 4;

struct ChargeCase {
    const char *name;
    const char *stick;         // the aiming stick: its axes are STICKx, STICKy
    const char *hold, *letGo;  // the commands that hold and let go
};
const ChargeCase CHARGES[] = {
    {"left stick, A", "left", "button a 1", "button a 0"},
    {"right stick, right trigger", "right", "axis righttrigger 32767", "axis righttrigger 0"},
};

// Shots live 7 s: an earlier one has left the gun's surroundings by then.
const double SHOT_GONE_WAIT = 8;

int shotPixelsNearGun(const Image &view) {
    int n = 0;
    for (int y = GUN_Y - NEAR_GUN; y <= GUN_Y + NEAR_GUN; y++)
        for (int px = GUN_X - NEAR_GUN; px <= GUN_X + NEAR_GUN; px++)
            n += view.at(px, y) == SHOT_CORE;
    return n;
}

// Planets lie at random, over the gun's surroundings too, and the target
// may lie beside it: a shot fired into either ends before it is seen. The
// first way of WAYS with no planet or target on its first stretch;
// nullptr when none is clear.
const Way *clearWay(const Image &view) {
    for (const Way &w : WAYS) {
        bool clear = true;
        for (int along = WAY_START; clear && along < WAY_START + WAY_LENGTH; along++)
            for (int side = -WAY_HALF_WIDTH; clear && side <= WAY_HALF_WIDTH; side++) {
                const int px = GUN_X + along * w.dx + side * w.dy;
                const int py = GUN_Y + along * w.dy + side * w.dx;
                const Rgb c = view.at(px, py);
                clear = !(c == PLANET_BLUE || c == HIGHLIGHT || c == TARGET_WHITE);
            }
        if (clear) return &w;
    }
    return nullptr;
}

}  // namespace

TEST_F(WinePad, ChargedShotFliesTheWayTheStickAimsThenStartEnds) {
    startUnderWine(x, pad, GAME, POINTER_X, POINTER_Y);
    if (HasFatalFailure()) return;
    int games = 1;
    for (const ChargeCase &c : CHARGES) {
        SCOPED_TRACE(c.name);
        bool clear = false;
        for (double end = now() + SHOT_GONE_WAIT; !clear && now() < end; sleepSeconds(0.02))
            clear = shotPixelsNearGun(x.grab(0, 0, 800, 600)) == 0;
        ASSERT_TRUE(clear) << "a shot near the gun before the press";
        // A game with no clear way out is ended and another one started.
        const Way *way = clearWay(x.grab(0, 0, 800, 600));
        for (; way == nullptr && games < GAMES; games++) {
            expectStartEnds(x, pad, GAME);
            if (HasFailure()) return;
            startUnderWine(x, pad, GAME, POINTER_X, POINTER_Y);
            if (HasFatalFailure()) return;
            way = clearWay(x.grab(0, 0, 800, 600));
        }
        ASSERT_NE(way, nullptr) << "planets or the target lay on every way out in " << GAMES
                                << " games";
        const std::string aim =
            std::string("axis ") + c.stick + (way->dx != 0 ? "x" : "y");
        ASSERT_TRUE(pad.send(x, aim + " " + std::to_string(32767 * (way->dx + way->dy))));
        ASSERT_TRUE(pad.send(x, c.hold));
        int bar = 0;
        for (double end = now() + SEEN_WAIT; bar < BAR_SEEN && now() < end; sleepSeconds(0.01))
            bar = x.grab(BAR_LEFT, BAR_Y, BAR_W, 1).count(RED);
        EXPECT_GE(bar, BAR_SEEN) << "no charge bar";
        ASSERT_TRUE(pad.send(x, c.letGo));

        // The new shot's first sighting: its core's pixels near the gun.
        long along = 0, across = 0;
        int n = 0;
        Image view;
        for (double end = now() + SEEN_WAIT; n == 0 && now() < end;) {
            view = x.grab(0, 0, 800, 600);
            for (int y = GUN_Y - NEAR_GUN; y <= GUN_Y + NEAR_GUN; y++)
                for (int px = GUN_X - NEAR_GUN; px <= GUN_X + NEAR_GUN; px++) {
                    if (view.at(px, y) != SHOT_CORE) continue;
                    n++;
                    along += (px - GUN_X) * way->dx + (y - GUN_Y) * way->dy;
                    across += std::labs((px - GUN_X) * way->dy + (y - GUN_Y) * way->dx);
                }
            if (n == 0) sleepSeconds(0.005);
        }
        if (n == 0) view.savePpm(std::string("planetshot-wine-pad-") + c.name + ".ppm");
        ASSERT_GT(n, 0) << "no shot seen after the let go";
        EXPECT_GT(along / n, 0) << "the shot went off another way";
        EXPECT_LT(across / n, along / n) << "the shot went off another way";
        if (HasFailure()) view.savePpm(std::string("planetshot-wine-pad-") + c.name + ".ppm");
        ASSERT_TRUE(pad.send(x, aim + " 0"));
    }
    expectStartEnds(x, pad, GAME);
}

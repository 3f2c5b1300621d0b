// Logic of gravwing, headless: set-up, thrust, walls, wells, pursuers,
// volleys, shots, hits, the bullet pool and the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocations.h"
#include "gravwing.h"
#include "headless.h"
#include "image.h"

namespace {

class Logic : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadless(32);
        setScreenSize(800, 600);
        releaseInput();
        srand(1);
        InitGame();
    }
    void TearDown() override {
        releaseInput();
        setScreenSize(0, 0);
    }

    // Only the player's ship, at rest at (400, 300): no wells, no pursuers,
    // no volley for a long while.
    void bareWorld() {
        for (GravObj &o : objs) o.alive = false;
        for (int i = 1; i < MAX_SHIPS; i++) ships[i].alive = false;
        volley_timer = 1000;
    }
    // A pursuer at rest at (x, y).
    Ship &pursuer(int i, double x, double y) {
        ships[i].alive = true;
        ships[i].x = x;
        ships[i].y = y;
        ships[i].vx = ships[i].vy = 0.0;
        return ships[i];
    }
    GravObj &well(int j, double x, double y, double mass, double radius) {
        objs[j] = GravObj();
        objs[j].alive = true;
        objs[j].x = x;
        objs[j].y = y;
        objs[j].mass = mass;
        objs[j].radius = radius;
        return objs[j];
    }
    Bullet &bullet(int k, double x, double y, int owner) {
        buls[k] = Bullet();
        buls[k].alive = true;
        buls[k].x = x;
        buls[k].y = y;
        buls[k].owner = owner;
        buls[k].life = 300;
        return buls[k];
    }
    static int liveBullets() {
        int n = 0;
        for (const Bullet &b : buls) n += b.alive;
        return n;
    }
};

// With any seed the world starts as placed; the random numbers are drawn in
// the set-up's order.
TEST_F(Logic, StartStateForAnySeed) {
    for (unsigned seed : {0u, 1u, 2u, 7u, 42u, 1234u, 99999u, 20261215u}) {
        SCOPED_TRACE(seed);
        srand(seed);
        InitGame();
        const Ship &p = ships[0];
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.x, 400.0);
        EXPECT_EQ(p.y, 300.0);
        EXPECT_EQ(p.vx, 0.0);
        EXPECT_EQ(p.vy, 0.0);
        EXPECT_EQ(p.mass, 1.0);
        EXPECT_EQ(p.color, makecol32(255, 0, 0));

        srand(seed);
        for (int i = 1; i < MAX_SHIPS; i++) {
            const Ship &s = ships[i];
            int x = rand() % 1600, y = rand() % 1200;
            int b = 128 + rand() % 128, g = 128 + rand() % 128, r = 128 + rand() % 128;
            EXPECT_TRUE(s.alive);
            EXPECT_EQ(s.x, double(x));
            EXPECT_EQ(s.y, double(y));
            EXPECT_EQ(s.color, makecol32(r, g, b));
            EXPECT_EQ(s.mass, 0.0);
            EXPECT_EQ(s.vx, 0.0);
            EXPECT_EQ(s.vy, 0.0);
        }
        for (const GravObj &o : objs) {
            int m = rand() % 1000, x = rand() % 1600 - 800, y = rand() % 1200 - 600;
            EXPECT_TRUE(o.alive);
            EXPECT_EQ(o.mass, double(m + 10));
            EXPECT_EQ(o.radius, o.mass / 10.0);
            EXPECT_EQ(o.x, double(x));
            EXPECT_EQ(o.y, double(y));
        }
        EXPECT_EQ(liveBullets(), 0);
        EXPECT_EQ(camera_x, 0.0);
        EXPECT_EQ(camera_y, 0.0);
        EXPECT_EQ(volley_timer, 30);
        EXPECT_EQ(G, 1.0);
    }
}

TEST_F(Logic, StartStateRangesOverManySeeds) {
    for (unsigned seed = 0; seed < 300; seed++) {
        srand(seed);
        InitGame();
        for (int i = 1; i < MAX_SHIPS; i++) {
            const Ship &s = ships[i];
            ASSERT_TRUE(s.x >= 0 && s.x <= 1599 && s.x == std::floor(s.x)) << seed;
            ASSERT_TRUE(s.y >= 0 && s.y <= 1199 && s.y == std::floor(s.y)) << seed;
            ASSERT_GE(getr32(s.color), 128);
            ASSERT_GE(getg32(s.color), 128);
            ASSERT_GE(getb32(s.color), 128);
        }
        for (const GravObj &o : objs) {
            ASSERT_TRUE(o.mass >= 10 && o.mass <= 1009 && o.mass == std::floor(o.mass)) << seed;
            ASSERT_TRUE(o.x >= -800 && o.x <= 799 && o.y >= -600 && o.y <= 599) << seed;
        }
    }
}

// Two set-ups in a row: the second starts as the first did, its camera too,
// so the first shot leaves straight for the pointer.
TEST_F(Logic, SetUpStartsAgainFromScratch) {
    bullet(17, 10, 10, 0);
    ships[3].vx = 4.0;
    ships[3].alive = false;
    camera_x = 350.0;
    camera_y = -120.0;
    InitGame();
    EXPECT_EQ(liveBullets(), 0);
    EXPECT_TRUE(ships[3].alive);
    EXPECT_EQ(ships[3].vx, 0.0);
    EXPECT_EQ(camera_x, 0.0);
    EXPECT_EQ(camera_y, 0.0);
    mouse_x = 500;  // right of the ship at (400, 300)
    mouse_y = 300;
    mouse_b = 1;
    UpdateGame();
    EXPECT_EQ(buls[0].vx, 5.0);
    EXPECT_EQ(buls[0].vy, 0.0);
}

TEST_F(Logic, ThrustKeys) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        double vx, vy;            // after the tick
        double vx0 = 0.0, vy0 = 0.0;  // before it
    } cases[] = {
        {"left", {KEY_LEFT}, -0.2, 0.0},   {"A", {KEY_A}, -0.2, 0.0},
        {"right", {KEY_RIGHT}, 0.2, 0.0},  {"D", {KEY_D}, 0.2, 0.0},
        {"up", {KEY_UP}, 0.0, -0.2},       {"W", {KEY_W}, 0.0, -0.2},
        {"down", {KEY_DOWN}, 0.0, 0.2},    {"S", {KEY_S}, 0.0, 0.2},
        {"left+A counts once", {KEY_LEFT, KEY_A}, -0.2, 0.0},
        {"left+right cancel", {KEY_LEFT, KEY_RIGHT}, 0.0, 0.0},
        {"A+D cancel", {KEY_A, KEY_D}, 0.0, 0.0},
        {"up+S cancel", {KEY_UP, KEY_S}, 0.0, 0.0},
        {"right+down", {KEY_RIGHT, KEY_DOWN}, 0.2, 0.2},
        // Opposite keys at speeds where the order of the sum shows in the
        // double: left before right, up before down.
        {"left+right at 0.1", {KEY_LEFT, KEY_RIGHT}, 0.1, 0.0, 0.1, 0.0},
        {"up+down at 0.5", {KEY_UP, KEY_DOWN}, 0.0, 0.5, 0.0, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bareWorld();
        ships[0] = Ship();
        ships[0].alive = true;
        ships[0].x = 400.0;
        ships[0].y = 300.0;
        ships[0].vx = c.vx0;
        ships[0].vy = c.vy0;
        releaseInput();
        for (int k : c.keys) key[k] = 1;
        UpdateGame();
        EXPECT_EQ(ships[0].vx, c.vx);
        EXPECT_EQ(ships[0].vy, c.vy);
        // Thrust comes before the move: the ship has already moved this tick.
        EXPECT_EQ(ships[0].x, 400.0 + c.vx);
        EXPECT_EQ(ships[0].y, 300.0 + c.vy);
        EXPECT_EQ(liveBullets(), 0);
    }
}

TEST_F(Logic, WallsBounceThePlayerAtWholeSpeeds) {
    struct Case {
        double x, y, vx, vy;            // before the tick
        double ex, ey, evx, evy;        // after it
    } cases[] = {
        // x -0.5 after the move, vx -3.7 -> 3.0
        {3.2, 300, -3.7, 0, 0.1, 300, 3.0, 0},
        // below 1 comes to rest against the wall
        {0.1, 300, -0.6, 0, 0.1, 300, 0.0, 0},
        {400, 1.0, 0, -2.5, 400, 0.1, 0, 2.0},
        {1599, 300, 3.7, 0, 1599.9, 300, -3.0, 0},
        {400, 1199.5, 0, 0.9, 400, 1199.9, 0, -0.0},
        {400, 1199, 0, 2.6, 400, 1199.9, 0, -2.0},
        // a corner: both walls act
        {1.0, 1.0, -2.2, -1.5, 0.1, 0.1, 2.0, 1.0},
        // exactly on an edge is inside
        {1.0, 300, -1.0, 0, 0.0, 300, -1.0, 0},
        {400, 1.0, 0, -1.0, 400, 0.0, 0, -1.0},
        {1599.0, 1199.0, 1.0, 1.0, 1600.0, 1200.0, 1.0, 1.0},
        // flung out of a well beyond int's range: already whole
        {1599, 300, 1e21, 0, 1599.9, 300, -1e21, 0},
        {400, 3.0, 0, -1e21, 400, 0.1, 0, 1e21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " y " << c.y << " vx " << c.vx
                                          << " vy " << c.vy);
        bareWorld();
        ships[0].x = c.x;
        ships[0].y = c.y;
        ships[0].vx = c.vx;
        ships[0].vy = c.vy;
        UpdateGame();
        EXPECT_TRUE(ships[0].alive);
        EXPECT_EQ(ships[0].x, c.ex);
        EXPECT_EQ(ships[0].y, c.ey);
        EXPECT_EQ(ships[0].vx, c.evx);
        EXPECT_EQ(ships[0].vy, c.evy);
    }
}

TEST_F(Logic, PursuerLeavingTheArenaIsLostYetFiresItsVolley) {
    bareWorld();
    struct Case {
        double x, y, vx, vy;
    } cases[] = {{1, 600, -2, 0}, {800, 0.5, 0, -1}, {1599.5, 600, 1, 0}, {800, 1199, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        for (Bullet &b : buls) b.alive = false;
        Ship &s = pursuer(1, c.x, c.y);
        s.vx = c.vx;
        s.vy = c.vy;
        volley_timer = 1;  // this tick is a volley tick
        UpdateGame();
        EXPECT_FALSE(s.alive);
        EXPECT_EQ(liveBullets(), 16);
        for (int k = 0; k < 16; k++) {
            EXPECT_EQ(buls[k].owner, 1);
            EXPECT_EQ(buls[k].x, c.x + c.vx + buls[k].vx);
        }
        EXPECT_EQ(volley_timer, 30);
    }
    // A pursuer exactly on the edge stays.
    for (Bullet &b : buls) b.alive = false;
    pursuer(1, 1, 600).vx = -1.0;
    UpdateGame();
    EXPECT_TRUE(ships[1].alive);
    EXPECT_EQ(ships[1].x, 0.0);
}

TEST_F(Logic, WellPullsAndCapturesInsideItsRadius) {
    bareWorld();
    // d^2 = 100^2 = radius^2: pulled, not captured.
    well(0, 500, 300, 1000, 100.0);
    UpdateGame();
    EXPECT_TRUE(ships[0].alive);
    EXPECT_EQ(ships[0].vx, 1.0 * 1000 * 1.0 / 10000.0);
    EXPECT_EQ(ships[0].vy, 0.0);

    // Just inside the radius: lost, and never moved or pulled again.
    SetUp();
    bareWorld();
    well(0, 500, 300, 1000, 100.001);
    // The wells after the capturing one still pull in that tick.
    well(1, 400, 700, 1600, 1.0);
    UpdateGame();
    EXPECT_FALSE(ships[0].alive);
    EXPECT_EQ(ships[0].vy, 1600 / 160000.0);
    double vx = ships[0].vx;
    UpdateGame();
    EXPECT_EQ(ships[0].x, 400.0);
    EXPECT_EQ(ships[0].vx, vx);

    // A heavier ship is pulled harder; a dead well pulls nothing.
    SetUp();
    bareWorld();
    ships[0].mass = 2.5;
    well(0, 400, 500, 800, 10.0);
    well(1, 0, 300, 800, 10.0).alive = false;
    UpdateGame();
    EXPECT_DOUBLE_EQ(ships[0].vy, 2.5 * 800 / 40000.0);
    EXPECT_NEAR(ships[0].vx, 0.0, 1e-15);
}

TEST_F(Logic, ShipOnAWellCentreKeepsAFiniteVelocity) {
    bareWorld();
    well(0, 400, 300, 500, 50.0);
    pursuer(1, 700, 300);
    well(1, 700, 300, 500, 50.0);
    UpdateGame();
    EXPECT_FALSE(ships[0].alive);
    EXPECT_TRUE(std::isfinite(ships[0].vx) && std::isfinite(ships[0].vy));
    EXPECT_TRUE(std::isfinite(ships[1].vx) && std::isfinite(ships[1].vy));
    EXPECT_TRUE(ships[1].alive);
    // The lost ship still fires a usable shot.
    key[KEY_SPACE] = 1;
    mouse_x = 500;
    mouse_y = 300;
    UpdateGame();
    EXPECT_EQ(buls[0].vx, 5.0 + ships[0].vx);
    EXPECT_EQ(buls[0].x, 400.0 + buls[0].vx);
}

// Each step is 0.01 along the line to the player's ship at (400, 300):
// straight along x, and at a slant, where both parts count.
TEST_F(Logic, PursuerTakesSixteenStepsATick) {
    struct Case {
        double x, y;
    } cases[] = {{100, 300}, {100, 700}};
    double expected = 0.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        SetUp();
        bareWorld();
        Ship &s = pursuer(1, c.x, c.y);
        UpdateGame();
        const double a = std::atan2(300.0 - c.y, 400.0 - c.x);
        double vx = 0.0, vy = 0.0;
        for (int k = 0; k < 16; k++) {
            vx += std::cos(a) * 0.01;
            vy += std::sin(a) * 0.01;
        }
        EXPECT_EQ(s.vx, vx);
        EXPECT_EQ(s.vy, vy);
        EXPECT_EQ(s.x, c.x);  // moved before the steps, at its old speed
        EXPECT_EQ(s.y, c.y);
        UpdateGame();
        EXPECT_EQ(s.x, c.x + vx);
        EXPECT_EQ(s.y, c.y + vy);
        if (c.y == 300) expected = vx;
    }

    // Above, every well slot was dead and the 16 steps ran all the same;
    // live wells add no step, and pull nothing since a pursuer weighs nothing.
    SetUp();
    bareWorld();
    for (int j = 0; j < MAX_OBJS; j++) well(j, -500 - j, -500, 1000, 1);
    Ship &t = pursuer(1, 100, 300);
    UpdateGame();
    EXPECT_EQ(t.vx, expected);
}

// Pursuers chase, and fire at, where the player's ship is after its move in
// this tick: straight along +x here, where its old place lies up and right.
TEST_F(Logic, PursuersAimAtThePlayersShipAfterItsMove) {
    bareWorld();
    ships[0].vy = 100.0;  // from (400, 300) to (400, 400)
    Ship &s = pursuer(1, 300, 400);
    volley_timer = 1;
    UpdateGame();
    EXPECT_GT(s.vx, 0.0);
    EXPECT_EQ(s.vy, 0.0);
    int volley = 0;
    for (const Bullet &b : buls) {
        if (!b.alive || b.owner != 1) continue;
        volley++;
        EXPECT_EQ(b.vx, 7.0);
        EXPECT_EQ(b.vy, 0.0);
    }
    EXPECT_EQ(volley, 16);
}

TEST_F(Logic, PursuerSpeedLimit) {
    // Above 5 after a step: rescaled to 5 along its heading, whichever axis
    // it flies along (the player's ship is at (400, 300)).
    struct Case {
        const char *name;
        double x, y, vx, vy;  // before the tick
        double evx, evy;      // after it
        double across;        // slack across the flight: cos(pi/2) is not quite 0
    } cases[] = {
        {"right along x", 100, 300, 4.995, 0.0, 5.0, 0.0, 0.0},
        {"up along y", 400, 600, 0.0, -4.995, 0.0, -5.0, 1e-12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bareWorld();
        Ship &s = pursuer(1, c.x, c.y);
        s.vx = c.vx;
        s.vy = c.vy;
        UpdateGame();
        EXPECT_NEAR(s.vx, c.evx, c.evx == 0.0 ? c.across : 0.0);
        EXPECT_NEAR(s.vy, c.evy, c.evy == 0.0 ? c.across : 0.0);
    }
    SetUp();
    bareWorld();
    Ship &s = pursuer(1, 100, 300);

    // Exactly 5 after the last step (3, 4): left as it is. Rescaling would
    // give (3.0000000000000004, 3.9999999999999996).
    double v0 = 2.84, v = 0;
    for (int tries = 0; tries < 100000; tries++) {
        v = v0;
        for (int k = 0; k < 16; k++) v += 0.01;
        if (v == 3.0) break;
        v0 = std::nextafter(v0, v < 3.0 ? 4.0 : 2.0);
    }
    ASSERT_EQ(v, 3.0);
    Ship &t = pursuer(2, 100, 600);
    ships[0].y = 600;
    s.alive = false;
    t.vx = v0;
    t.vy = 4.0;
    t.x = 100 - v0;  // so that it sits level with the player after its move
    t.y = 600 - 4.0;
    UpdateGame();
    ASSERT_TRUE(t.alive);
    EXPECT_EQ(t.vx, 3.0);
    EXPECT_EQ(t.vy, 4.0);
}

TEST_F(Logic, VolleysOnTicks30And60) {
    bareWorld();
    volley_timer = 30;
    // Pursuers around the player, far enough not to hit it for a while.
    for (int i = 1; i < MAX_SHIPS; i++) pursuer(i, 400 + 60 * i - 240, 900);
    for (int tick = 1; tick <= 61; tick++) {
        UpdateGame();
        int fresh = 0;
        for (const Bullet &b : buls) fresh += b.alive && b.life == 299;
        int expected = (tick == 30 || tick == 60) ? 7 * 16 : 0;
        ASSERT_EQ(fresh, expected) << "tick " << tick;
        ASSERT_EQ(volley_timer, 30 - tick % 30) << "tick " << tick;
    }
    // A volley's 16 bullets of one pursuer share its position and velocity,
    // aimed at the player at 7 units a tick, and push along their flight.
    for (int k = 0; k < 16; k++) {
        const Bullet &b = buls[k];
        EXPECT_EQ(b.owner, 1);
        EXPECT_EQ(b.x, buls[0].x);
        EXPECT_EQ(b.vx, buls[0].vx);
        EXPECT_EQ(b.vy, buls[0].vy);
    }
    EXPECT_EQ(buls[16].owner, 2);
    const Bullet &b = buls[0];
    EXPECT_NEAR(std::hypot(b.vx, b.vy), 7.0, 1e-12);
    EXPECT_NEAR(b.push_x, b.vx * 12.0 / 7.0, 1e-12);
    EXPECT_NEAR(b.push_y, b.vy * 12.0 / 7.0, 1e-12);
    EXPECT_LT(b.vy, 0.0);  // upwards, to the player
}

TEST_F(Logic, FullVolleyMakesThePlayerHeavier) {
    bareWorld();
    pursuer(1, 330, 300);
    volley_timer = 1;
    for (int t = 0; t < 20; t++) UpdateGame();
    EXPECT_NEAR(ships[0].mass, 1.0 + 16 * 0.1, 1e-9);
    EXPECT_EQ(liveBullets(), 0);
}

TEST_F(Logic, LostPlayerIsStillChasedAndShotAt) {
    bareWorld();
    ships[0].alive = false;
    Ship &s = pursuer(1, 100, 300);
    volley_timer = 1;
    UpdateGame();
    EXPECT_GT(s.vx, 0.0);
    EXPECT_EQ(liveBullets(), 16);
    EXPECT_EQ(buls[0].vx, 7.0);
    for (int t = 0; t < 60; t++) UpdateGame();
    EXPECT_EQ(ships[0].mass, 1.0);  // a lost ship is never hit
}

TEST_F(Logic, PlayerShot) {
    // Pointer straight to the right of the ship: at rest with the camera at
    // the origin, and drifting down with the camera off it in both axes,
    // where the ship's vy is added and the camera's y places the pointer.
    struct Case {
        const char *name;
        double x, y, vy;        // the ship
        double cx, cy;          // the camera
        int mx, my;             // the pointer
        double bvy, bx, by;     // the bullet after its first tick
    } cases[] = {
        {"at rest", 400, 300, 0.0, 0, 0, 600, 300, 0.0, 405.0, 300.0},
        {"drifting down", 1000, 700, 0.5, 600, 400, 600, 300, 0.5, 1005.0, 700.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bareWorld();
        ships[0].x = c.x;
        ships[0].y = c.y;
        ships[0].vy = c.vy;
        camera_x = c.cx;
        camera_y = c.cy;
        mouse_x = c.mx;
        mouse_y = c.my;
        key[KEY_SPACE] = 1;
        UpdateGame();
        ASSERT_EQ(liveBullets(), 1);
        const Bullet &b = buls[0];
        EXPECT_EQ(b.owner, 0);
        EXPECT_EQ(b.vx, 5.0);
        EXPECT_EQ(b.vy, c.bvy);
        EXPECT_EQ(b.push_x, 12.0);
        EXPECT_EQ(b.push_y, 0.0);
        EXPECT_EQ(b.x, c.bx);
        EXPECT_EQ(b.y, c.by);
        EXPECT_EQ(b.life, 299);
    }

    // The ship's own velocity is added; the push is not. The aim is taken
    // from the screen's centre once the camera follows the ship.
    SetUp();
    bareWorld();
    ships[0].x = 1000;
    ships[0].y = 700;
    ships[0].vx = 1.0;
    camera_x = 600;
    camera_y = 400;
    mouse_x = 400;
    mouse_y = 100;  // straight up from the centre
    mouse_b = 1;
    UpdateGame();
    ASSERT_EQ(liveBullets(), 1);
    EXPECT_NEAR(buls[0].vx, 1.0, 1e-12);
    EXPECT_EQ(buls[0].vy, -5.0);
    EXPECT_EQ(buls[0].y, 695.0);  // flown up in its first tick
    EXPECT_NEAR(buls[0].push_x, 0.0, 1e-12);
    EXPECT_EQ(buls[0].push_y, -12.0);
    EXPECT_EQ(camera_x, 601.0);
}

TEST_F(Logic, FireInputsGiveOneShotPerTick) {
    struct Case {
        bool space;
        int buttons;
        int shots;
    } cases[] = {{false, 0, 0}, {true, 0, 1}, {false, 1, 1}, {true, 1, 1},
                 {false, 2, 0}, {false, 4, 0}, {false, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "space " << c.space << " buttons " << c.buttons);
        bareWorld();
        for (Bullet &b : buls) b.alive = false;
        releaseInput();
        key[KEY_SPACE] = c.space;
        mouse_b = c.buttons;
        mouse_x = 700;
        mouse_y = 300;
        UpdateGame();
        EXPECT_EQ(liveBullets(), c.shots);
        UpdateGame();
        EXPECT_EQ(liveBullets(), 2 * c.shots);
    }
}

TEST_F(Logic, BulletHits) {
    struct Case {
        const char *name;
        double dx, dy;  // bullet's offset from the target after its move
        int owner, target;
        bool hit;
    } cases[] = {
        {"player hit at d^2 = 25", 3, 4, 1, 0, true},
        {"player hit at d^2 = 25 along x", -5, 0, 2, 0, true},
        {"player missed just beyond", 5.000001, 0, 1, 0, false},
        {"pursuer hit by the player", 0, -5, 0, 1, true},
        {"pursuer hit by another pursuer", 4, 3, 2, 1, true},
        {"pursuer missed just beyond", 0, 5.000001, 0, 1, false},
        {"never the player's own", 0, 0, 0, 0, false},
        {"never a pursuer's own", 0, 0, 1, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bareWorld();
        Ship &target = c.target == 0 ? ships[0] : pursuer(c.target, 800, 600);
        if (c.owner > 0 && c.owner != c.target) pursuer(c.owner, 100, 1100);
        Bullet &b = bullet(0, target.x + c.dx - 1.0, target.y + c.dy, c.owner);
        b.vx = 1.0;  // moves onto the offset in the tick
        b.push_x = 12.0;
        b.push_y = -6.0;
        double mass = target.mass, vx = target.vx, vy = target.vy;
        UpdateGame();
        EXPECT_EQ(b.alive, !c.hit);
        if (c.target == 0) {
            EXPECT_EQ(target.mass, c.hit ? mass + 0.1 : mass);
        } else {
            // The push lands after the ship's own steps of the tick.
            double pvx = target.vx - vx, pvy = target.vy - vy;
            bool pushed = pvx > 11.0 && pvy < -5.0;
            EXPECT_EQ(pushed, c.hit) << pvx << ", " << pvy;
        }
    }
}

TEST_F(Logic, OneBulletCanHitTwoShipsInTheTickItEnds) {
    bareWorld();
    Ship &a = pursuer(1, 800, 600);
    Ship &c = pursuer(2, 803, 600);
    Bullet &b = bullet(0, 801, 600, 0);
    b.life = 1;
    b.push_x = 12.0;
    UpdateGame();
    EXPECT_FALSE(b.alive);
    EXPECT_GT(a.vx, 11.0);
    EXPECT_GT(c.vx, 11.0);
}

TEST_F(Logic, PursuerVolleyKnocksAnotherOneAlongItsFlight) {
    bareWorld();
    // Pursuer 1 fires to the right at the player; pursuer 2 stands in the way.
    pursuer(1, 100, 300);
    Ship &inWay = pursuer(2, 107, 300);
    volley_timer = 1;
    UpdateGame();
    // All 16 bullets hit it in the tick they were fired: its own 16 steps of
    // 0.01, then 16 pushes of 12 along the flight.
    EXPECT_NEAR(inWay.vx, 0.16 + 16 * 12.0, 1e-9);
    EXPECT_EQ(inWay.vy, 0.0);
    // Pursuer 1's volley is spent; pursuer 2's own flies on.
    for (int k = 0; k < 16; k++) EXPECT_FALSE(buls[k].alive);
    for (int k = 16; k < 32; k++) EXPECT_TRUE(buls[k].alive && buls[k].owner == 2);
}

TEST_F(Logic, FullPoolFiresNothingUntilASlotFrees) {
    bareWorld();
    for (int k = 0; k < MAX_BULLETS; k++) {
        Bullet &b = bullet(k, -5000, -5000, 0);
        b.life = 100000;
    }
    pursuer(1, 100, 300);
    volley_timer = 1;
    key[KEY_SPACE] = 1;
    mouse_x = 700;
    mouse_y = 300;
    UpdateGame();
    EXPECT_EQ(liveBullets(), MAX_BULLETS);
    for (const Bullet &b : buls) ASSERT_EQ(b.x, -5000.0);

    buls[1000].alive = false;
    buls[3000].alive = false;
    UpdateGame();
    EXPECT_EQ(liveBullets(), MAX_BULLETS - 1);
    EXPECT_EQ(buls[1000].owner, 0);
    EXPECT_EQ(buls[1000].life, 299);
    EXPECT_FALSE(buls[3000].alive);
}

TEST_F(Logic, CameraFollowsThenStandsStillOnceLost) {
    bareWorld();
    ships[0].vx = 2.5;
    ships[0].vy = -1.25;
    UpdateGame();
    EXPECT_EQ(camera_x, 402.5 - 400);
    EXPECT_EQ(camera_y, 298.75 - 300);
    UpdateGame();
    EXPECT_EQ(camera_x, 5.0);
    EXPECT_EQ(camera_y, -2.5);

    well(0, 405.0 + 2.5, 297.5 - 1.25, 1000, 10.0);
    UpdateGame();
    ASSERT_FALSE(ships[0].alive);
    double cx = camera_x, cy = camera_y;
    double vx = ships[0].vx, vy = ships[0].vy;
    key[KEY_RIGHT] = 1;
    key[KEY_DOWN] = 1;
    for (int t = 0; t < 10; t++) UpdateGame();
    EXPECT_EQ(camera_x, cx);
    EXPECT_EQ(camera_y, cy);
    // The lost ship stays put, yet thrust still changes its velocity, which
    // its shots then carry.
    EXPECT_NEAR(ships[0].vx, vx + 10 * 0.2, 1e-9);
    EXPECT_NEAR(ships[0].vy, vy + 10 * 0.2, 1e-9);
}

TEST_F(Logic, ATickAllocatesNothing) {
    srand(5);
    InitGame();
    key[KEY_SPACE] = 1;
    key[KEY_LEFT] = 1;
    long before = allocationsMade();
    for (int t = 0; t < 100; t++) UpdateGame();
    EXPECT_EQ(allocationsMade() - before, 0);
}

//------------------------------------------------------------------------------
// The main loop

class Loop : public Logic {
protected:
    BITMAP *realScreen = nullptr;
    const int BLUE = makecol32(0, 0, 255);
    const int MARK = makecol32(1, 2, 3);
    int volleyStart = 0;  // the volley countdown tells how many ticks ran

    void SetUp() override {
        Logic::SetUp();
        buffer = create_bitmap(800, 600);
        clear_to_color(buffer, 0);
        realScreen = screen;
        screen = create_bitmap(800, 600);
        close_requested = false;
        bareWorld();
        volleyStart = volley_timer;
    }
    void TearDown() override {
        logic = 0;
        close_requested = false;
        destroy_bitmap(screen);
        screen = realScreen;
        destroy_bitmap(buffer);
        buffer = nullptr;
        Logic::TearDown();
    }
    // Marks the buffer and the screen apart, to see whether a pass drew a
    // frame and whether it copied the buffer.
    void markBufferAndScreen() {
        putpixel(buffer, 700, 100, MARK);
        clear_to_color(screen, BLUE);
    }
};

// Piled-up ticks are worked off one per pass, each with its frame; a pass
// with no tick due still copies the buffer to the screen.
TEST_F(Loop, AtMostOneTickPerPassAndTheFrameShownOnEveryPass) {
    logic = 3;
    for (int pass = 1; pass <= 3; pass++) {
        SCOPED_TRACE(pass);
        markBufferAndScreen();
        EXPECT_TRUE(LoopPass());
        EXPECT_EQ(logic.load(), 3 - pass);
        EXPECT_EQ(volley_timer, volleyStart - pass);
        // A new frame (the mark gone), shown.
        EXPECT_EQ(pixelAt(buffer, 700, 100), Rgb({0, 0, 0}));
        EXPECT_EQ(readBitmap(screen, 0, 0, 800, 600).px, readBitmap(buffer, 0, 0, 800, 600).px);
    }
    markBufferAndScreen();
    EXPECT_TRUE(LoopPass());
    EXPECT_EQ(volley_timer, volleyStart - 3);
    EXPECT_EQ(pixelAt(screen, 700, 100), Rgb({1, 2, 3})) << "the last frame again";
    EXPECT_EQ(readBitmap(screen, 0, 0, 800, 600).px, readBitmap(buffer, 0, 0, 800, 600).px);
}

TEST_F(Loop, EscOrTheCloseButtonEndsTheLoopBeforeATick) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "ESC" : "close button");
        key[KEY_ESC] = esc;
        close_requested = !esc;
        logic = 1;
        markBufferAndScreen();
        EXPECT_FALSE(LoopPass());
        EXPECT_EQ(logic.load(), 1);
        EXPECT_EQ(volley_timer, volleyStart);
        EXPECT_EQ(pixelAt(screen, 700, 100), Rgb({0, 0, 255}));
        EXPECT_EQ(pixelAt(buffer, 700, 100), Rgb({1, 2, 3}));
    }
}

}  // namespace

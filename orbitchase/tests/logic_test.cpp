// The world without a window: set-up, movement, bounces, pulls, steering,
// score and clock, on a 640x480 screen size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "headless.h"
#include "orbitchase.h"
#include "score_box.h"

namespace {

const int W = 640;
const int H = 480;

class Logic : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadless(32);
        setScreenSize(W, H);
        releaseInput();
        objects.clear();
        player = goal = nullptr;
        score = 0;
        timeleft = GAME_TICKS;
    }
    void TearDown() override {
        setScreenSize(0, 0);
        releaseInput();
    }

    static object &add(float x, float y, float vx = 0, float vy = 0, float mass = 0,
                       float ax = 0, float ay = 0) {
        objects.push_back(object{x, y, vx, vy, ax, ay, mass, 0});
        return objects.back();
    }
    // A massless player and goal, far from everything under test: they pull
    // nothing, so only the bodies added before them act on one another.
    static void addBystanders() {
        player = &add(320, 400);
        goal = &add(600, 400);
    }
};

// The first seed whose first rand() narrows to `want`.
unsigned seedGiving(int want) {
    for (unsigned s = 1;; s++) {
        srand(s);
        if (rand() % 32768 == want) return s;
    }
}

bool finite(const object &o) {
    return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) &&
           std::isfinite(o.vy) && std::isfinite(o.ax) && std::isfinite(o.ay);
}

}  // namespace

TEST_F(Logic, FrandCoversZeroToOneWithBothEnds) {
    srand(seedGiving(0));
    EXPECT_EQ(frand(), 0.0f);
    srand(seedGiving(32767));
    EXPECT_EQ(frand(), 1.0f);
    srand(seedGiving(16384));
    EXPECT_EQ(frand(), 16384.0f / 32767);
}

TEST_F(Logic, SetUpDrawsInOrderAndPlacesTheRoles) {
    const unsigned seed = 12345;
    srand(seed);
    std::vector<int> r(16 * 5 + 5 + 3);
    for (int &v : r) v = rand();
    auto fr = [](int v) { return float(v % 32768) / 32767; };
    auto speed = [&](int v) { return float((fr(v) - 0.5) * 5.0); };

    srand(seed);
    init_objects();
    ASSERT_EQ(objects.size(), 18u);
    size_t k = 0;
    auto it = objects.begin();
    for (int n = 0; n < 16; n++, ++it) {
        SCOPED_TRACE(n);
        EXPECT_EQ(it->x, float(r[k] % W));
        EXPECT_EQ(it->y, float(r[k + 1] % H));
        EXPECT_EQ(it->vx, speed(r[k + 2]));
        EXPECT_EQ(it->vy, speed(r[k + 3]));
        EXPECT_EQ(it->mass, fr(r[k + 4]) * 100 + 100);
        EXPECT_EQ(it->ax, 0.0f);
        EXPECT_EQ(it->ay, 0.0f);
        EXPECT_EQ(it->color, makecol(255, 255, 0));
        k += 5;
    }
    EXPECT_EQ(&*it, player);
    EXPECT_EQ(player->x, float((r[k] % W) / 3));
    EXPECT_EQ(player->y, float((r[k + 1] % H) / 3));
    EXPECT_EQ(player->vx, speed(r[k + 2]));
    EXPECT_EQ(player->vy, speed(r[k + 3]));
    EXPECT_EQ(player->mass, 100.0f);
    EXPECT_EQ(player->color, makecol(77, 148, 255));
    k += 4;
    EXPECT_EQ(goal, &objects.back());
    EXPECT_EQ(goal->x, W - player->x);
    EXPECT_EQ(goal->y, H - player->y);
    EXPECT_EQ(goal->vx, speed(r[k]));
    EXPECT_EQ(goal->vy, speed(r[k + 1]));
    EXPECT_EQ(goal->mass, -20.0f);
    EXPECT_EQ(goal->color, makecol(255, 147, 64));
    // Nothing more was drawn: the next number is the one after the goal's vy.
    EXPECT_EQ(rand(), r[k + 2]);
}

TEST_F(Logic, SetUpStaysInRangeOverManySeeds) {
    for (unsigned seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        objects.clear();
        srand(seed);
        init_objects();
        for (const object &o : objects) {
            EXPECT_GE(o.vx, -2.5f);
            EXPECT_LE(o.vx, 2.5f);
            EXPECT_GE(o.vy, -2.5f);
            EXPECT_LE(o.vy, 2.5f);
            if (&o == player || &o == goal) continue;
            EXPECT_GE(o.x, 0.0f);
            EXPECT_LT(o.x, float(W));
            EXPECT_GE(o.y, 0.0f);
            EXPECT_LT(o.y, float(H));
            EXPECT_GE(o.mass, 100.0f);
            EXPECT_LE(o.mass, 200.0f);
        }
        EXPECT_GE(player->x, 0.0f);
        EXPECT_LE(player->x, 213.0f);
        EXPECT_GE(player->y, 0.0f);
        EXPECT_LE(player->y, 159.0f);
        EXPECT_EQ(player->x, std::floor(player->x));
        EXPECT_EQ(player->y, std::floor(player->y));
        EXPECT_GE(goal->x, 427.0f);
        EXPECT_LE(goal->x, 640.0f);
        EXPECT_GE(goal->y, 321.0f);
        EXPECT_LE(goal->y, 480.0f);
    }
}

// Move, then bounce on the moved position and the new velocity; only the
// axis that bounces loses its accumulated acceleration.
TEST_F(Logic, BouncesOnlyWhenLeavingThroughAWall) {
    struct Case {
        const char *what;
        object start;
        float x, y, vx, vy, ax, ay;
    };
    const float k = 1 / 1.5f;
    const Case cases[] = {
        {"exactly at x=0 moving left: no bounce", {1, 100, -1, 0, 0, 0.25f, 0, 0},
         0, 100, -k, 0.25f, 0, 0.25f},
        {"left of x=0 moving left", {1, 100, -3, 0, 0.5f, 0.25f, 0, 0},
         -2, 100, -(-3 / 1.5f + 0.5f), 0.25f, 0, 0.25f},
        {"left of x=0 with a new vx of exactly 0: no bounce", {1, 100, -3, 0, 2, 0.25f, 0, 0},
         -2, 100, 0, 0.25f, 2, 0.25f},
        {"left of x=0 moving back in: left alone", {-5, 100, 0.3f, 0, 0, 0, 0, 0},
         -4.7f, 100, 0.3f / 1.5f, 0, 0, 0},
        {"exactly at x=W moving right", {639, 100, 1, 0, 0.5f, 0.25f, 0, 0},
         640, 100, -(k + 0.5f), 0.25f, 0, 0.25f},
        {"just inside x=W: no bounce", {638, 100, 1, 0, 0.5f, 0, 0, 0},
         639, 100, k + 0.5f, 0, 0.5f, 0},
        {"right of x=W moving back in: left alone", {650, 100, -1, 0, 0, 0, 0, 0},
         649, 100, -k, 0, 0, 0},
        {"right of x=W with a new vx of exactly 0: no bounce", {641, 100, 3, 0, -2, 0.25f, 0, 0},
         644, 100, 0, 0.25f, -2, 0.25f},
        {"exactly at y=0 moving up: no bounce", {100, 1, 0, -1, 0.25f, 0, 0, 0},
         100, 0, 0.25f, -k, 0.25f, 0},
        {"above y=0 moving up", {100, 1, 0.25f, -3, 0.25f, 0.5f, 0, 0},
         100.25f, -2, 0.25f / 1.5f + 0.25f, -(-3 / 1.5f + 0.5f), 0.25f, 0},
        {"above y=0 with a new vy of exactly 0: no bounce", {100, 1, 0, -3, 0.25f, 2, 0, 0},
         100, -2, 0.25f, 0, 0.25f, 2},
        {"exactly at y=H moving down", {100, 479, 0, 1, 0.25f, 0.5f, 0, 0},
         100, 480, 0.25f, -(k + 0.5f), 0.25f, 0},
        {"below y=H with a new vy of exactly 0: no bounce", {100, 481, 0, 3, 0.25f, -2, 0, 0},
         100, 484, 0.25f, 0, 0.25f, -2},
        {"corner: both axes", {1, 479, -2, 2, 0, 0, 0, 0},
         -1, 481, 2 / 1.5f, -(2 / 1.5f), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        objects.clear();
        object &o = add(c.start.x, c.start.y, c.start.vx, c.start.vy, 0, c.start.ax, c.start.ay);
        addBystanders();
        logic();
        EXPECT_FLOAT_EQ(o.x, c.x);
        EXPECT_FLOAT_EQ(o.y, c.y);
        EXPECT_FLOAT_EQ(o.vx, c.vx);
        EXPECT_FLOAT_EQ(o.vy, c.vy);
        EXPECT_EQ(o.ax, c.ax);
        EXPECT_EQ(o.ay, c.ay);
    }
}

// The velocity is divided by 1.5 and the accumulated pull added every tick,
// so with no new pull it settles at three times the accumulated value.
TEST_F(Logic, VelocitySettlesAtThreeTimesTheAccumulatedPull) {
    object &decays = add(100, 100, 3, 0);
    object &speeds = add(100, 300, 0, 0, 0, 0.1f);
    addBystanders();
    logic();
    EXPECT_FLOAT_EQ(decays.vx, 2.0f);
    EXPECT_FLOAT_EQ(speeds.vx, 0.1f);
    EXPECT_FLOAT_EQ(decays.x, 103.0f);
    EXPECT_FLOAT_EQ(speeds.x, 100.0f);   // moves by last tick's velocity
    logic();
    EXPECT_FLOAT_EQ(decays.vx, 4.0f / 3);
    EXPECT_FLOAT_EQ(speeds.vx, 1.0f / 6);
    logic();
    EXPECT_FLOAT_EQ(speeds.vx, 19.0f / 90);
    for (int n = 0; n < 60; n++) logic();
    EXPECT_NEAR(speeds.vx, 0.3f, 1e-6);
    EXPECT_EQ(speeds.ax, 0.1f);   // never cleared without a bounce
    EXPECT_EQ(speeds.vy, 0.0f);
}

// Two positive masses closer than the sum of their roots pull as if that far
// apart; a pair with a negative mass has no floor.
TEST_F(Logic, PairPullFloorsOnlyPositiveMasses) {
    struct Case {
        const char *what;
        float massA, massB, axA, axB;
    };
    const Case cases[] = {
        {"two masses of 100, 5 apart: floored to 20", 100, 100, 1.0f / 64, -1.0f / 64},
        {"player and goal, 5 apart: no floor", 100, -20, -0.05f, -0.25f},
        {"goal first, player second", -20, 100, 0.25f, 0.05f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        objects.clear();
        object &a = add(100, 100, 0, 0, c.massA);
        object &b = add(105, 100, 0, 0, c.massB);
        addBystanders();
        logic();
        EXPECT_FLOAT_EQ(a.ax, c.axA);
        EXPECT_FLOAT_EQ(b.ax, c.axB);
        EXPECT_EQ(a.ay, 0.0f);
        EXPECT_EQ(b.ay, 0.0f);
    }
}

TEST_F(Logic, PairPullFollowsTheDirection) {
    // 3-4-5 triangle, masses 100 and 100 at distance 25 (no floor).
    object &a = add(100, 100, 0, 0, 100);
    object &b = add(115, 120, 0, 0, 100);
    addBystanders();
    logic();
    const float f = 100 * 0.0625f / 25 / 25;
    EXPECT_NEAR(a.ax, 0.6f * f, 1e-7);
    EXPECT_NEAR(a.ay, 0.8f * f, 1e-7);
    EXPECT_NEAR(b.ax, -0.6f * f, 1e-7);
    EXPECT_NEAR(b.ay, -0.8f * f, 1e-7);
}

// Each pair is taken with the earlier body already moved this tick and the
// later one not yet: here 10 apart, not 20 (before) nor 0 (both moved).
TEST_F(Logic, PairPullUsesTheFirstMovedAndTheSecondNot) {
    object &a = add(100, 100, 10, 0, 1);
    object &b = add(120, 100, -10, 0, 1);
    addBystanders();
    logic();
    EXPECT_FLOAT_EQ(a.ax, 1 * 0.0625f / 10 / 10);
    EXPECT_FLOAT_EQ(b.ax, -1 * 0.0625f / 10 / 10);
    EXPECT_FLOAT_EQ(a.x, 110.0f);
    EXPECT_FLOAT_EQ(b.x, 110.0f);
}

// The steering push has a fixed size, G * pa, towards the pointer; a
// pointer on the player's centre pushes along +x.
TEST_F(Logic, SteeringPushesTowardsThePointer) {
    const float push = float(1.0 * double(0.0625f) * double(0.2f));
    struct Case {
        int mx, my;
        float ax, ay;
    };
    const Case cases[] = {
        {200, 200, push, 0},   // on the centre
        {639, 200, push, 0},
        {201, 200, push, 0},   // as strong when close
        {0, 200, -push, 0},
        {200, 0, 0, -push},
        {200, 479, 0, push},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        objects.clear();
        player = &add(200, 200);
        goal = &add(500, 400);
        mouse_x = c.mx;
        mouse_y = c.my;
        logic();
        EXPECT_NEAR(player->ax, c.ax, 1e-8);
        EXPECT_NEAR(player->ay, c.ay, 1e-8);
        EXPECT_EQ(player->vx, 0.0f);   // acts from the next tick on
    }
    EXPECT_FLOAT_EQ(push, 0.0125f);
}

// An oblique pointer, compared exactly: the angle held as a float, its
// cosine and sine in double, times the widened float constants G and pa
// (not 0.2 in double), in double, then added to the float. Any of these in
// the other width gives a different float here, in both axes.
TEST_F(Logic, SteeringPushIsFormedInDoubleFromTheWidenedConstants) {
    player = &add(200, 200);
    goal = &add(500, 400);
    mouse_x = 92;
    mouse_y = 2;
    logic();
    EXPECT_EQ(player->ax, -0x1.88469p-8f);
    EXPECT_EQ(player->ay, -0x1.679608p-7f);
}

TEST_F(Logic, ScoreGainsTheInverseDistanceOfTheMovedPositions) {
    // 10 apart along x, then at a slant (6, 8), where both parts count.
    for (float dy : {8.0f, 0.0f}) {
        objects.clear();
        score = 0;
        player = &add(100, 100, 0, 0, 100);
        goal = &add(100 + (dy == 0 ? 10 : 6), 100 + dy, 0, 0, -20);
        logic();
        EXPECT_FLOAT_EQ(score, 0.1f) << "dy " << dy;
    }
    // Positions reached on the tick count: the player moves 6 closer first.
    player->vx = 6;
    goal->vx = 0;
    goal->ax = 0;
    player->ax = 0;
    const float before = score;
    logic();
    EXPECT_FLOAT_EQ(score - before, 1.0f / (goal->x - player->x));
}

TEST_F(Logic, OneGameIs901TicksFrom900ToMinusOne) {
    srand(7);
    init_objects();
    int ticks = 0;
    while (timeleft >= 0) {
        logic();
        ticks++;
    }
    EXPECT_EQ(ticks, 901);
    EXPECT_EQ(timeleft, -1);
    for (const object &o : objects) EXPECT_TRUE(finite(o));
    EXPECT_GT(score, 0.0f);
}

// Coinciding centres: no score and no pull that tick, and nothing turns
// infinite or NaN afterwards.
TEST_F(Logic, ZeroDistanceStaysFinite) {
    player = &add(200, 200, 0, 0, 100);
    goal = &add(200, 200, 0, 0, -20);
    // A massless pair on one spot: its floor is 0 too, and 0 / 0 would be NaN.
    add(300, 300);
    add(300, 300);
    mouse_x = 200;
    mouse_y = 200;
    logic();
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(goal->ax, 0.0f);
    EXPECT_EQ(goal->ay, 0.0f);
    EXPECT_FLOAT_EQ(player->ax, 0.0125f);   // the steering only
    EXPECT_EQ(player->ay, 0.0f);
    for (const object &o : objects) EXPECT_TRUE(finite(o));
    for (int n = 0; n < 900; n++) logic();
    for (const object &o : objects) EXPECT_TRUE(finite(o));
    EXPECT_TRUE(std::isfinite(score));
}

//------------------------------------------------------------------------------
// The main loop

class Loop : public Logic {
protected:
    std::vector<unsigned> rests;
    BITMAP *realScreen = nullptr;

    void SetUp() override {
        Logic::SetUp();
        srand(3);
        init_objects();
        buffer = create_bitmap(W, H);
        clear_to_color(buffer, 0);
        realScreen = screen;
        screen = create_bitmap(W, H);
        clear_to_color(screen, 0);
        close_requested = false;
        // The timer goes on counting while the game sleeps.
        recordRests(&rests, [] { tick(); });
    }
    void TearDown() override {
        stopRecordingRests();
        timer = 0;
        close_requested = false;
        destroy_bitmap(screen);
        screen = realScreen;
        destroy_bitmap(buffer);
        buffer = nullptr;
        Logic::TearDown();
    }
};

// Piled-up ticks (three, as after a slow pass) are kept and worked off one
// tick and one frame per pass, back to back; the pass sleeps only while no
// tick is due.
TEST_F(Loop, EachPassRunsExactlyOneTickAndShowsItsFrame) {
    timer = 3;
    for (int pass = 1; pass <= 3; pass++) {
        SCOPED_TRACE(pass);
        clear_to_color(screen, 0);
        EXPECT_EQ(loop_pass(), Pass::Next);
        EXPECT_EQ(timeleft, GAME_TICKS - pass);
        EXPECT_EQ(timer.load(), 3 - pass);
        // The frame of this tick is on the screen, and the buffer is clear.
        Image shown = readBitmap(screen, 0, 0, 55, 23);
        EXPECT_EQ(shown.count(BOX), 55 * 23 - shown.count(Rgb{0, 0, 0}));
        EXPECT_GT(shown.count(BOX), 55 * 23 / 2);
        EXPECT_EQ(readBitmap(buffer, 0, 0, W, H).count(Rgb{0, 0, 0}), W * H);
    }
    EXPECT_TRUE(rests.empty()) << "slept with a tick due";

    // Nothing due: the pass sleeps a millisecond at a time until a tick is.
    recordRests(&rests, [this] {
        if (rests.size() == 5) tick();
    });
    ASSERT_EQ(timer.load(), 0);
    EXPECT_EQ(loop_pass(), Pass::Next);
    EXPECT_EQ(rests, std::vector<unsigned>(5, 1));
    EXPECT_EQ(timeleft, GAME_TICKS - 4);
    EXPECT_EQ(timer.load(), 0);
}

// The game ends after the 901st tick, the last frame then held for four
// seconds; ESC or the close button ends it at once, before any tick, without
// waiting for one and without the hold. During the hold ESC is ignored and a
// close ends it at the next step. The hold lasts four seconds of the timer's
// ticks however long each rest really sleeps: on a busy machine a rest of
// 50 ms may take 80, and a hold of 80 rests would then last 6.4 s.
TEST_F(Loop, ClockEndsAfterTick901AndOnlyThenHoldsTheLastFrame) {
    timer = GAME_TICKS + 5;
    int passes = 0;
    Pass end;
    while ((end = loop_pass()) == Pass::Next) passes++;
    EXPECT_EQ(end, Pass::ClockOut);
    EXPECT_EQ(passes + 1, GAME_TICKS + 1);
    EXPECT_EQ(timeleft, -1);

    const unsigned STEP = 50, STEPS = FINAL_PAUSE_MS / STEP;
    const int MS_PER_SECOND = 1000;
    struct Case {
        const char *why;
        bool esc, close;
        size_t heldSteps;  // ESC or a close comes after this many steps of the hold
        int restTakesMs;   // how long each rest really sleeps
        std::vector<unsigned> rests;
    } cases[] = {
        {"clock", false, false, 0, STEP, std::vector<unsigned>(STEPS, STEP)},
        {"clock, rests oversleeping", false, false, 0, 80,
         std::vector<unsigned>(FINAL_PAUSE_MS / 80, STEP)},
        {"ESC", true, false, 0, STEP, {}},
        {"close button", false, true, 0, STEP, {}},
        {"ESC in the hold", true, false, 3, STEP, std::vector<unsigned>(STEPS, STEP)},
        {"close in the hold", false, true, 3, STEP, std::vector<unsigned>(3, STEP)},
        {"close at the hold's last step", false, true, STEPS - 1, STEP,
         std::vector<unsigned>(STEPS - 1, STEP)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        objects.clear();
        init_objects();
        const bool atOnce = (c.esc || c.close) && c.heldSteps == 0;
        timeleft = atOnce ? GAME_TICKS : 0;
        timer = atOnce ? 0 : 1;
        key[KEY_ESC] = atOnce && c.esc;
        close_requested = atOnce && c.close;
        rests.clear();
        // The timer's ticks come as the time slept adds up.
        int slept = 0, ticked = 0;
        recordRests(&rests, [&] {
            slept += c.restTakesMs;
            for (; ticked < slept * TICKS_PER_SECOND / MS_PER_SECOND; ticked++) tick();
            if (rests.size() != c.heldSteps) return;
            key[KEY_ESC] = c.esc;
            close_requested = c.close;
        });
        run_game();
        EXPECT_EQ(rests, c.rests);
        EXPECT_EQ(timeleft, atOnce ? GAME_TICKS : -1);
    }
    key[KEY_ESC] = 0;
}

TEST_F(Logic, TickCountsOneDueTick) {
    timer = 0;
    tick();
    tick();
    EXPECT_EQ(timer.load(), 2);
    timer = 0;
}

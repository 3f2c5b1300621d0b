// An hour of play (360 000 steps at 100 a second). The player mostly aims
// at the target, charges and fires, as one who plays to score, and now and
// then presses buttons at random with the pointer anywhere, outside the
// window too. Games follow one another as a player would start them again.
// All along: every moving object finite, the world and the memory it holds
// bounded, and every object taken out of it released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "allocations.h"
#include "headless.h"
#include "planetshot.h"

namespace {

constexpr int STEPS = 360000;
constexpr int RANDOM_ONE_IN = 5;      // share of turns spent pressing at random
constexpr int FULL_CHARGE = 73;       // steps the button is held when aiming (power 500)
constexpr int MAX_CHARGE = 90;        // steps held at random
constexpr float FULL_POWER = 500;
constexpr int AIM_TRIES = 4;          // corrections of the aim point for the planets' pull
constexpr int FLIGHT_STEPS = 200;     // how far ahead a shot is followed when aiming
constexpr int MAX_REST = 30;          // steps between two turns
constexpr int AIM_JITTER = 4;         // pixels around the target's centre
constexpr int POINTER_MARGIN = 400;   // how far outside the window random moves go
constexpr int CHECK_EVERY = 10;       // steps between two looks at every object
// Shots last 7 s and at most one is fired every two steps; particles last
// 8 s, 70 a hit. Far above what an hour of play reaches.
constexpr size_t WORLD_BOUND = 20000;
constexpr long BYTES_BOUND = 4 << 20;
// What an hour of aimed play must reach, or the soak proves little.
constexpr int MIN_HITS = 300;
constexpr size_t MIN_LARGEST_WORLD = 200;

// Where a full-power shot aimed at (ax, ay) passes closest to (tx, ty): the
// planets' pull followed roughly, as a player judges it.
void closestPass(float ax, float ay, float tx, float ty, float &cx, float &cy) {
    float ux = ax - GUN_X, uy = ay - GUN_Y;
    float len = std::hypot(ux, uy);
    if (len == 0) len = 1;
    ux /= len;
    uy /= len;
    double x = GUN_X + GUN_HALF * ux, y = GUN_Y + GUN_HALF * uy;
    double vx = FULL_POWER * ux, vy = FULL_POWER * uy;
    cx = float(x);
    cy = float(y);
    double best = std::hypot(x - tx, y - ty);
    for (int n = 0; n < FLIGHT_STEPS; n++) {
        double ax2 = 0, ay2 = 0;
        for (int i = 0; i < planetCount; i++) {
            double dx = planets[i]->x - x, dy = planets[i]->y - y;
            double d2 = dx * dx + dy * dy, d = std::sqrt(d2);
            if (d < planets[i]->r) return;
            double f = planets[i]->r * GRAVITY / d2;
            ax2 += f * dt * dx / d;
            ay2 += f * dt * dy / d;
        }
        x += vx * dt;
        y += vy * dt;
        vx += ax2;
        vy += ay2;
        double miss = std::hypot(x - tx, y - ty);
        if (miss < best) {
            best = miss;
            cx = float(x);
            cy = float(y);
        }
    }
}

// The player: aims at the target, allowing for the pull, charges fully, lets
// go and rests; or, one turn in RANDOM_ONE_IN, holds random buttons with the
// pointer anywhere.
class Player {
public:
    void act() {
        if (left_ > 0) {
            left_--;
            return;
        }
        switch (phase_) {
        case Phase::Resting:
            if (rand() % RANDOM_ONE_IN == 0) {
                mouse_b = rand() % 4;
                mouse_x = rand() % (800 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
                mouse_y = rand() % (600 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
                left_ = rand() % MAX_CHARGE;
                phase_ = Phase::Releasing;
            } else {
                float ax = theTarget->x, ay = theTarget->y;
                for (int i = 0; i < AIM_TRIES; i++) {
                    float cx, cy;
                    closestPass(ax, ay, theTarget->x, theTarget->y, cx, cy);
                    ax += theTarget->x - cx;
                    ay += theTarget->y - cy;
                }
                mouse_x = int(ax) + rand() % (2 * AIM_JITTER + 1) - AIM_JITTER;
                mouse_y = int(ay) + rand() % (2 * AIM_JITTER + 1) - AIM_JITTER;
                mouse_b = 1;
                left_ = FULL_CHARGE;
                phase_ = Phase::Releasing;
            }
            break;
        case Phase::Releasing:
            mouse_b = 0;
            left_ = rand() % MAX_REST;
            phase_ = Phase::Resting;
            break;
        }
    }

private:
    enum class Phase { Resting, Releasing };
    Phase phase_ = Phase::Resting;
    int left_ = 0;
};

TEST(Soak, AnHourOfAimedPlayScoresAndStaysFiniteBoundedAndReleased) {
    startHeadless(32);
    setScreenSize(800, 600);
    releaseInput();
    srand(2026);
    dt = 0.01;
    buffer = create_bitmap(800, 600);
    BITMAP *fakeScreen = create_bitmap(800, 600);
    BITMAP *realScreen = screen;
    screen = fakeScreen;

    bool gameOver = false, newTarget = false;
    const long outsideGame = liveAllocations(), bytesOutsideGame = liveBytes();
    setupGame();
    // Each object in the world is one allocation plus its list node.
    const long baseline = liveAllocations() - 2 * (long)world.size();
    Player player;
    int games = 1, hits = 0;
    size_t largest = 0;
    long mostBytes = 0;
    for (int step = 0; step < STEPS; step++) {
        player.act();
        float before = timeLeft;
        logicStep(gameOver, newTarget);
        if (timeLeft > before) hits++;

        ASSERT_NE(nullptr, theTarget);
        ASSERT_LE(world.size(), WORLD_BOUND) << step;
        largest = std::max(largest, world.size());
        mostBytes = std::max(mostBytes, liveBytes() - bytesOutsideGame);
        ASSERT_LE(liveBytes() - bytesOutsideGame, BYTES_BOUND) << step;
        ASSERT_EQ(baseline + 2 * (long)world.size(), liveAllocations()) << step;
        if (step % CHECK_EVERY == 0) {
            for (Thing *t : world) {
                ASSERT_TRUE(t->isAlive()) << step;
                ASSERT_TRUE(std::isfinite(t->x) && std::isfinite(t->y)) << step;
                if (!dynamic_cast<Shot *>(t) && !dynamic_cast<Particle *>(t)) continue;
                ASSERT_TRUE(std::isfinite(t->vx) && std::isfinite(t->vy)) << step;
            }
        }
        if (step % 1000 == 0) drawFrame();  // any state draws within bounds

        if (gameOver) {
            unloadGame();
            ASSERT_EQ(outsideGame, liveAllocations()) << step;
            ASSERT_EQ(bytesOutsideGame, liveBytes()) << step;
            difficulty = START_DIFFICULTY;
            gameOver = newTarget = false;
            setupGame();
            games++;
        }
    }
    unloadGame();
    EXPECT_EQ(outsideGame, liveAllocations());
    EXPECT_EQ(bytesOutsideGame, liveBytes());
    screen = realScreen;
    destroy_bitmap(fakeScreen);
    destroy_bitmap(buffer);
    buffer = nullptr;
    releaseInput();
    setScreenSize(0, 0);
    RecordProperty("games", games);
    RecordProperty("hits", hits);
    RecordProperty("largest_world", (int)largest);
    RecordProperty("most_bytes", (int)mostBytes);
    EXPECT_GE(hits, MIN_HITS);
    EXPECT_GE(largest, MIN_LARGEST_WORLD) << "the world never filled with particles";
}

}  // namespace

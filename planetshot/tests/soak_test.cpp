// An hour of play (360 000 steps at 100 a second) under random buttons and
// pointer positions, outside the window too. Games follow one another as a
// player would start them again. All along: every moving object finite,
// the world bounded, and every object taken out of it released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "headless.h"
#include "planetshot.h"

// Outstanding allocations through new, so that objects taken out of the
// world and never deleted show up.
static std::atomic<long> liveAllocations{0};

void *operator new(std::size_t n) {
    void *p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    liveAllocations++;
    return p;
}
void operator delete(void *p) noexcept {
    if (p) liveAllocations--;
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    if (p) liveAllocations--;
    std::free(p);
}

namespace {

constexpr int STEPS = 360000;
constexpr int CHANGE_ONE_IN = 40;     // buttons change about every 0.4 s
constexpr int POINTER_MARGIN = 400;   // how far outside the window the pointer goes
constexpr int AIM_ONE_IN = 3;         // share of pointer moves that aim near the target
constexpr int AIM_JITTER = 30;
// Shots last 7 s and at most one is fired every two steps; particles last
// 8 s, 70 a hit. Far above what a random hour reaches.
constexpr size_t WORLD_BOUND = 20000;

TEST(PlanetshotSoak, AnHourOfRandomPlayStaysFiniteBoundedAndReleased) {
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
    const long outsideGame = liveAllocations;
    setupGame();
    // Each object in the world is one allocation plus its list node.
    const long baseline = liveAllocations - 2 * (long)world.size();
    int games = 1, hits = 0;
    size_t largest = 0;
    for (int step = 0; step < STEPS; step++) {
        if (rand() % CHANGE_ONE_IN == 0) mouse_b = rand() % 4;
        if (rand() % CHANGE_ONE_IN == 0) {
            if (rand() % AIM_ONE_IN == 0) {
                mouse_x = (int)theTarget->x + rand() % (2 * AIM_JITTER) - AIM_JITTER;
                mouse_y = (int)theTarget->y + rand() % (2 * AIM_JITTER) - AIM_JITTER;
            } else {
                mouse_x = rand() % (800 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
                mouse_y = rand() % (600 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
            }
        }
        float before = timeLeft;
        logicStep(gameOver, newTarget);
        if (timeLeft > before) hits++;

        ASSERT_NE(nullptr, theTarget);
        ASSERT_LE(world.size(), WORLD_BOUND) << step;
        largest = std::max(largest, world.size());
        ASSERT_EQ(baseline + 2 * (long)world.size(), (long)liveAllocations) << step;
        for (Thing *t : world) {
            ASSERT_TRUE(t->isAlive()) << step;
            if (!dynamic_cast<Shot *>(t) && !dynamic_cast<Particle *>(t)) continue;
            ASSERT_TRUE(std::isfinite(t->x) && std::isfinite(t->y) && std::isfinite(t->vx) &&
                        std::isfinite(t->vy))
                << step;
        }
        if (step % 1000 == 0) drawFrame();  // any state draws within bounds

        if (gameOver) {
            unloadGame();
            ASSERT_EQ(outsideGame, (long)liveAllocations) << step;
            difficulty = START_DIFFICULTY;
            gameOver = newTarget = false;
            setupGame();
            games++;
        }
    }
    unloadGame();
    EXPECT_EQ(outsideGame, (long)liveAllocations);
    screen = realScreen;
    destroy_bitmap(fakeScreen);
    destroy_bitmap(buffer);
    buffer = nullptr;
    releaseInput();
    setScreenSize(0, 0);
    RecordProperty("games", games);
    RecordProperty("hits", hits);
    RecordProperty("largest_world", (int)largest);
    EXPECT_GT(hits, 0);
}

}  // namespace

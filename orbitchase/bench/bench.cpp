// Cost of one tick and one frame, against the 33.3 ms tick period, and how
// the tick grows with the number of bodies (every pair is taken each tick).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "headless.h"
#include "orbitchase.h"

namespace {


void newGame() {
    objects.clear();
    score = 0;
    timeleft = GAME_TICKS;
    srand(1);
    init_objects();
}

// A world of n bodies laid out like the game's: n - 2 ordinary bodies, then
// the player and the goal.
void newWorld(int n) {
    newGame();
    const object p = *player, g = *goal;
    objects.pop_back();
    objects.pop_back();
    while (int(objects.size()) < n - 2) {
        object o = objects.front();
        o.x = float(rand() % SCREEN_W);
        o.y = float(rand() % SCREEN_H);
        o.vx = (frand() - 0.5) * 5.0;
        o.vy = (frand() - 0.5) * 5.0;
        o.mass = frand() * 100 + 100;
        objects.push_back(o);
    }
    objects.push_back(p);
    player = &objects.back();
    objects.push_back(g);
    goal = &objects.back();
}

void setUp() {
    startHeadless(32);
    setScreenSize(640, 480);
    mouse_x = 320;
    mouse_y = 240;
}

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// CPU time per iteration as a percentage of the 33.3 ms tick period.
void reportShare(benchmark::State &state, double started) {
    const double perIteration = (threadSeconds() - started) / double(state.iterations());
    state.counters["pct_of_tick"] = perIteration * TICKS_PER_SECOND * 100;
}

}  // namespace

// One tick of the game: 18 bodies, 153 pairs. A fresh game every 901 ticks
// keeps the bodies in their usual spread.
static void BM_Tick(benchmark::State &state) {
    setUp();
    newGame();
    const double started = threadSeconds();
    for (auto _ : state) {
        if (timeleft < 0) {
            state.PauseTiming();
            newGame();
            state.ResumeTiming();
        }
        logic();
        benchmark::DoNotOptimize(score);
    }
    reportShare(state, started);
}
BENCHMARK(BM_Tick);

// One frame as the main loop makes it: draw, copy to the screen, clear.
static void BM_Frame(benchmark::State &state) {
    setUp();
    newGame();
    logic();
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    BITMAP *shown = create_bitmap(SCREEN_W, SCREEN_H);
    clear_to_color(buffer, 0);
    const double started = threadSeconds();
    for (auto _ : state) {
        draw(buffer);
        blit(buffer, shown, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        clear_to_color(buffer, 0);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(shown);
    destroy_bitmap(buffer);
    buffer = nullptr;
    reportShare(state, started);
}
BENCHMARK(BM_Frame);

// One tick with n bodies: n (n - 1) / 2 pairs.
static void BM_TickBodies(benchmark::State &state) {
    setUp();
    const int n = int(state.range(0));
    newWorld(n);
    int ticks = 0;
    const double started = threadSeconds();
    for (auto _ : state) {
        if (++ticks > GAME_TICKS) {
            state.PauseTiming();
            newWorld(n);
            ticks = 0;
            state.ResumeTiming();
        }
        logic();
        benchmark::DoNotOptimize(score);
    }
    state.SetComplexityN(n);
    reportShare(state, started);
}
BENCHMARK(BM_TickBodies)->Arg(18)->Arg(100)->Arg(300)->Arg(1000)->Complexity(benchmark::oNSquared);

BENCHMARK_MAIN();

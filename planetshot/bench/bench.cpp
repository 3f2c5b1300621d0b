// planetshot: one logic step and one frame of a heavy scene (4 planets,
// 2000 particles, 20 shots), to compare with the 10 ms step at 100 steps a
// second; and the rate of the main loop's wait for a tick, beside a bare
// read of the tick counter, to show that the wait is a busy poll.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "headless.h"
#include "planetshot.h"
#include "platform.h"

namespace {

constexpr int PARTICLES = 2000;
constexpr int SHOTS = 20;
constexpr double STEP_SECONDS = 1.0 / FALLBACK_RATE;

using Clock = std::chrono::steady_clock;

// Times one run of `work` for the benchmark and adds it to `total`.
template <class F> void timeOnce(benchmark::State &state, double &total, F work) {
    auto start = Clock::now();
    work();
    double spent = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(spent);
    total += spent;
}

// The mean time of one run as a percentage of the game's step period.
void reportShare(benchmark::State &state, double total) {
    if (state.iterations() > 0)
        state.counters["pct_of_10ms_step"] = 100.0 * total / state.iterations() / STEP_SECONDS;
}

// Where every moving object starts, so each timed step runs on the same scene.
struct Start {
    Thing *thing;
    float x, y, vx, vy, life;
};
std::vector<Start> starts;

float &lifeOf(Thing *t) {
    if (auto *p = dynamic_cast<Particle *>(t)) return p->life;
    return static_cast<Shot *>(t)->life;
}

void buildScene() {
    startHeadless(32);
    releaseInput();
    srand(2024);
    dt = 1.0 / FALLBACK_RATE;
    difficulty = START_DIFFICULTY;
    setupGame();
    timeLeft = 1e6f;
    // Keep the shots off the target so that no step creates anything.
    theTarget->x = 1e4f;
    theTarget->y = 1e4f;
    mouse_x = 600;
    mouse_y = 100;
    starts.clear();
    for (int i = 0; i < PARTICLES + SHOTS; i++) {
        float x, y;
        bool clear;
        do {
            x = randomFloat(0, FIELD_WIDTH);
            y = randomFloat(0, FIELD_HEIGHT);
            clear = true;
            for (int p = 0; p < planetCount; p++) clear = clear && !planets[p]->inside(x, y);
        } while (!clear);
        float vx = randomFloat(-100, 100), vy = randomFloat(-100, 100);
        Thing *t = (i < PARTICLES) ? static_cast<Thing *>(new Particle(x, y, vx, vy))
                                   : static_cast<Thing *>(new Shot(x, y, vx, vy));
        world.push_back(t);
        starts.push_back({t, x, y, vx, vy, lifeOf(t)});
    }
}

void restoreScene() {
    for (const Start &s : starts) {
        s.thing->x = s.x;
        s.thing->y = s.y;
        s.thing->vx = s.vx;
        s.thing->vy = s.vy;
        lifeOf(s.thing) = s.life;
    }
}

void BM_LogicStep(benchmark::State &state) {
    buildScene();
    size_t size = world.size();
    bool gameOver = false, newTarget = false;
    double total = 0;
    for (auto _ : state) {
        timeOnce(state, total, [&] { logicStep(gameOver, newTarget); });
        restoreScene();
    }
    if (world.size() != size) state.SkipWithError("the scene changed during the run");
    reportShare(state, total);
    unloadGame();
}
BENCHMARK(BM_LogicStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Frame(benchmark::State &state) {
    buildScene();
    bool gameOver = false, newTarget = false;
    logicStep(gameOver, newTarget); // aims the gun
    buffer = create_bitmap(WINDOW_W, WINDOW_H);
    BITMAP *fakeScreen = create_bitmap(WINDOW_W, WINDOW_H);
    BITMAP *realScreen = screen;
    screen = fakeScreen;
    setScreenSize(WINDOW_W, WINDOW_H);
    for (Thing *t : world)
        if (auto *gun = dynamic_cast<Gun *>(t)) gun->power = 250; // with the charge bar
    double total = 0;
    for (auto _ : state) timeOnce(state, total, drawFrame);
    reportShare(state, total);
    screen = realScreen;
    setScreenSize(0, 0);
    destroy_bitmap(fakeScreen);
    destroy_bitmap(buffer);
    buffer = nullptr;
    unloadGame();
}
BENCHMARK(BM_Frame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One pass of mainLoopPass's wait while no tick is due: the counter read and
// the platform's waitForTick. Polls a second, to set beside BM_BarePoll's.
void BM_TickPoll(benchmark::State &state) {
    ticks = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ticks.load() == 0);
        waitForTick();
    }
    state.counters["polls_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TickPoll);

// The counter read alone: the fastest a poll can be.
void BM_BarePoll(benchmark::State &state) {
    ticks = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ticks.load() == 0);
    state.counters["polls_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BarePoll);

} // namespace

BENCHMARK_MAIN();

// Cost of one logic tick and of one frame's drawing; `pct_of_tick` is the
// wall time per iteration as a percentage of the 1/30 s tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "headless.h"
#include "softland.h"

namespace {

constexpr double TICK_SECONDS = 1.0 / 30;

using Clock = std::chrono::steady_clock;

void reportShare(benchmark::State &state, Clock::time_point since) {
    double seconds = std::chrono::duration<double>(Clock::now() - since).count();
    if (state.iterations() > 0)
        state.counters["pct_of_tick"] = 100.0 * seconds / state.iterations() / TICK_SECONDS;
}

// Turning and thrusting mid-air: every step of the tick runs.
void BM_LogicTick(benchmark::State &state) {
    startHeadless(16);
    setScreenSize(640, 480);
    srand(1);
    dude craft;
    Lines lines;
    start_flight(craft, lines);
    craft.y = 200.0f;
    const dude start = craft;
    key[KEY_UP] = 1;
    key[KEY_RIGHT] = 1;
    int ticks = 0;
    const Clock::time_point since = Clock::now();
    for (auto _ : state) {
        if (++ticks == 20) {  // before it can reach a line
            craft = start;
            ticks = 0;
        }
        benchmark::DoNotOptimize(logic_tick(craft, lines));
    }
    reportShare(state, since);
    releaseInput();
}
BENCHMARK(BM_LogicTick);

// Text, craft and lines into the back buffer, copied to a 16-bit screen
// bitmap and cleared.
void BM_DrawFrame(benchmark::State &state) {
    startHeadless(16);
    setScreenSize(640, 480);
    srand(1);
    dude craft;
    Lines lines;
    start_flight(craft, lines);
    score_time = 1234;
    BITMAP *buffer = create_bitmap(640, 480);
    BITMAP *fakeScreen = create_bitmap(640, 480);
    BITMAP *savedScreen = screen;
    screen = fakeScreen;
    const Clock::time_point since = Clock::now();
    for (auto _ : state) {
        draw_frame(buffer, craft, lines);
        show_frame(buffer);
    }
    reportShare(state, since);
    screen = savedScreen;
    destroy_bitmap(fakeScreen);
    destroy_bitmap(buffer);
}
BENCHMARK(BM_DrawFrame);

}  // namespace

BENCHMARK_MAIN();

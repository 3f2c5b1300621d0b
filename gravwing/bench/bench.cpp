// gravwing's heaviest frame: every ship alive, every well alive and the
// whole bullet pool in flight. One tick and the drawing of its frame are
// measured separately; the tick period is 33 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gravwing.h"
#include "headless.h"

namespace {

GravObj savedObjs[MAX_OBJS];
Ship savedShips[MAX_SHIPS];
Bullet savedBuls[MAX_BULLETS];
int savedVolley;

// A started game with all 4096 slots in use, spread over the arena, fire
// and thrust held; `volleyTick` makes the pursuers fire (into the full pool).
void fullWorld(bool volleyTick) {
    startHeadless(32);
    setScreenSize(800, 600);
    releaseInput();
    srand(11);
    InitGame();
    // Keep the player clear of the wells so it stays alive all along.
    for (GravObj &o : objs) o.x -= 900.0;
    for (Bullet &b : buls) {
        b.alive = true;
        b.x = rand() % 1600;
        b.y = rand() % 1200;
        b.vx = (rand() % 100 - 50) / 10.0;
        b.vy = (rand() % 100 - 50) / 10.0;
        b.life = 300;
        b.owner = 1 + rand() % 7;
    }
    camera_x = 0.0;
    camera_y = 0.0;
    volley_timer = volleyTick ? 1 : 15;
    key[KEY_SPACE] = 1;
    key[KEY_RIGHT] = 1;
    mouse_x = 600;
    mouse_y = 300;
    for (int j = 0; j < MAX_OBJS; j++) savedObjs[j] = objs[j];
    for (int i = 0; i < MAX_SHIPS; i++) savedShips[i] = ships[i];
    for (int k = 0; k < MAX_BULLETS; k++) savedBuls[k] = buls[k];
    savedVolley = volley_timer;
}

void restore() {
    for (int j = 0; j < MAX_OBJS; j++) objs[j] = savedObjs[j];
    for (int i = 0; i < MAX_SHIPS; i++) ships[i] = savedShips[i];
    for (int k = 0; k < MAX_BULLETS; k++) buls[k] = savedBuls[k];
    volley_timer = savedVolley;
}

void BM_TickFullPool(benchmark::State &state) {
    bool volleyTick = state.range(0) != 0;
    fullWorld(volleyTick);
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        UpdateGame();
        benchmark::DoNotOptimize(ships[0].x);
    }
    state.SetLabel(volleyTick ? "volley tick" : "ordinary tick");
}
BENCHMARK(BM_TickFullPool)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawFullPool(benchmark::State &state) {
    fullWorld(false);
    buffer = create_bitmap(800, 600);
    UpdateGame();
    for (auto _ : state) {
        DrawGame();
        benchmark::ClobberMemory();
    }
    destroy_bitmap(buffer);
    buffer = nullptr;
}
BENCHMARK(BM_DrawFullPool)->Unit(benchmark::kMicrosecond);

// The copy the main loop makes on every pass, to a memory bitmap here.
void BM_ShowFrame(benchmark::State &state) {
    startHeadless(32);
    setScreenSize(800, 600);
    buffer = create_bitmap(800, 600);
    BITMAP *target = create_bitmap(800, 600);
    BITMAP *saved = screen;
    screen = target;
    for (auto _ : state) {
        ShowFrame();
        benchmark::ClobberMemory();
    }
    screen = saved;
    destroy_bitmap(target);
    destroy_bitmap(buffer);
    buffer = nullptr;
}
BENCHMARK(BM_ShowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

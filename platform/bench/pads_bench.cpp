// What the desktops' pads cost: one reading of SDL's game controllers with
// a pad attached whose stick and button change every time (SDL's update,
// the state read and the feed into the library's input), as a share of a
// core at PAD_READS_PER_SECOND readings; and a game loop's call of
// readPads, which between readings only looks at the clock.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "headless.h"
#include "pad_state_sdl.h"
#include "pads.h"
#include "virtual_pad.h"

namespace {

const PadBinding BINDINGS[] = {
    {PadControl::A, KEY_SPACE},
    {PadControl::RightTrigger, PAD_LEFT_BUTTON},
    {PadControl::LeftStickLeft, KEY_LEFT},
    {PadControl::LeftStickRight, KEY_RIGHT},
    {PadControl::Start, KEY_ESC},
};
const PadMapping MAPPING{BINDINGS, int(sizeof BINDINGS / sizeof BINDINGS[0]),
                         {PadAim::Around, PadStick::Either, 100, 0}};
const int AROUND_X = 400, AROUND_Y = 300;
const double READING_SECONDS = 1.0 / PAD_READS_PER_SECOND;

// The time of one iteration as the percentage of a core that
// PAD_READS_PER_SECOND of them a second take.
benchmark::Counter coreShare() {
    return benchmark::Counter(1.0 / (PAD_READS_PER_SECOND * 100.0),
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

void BM_ReadingWithAPadAttached(benchmark::State &state) {
    startHeadless(32);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        state.SkipWithError("SDL's game controllers did not start");
        return;
    }
    const int index = attachVirtualController();
    SDL_Joystick *joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    SDL_GameController *pad = index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
    if (!joystick || !pad) {
        state.SkipWithError("no virtual pad");
    } else {
        PadFeed feed(MAPPING);
        int i = 0;
        for (auto _ : state) {
            const bool held = (i++ & 1) != 0;
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, held);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX,
                                       held ? SDL_JOYSTICK_AXIS_MAX : SDL_JOYSTICK_AXIS_MIN);
            SDL_GameControllerUpdate();
            feed.feed(readControllers(&pad, 1), AROUND_X, AROUND_Y, READING_SECONDS);
        }
        feed.letGo();
        state.counters["core_percent"] = coreShare();
    }
    if (pad) SDL_GameControllerClose(pad);
    if (joystick) SDL_JoystickClose(joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}
BENCHMARK(BM_ReadingWithAPadAttached);

void BM_LoopPassReadPads(benchmark::State &state) {
    startHeadless(32);
    startPads(MAPPING);
    for (auto _ : state) readPads(AROUND_X, AROUND_Y);
    stopPads();
}
BENCHMARK(BM_LoopPassReadPads);

}  // namespace

BENCHMARK_MAIN();

// orbitchase: start-up, the call of the main loop and the exit.
#include <cstdlib>
#include <ctime>

#include "command_line.h"
#include "platform.h"
#include "orbitchase.h"
#include "orbitchase_table.h"
#include "pads.h"
#include "orbitchase_usage.h"

namespace {

// 39772 hardware ticks: 30 calls of tick() a second.
const long TICK_PERIOD = BPS_TO_TIMER(TICKS_PER_SECOND);

}  // namespace

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    // Before the library: it reads the window's class and icon as it makes
    // its window, and its threads must start with the end signals held.
    if (!setUpPlatform(GAME_NAME)) return fail(StartFailure::Display);
    if (allegro_init() != 0) return fail(StartFailure::Library);
    // The depth before the window: set_gfx_mode takes it.
    set_color_depth(COLOUR_DEPTH);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0 || SCREEN_W <= 0 || SCREEN_H <= 0)
        return fail(StartFailure::Window);
    // As soon as the window is open: until then the end signals are held
    // back, and the platform holds a connection of its own.
    setUpWindow(requestClose);
    if (install_keyboard() != 0) return fail(StartFailure::Keyboard);
    if (install_mouse() < 0) return fail(StartFailure::Mouse);
    if (install_timer() != 0) return fail(StartFailure::Timer);
    srand(time(NULL));
    // The screen's size, known once the window is open.
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer) return fail(StartFailure::BackBuffer);
    // The bodies are strewn over the open window, from the seed above.
    init_objects();
    // Last: the game's ticks count from a world made.
    if (install_int_ex(tick, TICK_PERIOD) != 0) {
        destroy_bitmap(buffer);
        return fail(StartFailure::GameTimer);
    }

    startPads(table::PAD);
    run_game();
    stopPads();
    destroy_bitmap(buffer);
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

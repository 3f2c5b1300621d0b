// softland: start-up, the call of the flight loop and the exit.
#include <cstdlib>
#include <ctime>

#include "command_line.h"
#include "platform.h"
#include "pads.h"
#include "softland.h"
#include "softland_table.h"
#include "softland_usage.h"

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    // Before the library: it reads the window's class and icon as it makes
    // its window, and its threads must start with the end signals held.
    if (!setUpPlatform(GAME_NAME)) return fail(StartFailure::Display);
    if (allegro_init() != 0) return fail(StartFailure::Library);
    // The depth before the window: set_gfx_mode takes it.
    set_color_depth(COLOUR_DEPTH);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0) return fail(StartFailure::Window);
    // As soon as the window is open: until then the end signals are held
    // back, and the platform holds a connection of its own.
    setUpWindow(requestClose);
    srand(time(NULL));
    if (install_timer() != 0) return fail(StartFailure::Timer);
    // The game's timers run on the library's, installed just before.
    if (install_int_ex(logic_timer, BPS_TO_TIMER(LOGIC_RATE)) != 0 ||
        install_int_ex(score_timer, BPS_TO_TIMER(SCORE_RATE)) != 0)
        return fail(StartFailure::GameTimer);
    if (install_keyboard() != 0) return fail(StartFailure::Keyboard);
    // Fixed size, not taken from the screen.
    BITMAP *buffer = create_bitmap(WINDOW_W, WINDOW_H);
    if (!buffer) return fail(StartFailure::BackBuffer);

    startPads(table::PAD);
    run_flights(buffer);
    stopPads();
    // Freed so that leak checkers see a clean exit.
    destroy_bitmap(buffer);
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

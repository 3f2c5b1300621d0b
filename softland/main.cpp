// softland: start-up, the call of the flight loop and the exit.
#include <cstdlib>
#include <ctime>

#include "command_line.h"
#include "platform.h"
#include "softland.h"
#include "softland_usage.h"

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    // Start-up, in this order: desktop, library, colour depth, window,
    // random numbers, timer, game timers, keyboard, back buffer; the craft
    // is made by the flight loop.
    if (!setUpPlatform(GAME_NAME)) return EXIT_FAILURE;
    if (allegro_init() != 0) return fail(StartFailure::Library);
    set_color_depth(COLOUR_DEPTH);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0) return fail(StartFailure::Window);
    setUpWindow(requestClose);
    srand(time(NULL));
    if (install_timer() != 0) return fail(StartFailure::Timer);
    if (install_int_ex(logic_timer, BPS_TO_TIMER(LOGIC_RATE)) != 0 ||
        install_int_ex(score_timer, BPS_TO_TIMER(SCORE_RATE)) != 0)
        return fail(StartFailure::GameTimer);
    if (install_keyboard() != 0) return fail(StartFailure::Keyboard);
    // Fixed size, not taken from the screen.
    BITMAP *buffer = create_bitmap(WINDOW_W, WINDOW_H);
    if (!buffer) return fail(StartFailure::BackBuffer);

    run_flights(buffer);
    // Freed so that leak checkers see a clean exit.
    destroy_bitmap(buffer);
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

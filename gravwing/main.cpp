// gravwing: start-up, the call of the main loop and the exit.
#include <cstdlib>
#include <ctime>

#include "command_line.h"
#include "platform.h"
#include "gravwing.h"
#include "gravwing_table.h"
#include "pads.h"
#include "gravwing_usage.h"

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    // Before the library: it reads the window's class and icon as it makes
    // its window, and its threads must start with the end signals held.
    if (!setUpPlatform(GAME_NAME)) return fail(StartFailure::Display);
    if (allegro_init() != 0) return fail(StartFailure::Library);
    if (install_keyboard() != 0) return fail(StartFailure::Keyboard);
    if (install_timer() != 0) return fail(StartFailure::Timer);
    // Not checked: without a mouse the game still plays, firing with Space.
    install_mouse();
    srand(time(NULL));
    // The depth before the window: set_gfx_mode takes it.
    set_color_depth(COLOUR_DEPTH);
    // The wells are placed around the window's size: never go on without one.
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0 || SCREEN_W <= 0 || SCREEN_H <= 0)
        return fail(StartFailure::Window);
    // As soon as the window is open: until then the end signals are held
    // back, and the platform holds a connection of its own.
    setUpWindow(requestClose);
    // The screen's size, known once the window is open.
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer) return fail(StartFailure::BackBuffer);
    clear_to_color(buffer, 0);  // shown until the first tick has drawn a frame
    if (install_int(Inc_logic, TICK_MS) != 0) return fail(StartFailure::GameTimer);
    InitGame();
    startPads(table::PAD);

    while (LoopPass()) {
    }
    stopPads();
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

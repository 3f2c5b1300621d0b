// planetshot: start-up, the call of the main loop and the exit.
#include <cstdlib>

#include "command_line.h"
#include "platform.h"
#include "pads.h"
#include "planetshot.h"
#include "planetshot_table.h"
#include "planetshot_usage.h"

namespace {

// EXIT_SUCCESS when the game can run; otherwise the status to end with,
// after one line saying why. Each step that reads what an earlier one made
// says so.
int init() {
    initRandom();
    // Before the library: it reads the window's class and icon as it makes
    // its window, and its threads must start with the end signals held.
    if (!setUpPlatform(GAME_NAME)) return fail(StartFailure::Display);
    if (allegro_init() != 0) return fail(StartFailure::Library);

    // The desktop's depth is the library's to read, and the window's to take.
    int depth = desktop_color_depth();
    if (depth == 0) return fail(StartFailure::ColourDepth);
    set_color_depth(depth);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0) return fail(StartFailure::Window);
    // An 8-bit desktop: a palette so that makecol finds the game's colours.
    if (depth == 8) {
        PALETTE palette;
        makePalette(palette);
        set_palette(palette);
    }
    // As soon as the window is open: until then the end signals are held
    // back, and the platform holds a connection of its own.
    setUpWindow(requestClose);

    if (install_keyboard() != 0) return fail(StartFailure::Keyboard);
    // The mouse aims and fires: without it there is no game to play.
    if (install_mouse() < 0) return fail(StartFailure::Mouse);
    // Without the timer no step would ever be due and the loop would wait
    // for ever.
    if (install_timer() != 0) return fail(StartFailure::Timer);

    // The open window's display gives the refresh rate.
    int rate = stepRate(get_refresh_rate());
    dt = 1.0 / rate;

    holdMillisecondTimer();
    if (install_int_ex(bumpTicks, BPS_TO_TIMER(rate)) != 0) {
        releaseMillisecondTimer();
        return fail(StartFailure::GameTimer);
    }

    // The screen's size, known once the window is open.
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (buffer == nullptr) {
        releaseMillisecondTimer();
        return fail(StartFailure::BackBuffer);
    }
    // The X server draws the pointer: the library's own arrow, drawn on
    // screen, would be wiped by every frame's copy.
    enable_hardware_cursor();
    show_mouse(screen);
    startPads(table::PAD);
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    if (int status = init(); status != EXIT_SUCCESS) return status;

    bool gameOver = false;
    bool newTarget = false;
    setupGame();
    while (mainLoopPass(gameOver, newTarget)) {
    }

    stopPads();
    releaseMillisecondTimer();
    unloadGame();
    destroy_bitmap(buffer);
    buffer = nullptr;
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

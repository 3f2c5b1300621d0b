// planetshot: start-up, the call of the main loop and the exit.
#include <cerrno>
#include <cstdlib>

#include "command_line.h"
#include "desktop.h"
#include "planetshot.h"
#include "planetshot_usage.h"
#include "timer_resolution.h"

namespace {

constexpr const char *PROGRAM = "planetshot";

// Opens the window at the desktop's depth, installs input and the timer and
// creates the back buffer. False (after reporting why) when the game cannot
// run.
bool init() {
    initRandom();
    if (!setUpDesktop(PROGRAM)) return false;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
        reportStartFailure(StartFailure::Library);
        return false;
    }

    int depth = desktop_color_depth();
    if (depth == 0) {
        reportStartFailure(StartFailure::ColourDepth);
        return false;
    }
    set_color_depth(depth);
    if (openGameWindow(WINDOW_WIDTH, WINDOW_HEIGHT) != 0) {
        reportStartFailure(StartFailure::Window);
        return false;
    }
    // An 8-bit desktop: a palette so that makecol finds the game's colours.
    if (depth == 8) {
        PALETTE palette;
        makePalette(palette);
        set_palette(palette);
    }
    setUpWindow(requestClose);

    install_keyboard();
    install_mouse();
    // Without the timer no step would ever be due and the loop would wait
    // for ever.
    if (install_timer() != 0) {
        reportStartFailure(StartFailure::Timer);
        return false;
    }

    int rate = stepRate(get_refresh_rate());
    dt = 1.0 / rate;

    timeBeginPeriod(1);
    if (install_int_ex(bumpTicks, BPS_TO_TIMER(rate)) != 0) {
        timeEndPeriod(1);
        reportStartFailure(StartFailure::GameTimer);
        return false;
    }

    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (buffer == nullptr) {
        timeEndPeriod(1);
        reportStartFailure(StartFailure::BackBuffer);
        return false;
    }
    // The X server draws the pointer: the library's own arrow, drawn on
    // screen, would be wiped by every frame's copy.
    enable_hardware_cursor();
    show_mouse(screen);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    if (!init()) return EXIT_FAILURE;

    bool gameOver = false;
    bool newTarget = false;
    setupGame();
    while (mainLoopPass(gameOver, newTarget)) {
    }

    timeEndPeriod(1);
    unloadGame();
    destroy_bitmap(buffer);
    buffer = nullptr;
    endIfSignalled();
    return EXIT_SUCCESS;
}
END_OF_MAIN()

// planetshot: start-up, the call of the main loop and the exit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop.h"
#include "planetshot.h"
#include "timer_resolution.h"

namespace {

constexpr const char *PROGRAM = "planetshot";

// One line on stderr: what failed and the library's reason, or a plain one
// when the library gives none.
void reportFailure(const char *what, const std::string &plainReason) {
    const char *reason = allegro_error[0] != '\0' ? allegro_error : plainReason.c_str();
    std::string line = std::string(PROGRAM) + ": " + what + ": " + reason;
    fprintf(stderr, "%s\n", line.c_str());
    showStartFailure(PROGRAM, line.c_str());
}

// The library says nothing when it cannot reach the X display.
std::string displayReason() {
#ifdef ALLEGRO_WINDOWS
    return "the library gave no reason";
#else
    const char *name = getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return "no display found (DISPLAY is not set)";
    return std::string("no display could be opened (DISPLAY=") + name + ")";
#endif
}

// Opens the window at the desktop's depth, installs input and the timer and
// creates the back buffer. False (after reporting why) when the game cannot
// run.
bool init() {
    initRandom();
    setUpDesktop(PROGRAM);
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
        reportFailure("cannot start the game library", displayReason());
        return false;
    }

    int depth = desktop_color_depth();
    if (depth == 0) {
        reportFailure("cannot read the desktop colour depth", displayReason());
        return false;
    }
    set_color_depth(depth);
    if (openGameWindow(WINDOW_WIDTH, WINDOW_HEIGHT) != 0) {
        reportFailure("cannot open the 800x600 window", displayReason());
        return false;
    }
    // An 8-bit desktop: a palette so that makecol finds the game's colours.
    if (depth == 8) {
        PALETTE palette;
        makePalette(palette);
        set_palette(palette);
    }
    set_close_button_callback(requestClose);

    install_keyboard();
    install_mouse();
    // Without the timer no step would ever be due and the loop would wait
    // for ever.
    if (install_timer() != 0) {
        reportFailure("cannot install the timer", "no reason given");
        return false;
    }

    int rate = stepRate(get_refresh_rate());
    dt = 1.0 / rate;

    timeBeginPeriod(1);
    if (install_int_ex(bumpTicks, BPS_TO_TIMER(rate)) != 0) {
        timeEndPeriod(1);
        reportFailure("cannot start the game timer", "no reason given");
        return false;
    }

    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (buffer == nullptr) {
        timeEndPeriod(1);
        reportFailure("cannot create the back buffer", "out of memory");
        return false;
    }
    // The X server draws the pointer: the library's own arrow, drawn on
    // screen, would be wiped by every frame's copy.
    enable_hardware_cursor();
    show_mouse(screen);
    return true;
}

} // namespace

int main() {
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
    return EXIT_SUCCESS;
}
END_OF_MAIN()

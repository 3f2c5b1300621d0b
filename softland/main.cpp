// softland: start-up, the call of the flight loop and the exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "desktop.h"
#include "softland.h"

// One line on stderr naming the program and the cause. The library's own
// message is often empty (it gives none when it cannot reach a display), so
// then say what can be said plainly rather than print nothing.
static int fail(const char *what) {
    char line[512];
    const char *display = std::getenv("DISPLAY");
    if (allegro_error[0])
        std::snprintf(line, sizeof line, "softland: %s: %s", what, allegro_error);
#ifdef ALLEGRO_WINDOWS
    else
        std::snprintf(line, sizeof line, "softland: %s: the library gave no reason", what);
    (void)display;
#else
    else if (!display || !display[0])
        std::snprintf(line, sizeof line, "softland: %s: no display found (DISPLAY is not set)",
                      what);
    else
        std::snprintf(line, sizeof line,
                      "softland: %s: the library gave no reason (DISPLAY is %s)", what, display);
#endif
    std::fprintf(stderr, "%s\n", line);
    showStartFailure("softland", line);
    return 1;
}

int main() {
    setUpDesktop("softland");
    if (allegro_init() != 0) return fail("cannot start the library");
    set_color_depth(COLOUR_DEPTH);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0)
        return fail("cannot open the 640x480 window");
    set_close_button_callback(request_close);
    srand(time(NULL));
    if (install_timer() != 0) return fail("cannot start the timers");
    if (install_int_ex(logic_timer, BPS_TO_TIMER(LOGIC_RATE)) != 0 ||
        install_int_ex(score_timer, BPS_TO_TIMER(SCORE_RATE)) != 0)
        return fail("cannot start the timers");
    if (install_keyboard() != 0) return fail("cannot read the keyboard");
    // Fixed size, not taken from the screen.
    BITMAP *buffer = create_bitmap(WINDOW_W, WINDOW_H);
    if (!buffer) return fail("cannot create the 640x480 back buffer");

    run_flights(buffer);
    // Freed so that leak checkers see a clean exit.
    destroy_bitmap(buffer);
    return 0;
}
END_OF_MAIN()

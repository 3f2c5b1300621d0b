// orbitchase: start-up, the call of the main loop and the exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "desktop.h"
#include "orbitchase.h"

#ifdef ALLEGRO_WINDOWS
static const char *const NO_SYSTEM_DRIVER = "the library gave no reason";
#else
static const char *const NO_SYSTEM_DRIVER = "no system driver available (no display?)";
#endif

// 39772 hardware ticks: 30 calls of tick() a second.
static const long TICK_PERIOD = BPS_TO_TIMER(TICKS_PER_SECOND);

// One line on stderr naming the program and the cause; the caller exits 1.
// The library's own message may be empty, then we say so.
static int fail(const char *what, const char *ifSilent) {
    const char *why = allegro_error[0] ? allegro_error : ifSilent;
    char line[512];
    snprintf(line, sizeof line, "orbitchase: %s: %s", what, why);
    fprintf(stderr, "%s\n", line);
    showStartFailure("orbitchase", line);
    return 1;
}

int main(int argc, char *argv[]) {
    (void)argc;
    (void)argv;

    // Start-up, in this order: library, window, input, timer, world, pacing.
    setUpDesktop("orbitchase");
    if (allegro_init() != 0)
        return fail("cannot start the Allegro library", NO_SYSTEM_DRIVER);
    set_color_depth(WINDOW_DEPTH);
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0 || SCREEN_W <= 0 ||
        SCREEN_H <= 0)
        return fail("cannot open the 640x480 window at 32 bits", "no display found");
    set_close_button_callback(request_close);
    if (install_keyboard() != 0)
        return fail("cannot install the keyboard", "no reason given by the library");
    if (install_mouse() < 0) return fail("cannot install the mouse", "no mouse found");
    if (install_timer() != 0)
        return fail("cannot install the timer", "no reason given by the library");
    srand(time(NULL));
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer) return fail("cannot create the off-screen bitmap", "out of memory");
    init_objects();
    if (install_int_ex(tick, TICK_PERIOD) != 0) {
        destroy_bitmap(buffer);
        return fail("cannot start the tick timer", "no reason given by the library");
    }

    run_game();
    destroy_bitmap(buffer);
    return 0;
}
END_OF_MAIN()

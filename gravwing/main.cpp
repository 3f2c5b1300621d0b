// gravwing: start-up, the call of the main loop and the exit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "desktop.h"
#include "gravwing.h"

namespace {
// One line on stderr naming the program and the cause, then exit status 1.
// The library often gives no reason when there is no display at all.
void fail(const char *what) {
    char line[512];
    const char *display = getenv("DISPLAY");
    if (allegro_error[0])
        snprintf(line, sizeof line, "gravwing: %s: %s", what, allegro_error);
#ifdef ALLEGRO_WINDOWS
    else
        snprintf(line, sizeof line, "gravwing: %s: the library gave no reason", what);
    (void)display;
#else
    else if (!display || !display[0])
        snprintf(line, sizeof line, "gravwing: %s: no display found (DISPLAY is not set)", what);
    else
        snprintf(line, sizeof line, "gravwing: %s: the library gave no reason (DISPLAY is %s)",
                 what, display);
#endif
    fprintf(stderr, "%s\n", line);
    showStartFailure("gravwing", line);
    exit(1);
}
}  // namespace

int main() {
    setUpDesktop("gravwing");
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        fail("cannot start the Allegro library");
    if (install_keyboard() != 0) fail("cannot install the keyboard");
    if (install_timer() != 0) fail("cannot install the timer");
    install_mouse();  // without a mouse the game still plays with Space
    srand(time(NULL));
    set_color_depth(COLOR_DEPTH);
    // The wells are placed around the window's size: never go on without one.
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0 || SCREEN_W <= 0 ||
        SCREEN_H <= 0)
        fail("cannot open the 800x600 window");
    set_close_button_callback(request_close);
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer) fail("cannot create the 800x600 back buffer");
    clear_to_color(buffer, 0);  // shown until the first tick has drawn a frame
    if (install_int(Inc_logic, TICK_MS) != 0) fail("cannot start the tick timer");
    InitGame();

    while (LoopPass()) {
    }
    return 0;
}
END_OF_MAIN()

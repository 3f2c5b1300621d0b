// gravwing: start-up, the call of the main loop and the exit.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "command_line.h"
#include "desktop.h"
#include "gravwing.h"
#include "gravwing_usage.h"

namespace {
// One line on stderr naming the program and the cause, then exit status 1.
void fail(StartFailure what) {
    reportStartFailure(what);
    exit(1);
}
}  // namespace

int main(int argc, char **argv) {
    if (auto status = answerCommandLine(argc, argv, GAME_USAGE)) return *status;
    if (!setUpDesktop("gravwing")) return 1;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) fail(StartFailure::Library);
    if (install_keyboard() != 0) fail(StartFailure::Keyboard);
    if (install_timer() != 0) fail(StartFailure::Timer);
    install_mouse();  // without a mouse the game still plays with Space
    srand(time(NULL));
    set_color_depth(COLOR_DEPTH);
    // The wells are placed around the window's size: never go on without one.
    if (openGameWindow(WINDOW_W, WINDOW_H) != 0 || SCREEN_W <= 0 ||
        SCREEN_H <= 0)
        fail(StartFailure::Window);
    setUpWindow(request_close);
    buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!buffer) fail(StartFailure::BackBuffer);
    clear_to_color(buffer, 0);  // shown until the first tick has drawn a frame
    if (install_int(Inc_logic, TICK_MS) != 0) fail(StartFailure::GameTimer);
    InitGame();

    while (LoopPass()) {
    }
    endIfSignalled();
    return 0;
}
END_OF_MAIN()

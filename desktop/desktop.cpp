#include "desktop.h"

#include "fullscreen.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <atomic>

// The library's icon data for the windows it opens (XPM).
extern "C" void *allegro_icon;
// The game's icon, drawn from its SVG when the game was built.
extern "C" char **window_icon;

namespace {

const char *programName = "";
std::atomic<bool> displayLost{false};

// Xlib's own handler calls exit() on whichever thread noticed the loss,
// mostly the library's input thread while it holds the library's X lock.
// The exit handlers then shut the library down and free the screen while
// the main thread still draws into it, and the game dies by SIGSEGV or
// SIGABRT. Ending here with _exit runs no exit handler on any thread.
int onDisplayLost(Display *display) {
    if (!displayLost.exchange(true)) {
        char line[256];
        int n = snprintf(line, sizeof line,
                         "%s: lost the display %s: the connection to the X server was closed\n",
                         programName, DisplayString(display));
        if (n > 0 && write(STDERR_FILENO, line, n) < 0) {
            // nothing more can be said
        }
        _exit(1);
    }
    // Another thread noticed it as well: the first one is ending the process.
    for (;;) pause();
}

}  // namespace

void setUpDesktop(const char *program) {
    programName = program;
    XSetIOErrorHandler(onDisplayLost);
    // A write to a closed X connection must end in the handler above, not
    // by the signal it would raise.
    signal(SIGPIPE, SIG_IGN);
    xwin_set_window_name(program, program);
    allegro_icon = window_icon;
    keepWindowSize();
}

#else

void setUpDesktop(const char *) {}

#endif

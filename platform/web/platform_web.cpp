// What every game needs from its platform, in a browser page: the page is
// the window (its canvas shows the library's screen), so there is no
// display to reach, no window manager to tell the game's name and no signal
// to end it. A failed start is told on the console and on the page. The
// game shares the page's one thread with its timer, which runs only while
// the game waits.
#include "platform.h"

#include <allegro.h>
#include <emscripten.h>

#include <cstdio>

namespace {
std::string programName;
}  // namespace

bool setUpPlatform(const char *program) {
    programName = program;
    return true;
}

void setUpWindow(void (*requestClose)()) { set_close_button_callback(requestClose); }

void endIfSignalled() {}

void reportStartFailure(StartFailure what) {
    std::string line = startFailureLine(programName.c_str(), what, allegro_error);
    fputs(line.c_str(), stderr);
    fflush(stderr);
    line.pop_back();  // the newline
    // The page shows the line where the game would have been.
    EM_ASM(
        {
            if (typeof GamePage !== 'undefined') GamePage.failed(UTF8ToString($0));
        },
        line.c_str());
}

int openGameWindow(int w, int h) { return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0); }

// The page's clock already has millisecond resolution: nothing to hold.
void holdMillisecondTimer() {}

void releaseMillisecondTimer() {}

// rest(0) gives the page its thread until the library's next timer is due.
void waitForTick() { rest(0); }

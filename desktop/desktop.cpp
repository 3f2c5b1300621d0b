#include "desktop.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <string>
#endif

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
}

#else

void setUpDesktop(const char *) {}

#endif

#ifdef ALLEGRO_WINDOWS

namespace {

// UTF-8 (the reports' encoding) as Windows' UTF-16.
std::wstring wide(const char *text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(n - 1);
    return out;
}

}  // namespace

int openGameWindow(int w, int h) {
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0) return 0;
    std::string directDraw = allegro_error;
    if (set_gfx_mode(GFX_GDI, w, h, 0, 0) == 0) return 0;
    std::string reasons = "DirectDraw: " + directDraw + "; GDI: " + allegro_error;
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, reasons.c_str());
    return -1;
}

// Windows' own message box rather than allegro_message, which shows nothing
// once the library itself has failed to start.
void showStartFailure(const char *program, const char *line) {
    std::wstring title = wide(program), text = wide(line);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

#else

int openGameWindow(int w, int h) { return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0); }

void showStartFailure(const char *, const char *) {}

#endif

#include "desktop.h"

#include "fullscreen.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>
#endif

#include <cstdio>
#include <cstring>

//----------------------------------------------------------------------------
// The start-up failure report, the same on every platform
//----------------------------------------------------------------------------

namespace {
std::string programName;
}  // namespace

// The one place that tells a failed start: on stderr, and in a message box
// where a player may have no stderr to read.
void reportStartFailure(StartFailure what) {
    std::string line = startFailureLine(programName.c_str(), what, allegro_error);
    fputs(line.c_str(), stderr);
    fflush(stderr);
    line.pop_back();  // the newline
    showStartFailure(programName.c_str(), line.c_str());
}

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#include <X11/Xatom.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

// The library's icon data for the windows it opens (XPM).
extern "C" void *allegro_icon;
// The game's icon, drawn from its SVG when the game was built: as XPM data,
// and as _NET_WM_ICON's cardinals (width, height, ARGB pixels; one size
// after another), with the menu entry's name as the window's title.
extern "C" char **window_icon;
extern "C" const unsigned long net_wm_icon[];
extern "C" const unsigned long net_wm_icon_length;
extern "C" const char window_title[];

//----------------------------------------------------------------------------
// Ends from outside: the display lost, an X error
//----------------------------------------------------------------------------

namespace {

// Set by the first handler that ends the process; any other thread that
// meets the end then only waits for it.
std::atomic<bool> ending{false};

void writeLine(const std::string &line) {
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // nothing more can be said
    }
}

// Xlib's own handler calls exit() on whichever thread noticed the loss,
// mostly the library's input thread while it holds the library's X lock.
// The exit handlers then shut the library down and free the screen while
// the main thread still draws into it, and the game dies by SIGSEGV or
// SIGABRT. Ending here with _exit runs no exit handler on any thread.
int onDisplayLost(Display *display) {
    if (!ending.exchange(true)) {
        writeLine(programName + ": lost the display " + oneLineExcerpt(DisplayString(display)) +
                  ": the connection to the X server was closed\n");
        _exit(1);
    }
    for (;;) pause();
}

// Sizes of the texts an X error is told by.
const int ERROR_TEXT_SIZE = 160;
const int REQUEST_TEXT_SIZE = 80;

// The server's extensions by major opcode, read once the window is open:
// an error handler may not ask the server.
const int FIRST_EXTENSION_OPCODE = 128;
const int OPCODES = 256;
const int EXTENSION_NAME_SIZE = 32;
char extensionNames[OPCODES - FIRST_EXTENSION_OPCODE][EXTENSION_NAME_SIZE];

void learnExtensions(Display *display) {
    int count = 0;
    char **names = XListExtensions(display, &count);
    for (int i = 0; names && i < count; i++) {
        int major = 0, event = 0, error = 0;
        if (XQueryExtension(display, names[i], &major, &event, &error) &&
            major >= FIRST_EXTENSION_OPCODE && major < OPCODES)
            snprintf(extensionNames[major - FIRST_EXTENSION_OPCODE], EXTENSION_NAME_SIZE, "%s",
                     names[i]);
    }
    if (names) XFreeExtensionList(names);
}

const char *extensionOf(int major) {
    if (major < FIRST_EXTENSION_OPCODE || major >= OPCODES) return nullptr;
    const char *name = extensionNames[major - FIRST_EXTENSION_OPCODE];
    return name[0] ? name : nullptr;
}

// An X protocol error (the window destroyed from outside, a compositor gone
// before its connection): the game cannot go on drawing. Xlib's default
// handler prints several lines and calls exit() on the thread that holds
// the X lock, where the exit handlers wait for the input thread, which
// waits for that lock: a hang. End as for a lost display.
int onXError(Display *display, XErrorEvent *error) {
    if (!ending.exchange(true)) {
        char text[ERROR_TEXT_SIZE] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        // Core requests are named by their number, an extension's by its
        // name and minor number ("MIT-SHM.3" is X_ShmPutImage).
        char number[REQUEST_TEXT_SIZE], request[REQUEST_TEXT_SIZE] = "";
        const char *extension = extensionOf(error->request_code);
        if (extension)
            snprintf(number, sizeof number, "%s.%d", extension, error->minor_code);
        else
            snprintf(number, sizeof number, "%d", error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
        writeLine(programName + ": X error on the display " +
                  oneLineExcerpt(DisplayString(display)) + ": " + oneLineExcerpt(text) +
                  " in request " + oneLineExcerpt(request) + "\n");
        _exit(1);
    }
    for (;;) pause();
}

//----------------------------------------------------------------------------
// Reaching the display
//----------------------------------------------------------------------------

// Most of the server's reason kept when it refuses a connection.
const size_t REFUSAL_TEXT_SIZE = 1024;

// Words by which a server's refusal is about authorisation ("Authorization
// required...", "Invalid MIT-MAGIC-COOKIE-1 key", "Client is not
// authorized...").
const char *const AUTHORISATION_WORDS[] = {"uthoriz", "uthoris", "COOKIE", "cookie"};

bool aboutAuthorisation(const std::string &text) {
    for (const char *word : AUTHORISATION_WORDS)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// Opens the display (and closes it again) before the library does, so that
// a failure is told in one line: the reason is empty when it opens. Xlib
// writes a server's refusal ("Authorization required, ...") straight to
// stderr, so stderr goes to a scratch file meanwhile and the server's words
// become part of our line.
std::string probeDisplay() {
    const char *name = getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return "no display found (DISPLAY is not set)";

    fflush(stderr);
    FILE *caught = tmpfile();
    int saved = caught ? dup(STDERR_FILENO) : -1;
    if (saved >= 0) dup2(fileno(caught), STDERR_FILENO);
    Display *display = XOpenDisplay(nullptr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    std::string said;
    if (caught) {
        char text[REFUSAL_TEXT_SIZE] = "";
        rewind(caught);
        size_t n = fread(text, 1, sizeof text - 1, caught);
        said.assign(text, n);
        fclose(caught);
    }
    if (display) {
        XCloseDisplay(display);
        return "";
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    const std::string where = oneLineExcerpt(name);
    if (said.empty()) return "cannot open the display " + where;
    if (aboutAuthorisation(said))
        return "the X server at " + where + " refused the authorisation (" +
               oneLineExcerpt(said.c_str()) + "); check XAUTHORITY";
    return "the X server at " + where + " refused the connection (" +
           oneLineExcerpt(said.c_str()) + ")";
}

//----------------------------------------------------------------------------
// The window's identity for window managers
//----------------------------------------------------------------------------

const int CARDINAL_FORMAT = 32;
const int TEXT_FORMAT = 8;

// _NET_WM_PID with WM_CLIENT_MACHINE (so that a window manager can offer to
// end a hung game), _NET_WM_NAME in UTF-8 and _NET_WM_ICON, which some
// managers and compositors read instead of the pixmap icon.
void setIdentity() {
    // The library draws into a child of the window the manager sees.
    Display *display = _xwin.display;
    Window window = _xwin.wm_window ? _xwin.wm_window : _xwin.window;
    char host[HOST_NAME_MAX + 1] = "";
    gethostname(host, sizeof host - 1);
    const long pid = getpid();
    XLOCK();
    learnExtensions(display);
    XTextProperty machine;
    machine.value = reinterpret_cast<unsigned char *>(host);
    machine.encoding = XA_STRING;
    machine.format = TEXT_FORMAT;
    machine.nitems = strlen(host);
    XSetWMClientMachine(display, window, &machine);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                    CARDINAL_FORMAT, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), TEXT_FORMAT, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(window_title),
                    int(strlen(window_title)));
    // Format 32 properties are handed to Xlib as longs, whatever their size.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                    CARDINAL_FORMAT, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(net_wm_icon),
                    int(net_wm_icon_length));
    XFlush(display);
    XUNLOCK();
}

//----------------------------------------------------------------------------
// A watch on the window
//----------------------------------------------------------------------------

// A window destroyed from outside shows only as an error on the game's next
// request to it; a game that only waits (softland's outcome screen waits
// for a key) would wait for ever, with no window to take the key. So the
// window is asked after now and then: once it is gone, the error ends the
// game as any other X error does.
const int WATCH_PERIOD_MS = 250;
std::atomic<bool> watching{false};
pthread_t watcher;

extern "C" void *watchWindow(void *) {
    const struct timespec period = {0, WATCH_PERIOD_MS * 1000000L};
    while (watching) {
        XLOCK();
        XWindowAttributes attributes;
        XGetWindowAttributes(_xwin.display, _xwin.wm_window ? _xwin.wm_window : _xwin.window,
                             &attributes);
        XUNLOCK();
        nanosleep(&period, nullptr);
    }
    return nullptr;
}

// Before the library's shut-down closes the display under the watch.
void stopWatching() {
    if (watching.exchange(false)) pthread_join(watcher, nullptr);
}

//----------------------------------------------------------------------------
// Signals that ask the program to end
//----------------------------------------------------------------------------

// A logout (SIGHUP), Ctrl+C (SIGINT), kill or a service stop (SIGTERM).
const int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
const int END_SIGNAL_COUNT = sizeof END_SIGNALS / sizeof END_SIGNALS[0];
// Those ignored when the program started (nohup, a background job) stay so.
bool ignoredAtStart[END_SIGNAL_COUNT];

// The first signal that asked for the end, 0 while none has.
std::atomic<int> endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and set in a signal handler");
void (*closeRequest)() = nullptr;

// Only flags: the game's loop sees the close as it sees the close button.
extern "C" void onEndSignal(int signal) {
    int none = 0;
    endSignal.compare_exchange_strong(none, signal);
    if (closeRequest) closeRequest();
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : END_SIGNALS) sigaddset(&set, signal);
    return set;
}

}  // namespace

//----------------------------------------------------------------------------
// The calls of main
//----------------------------------------------------------------------------

bool setUpDesktop(const char *program) {
    programName = program;
    // The library puts handlers of its own on these signals (they print a
    // line and may abort in the middle of a frame): held back until
    // setUpWindow puts ours in their place, and so held in every thread the
    // library starts meanwhile, leaving them to the main thread.
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        struct sigaction old;
        ignoredAtStart[i] = sigaction(END_SIGNALS[i], nullptr, &old) == 0 &&
                            old.sa_handler == SIG_IGN;
    }
    sigset_t set = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    std::string problem = probeDisplay();
    if (!problem.empty()) {
        fputs((programName + ": cannot start: " + problem + "\n").c_str(), stderr);
        fflush(stderr);
        return false;
    }
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onXError);
    // A write to a closed X connection must end in the handler above, not
    // by the signal it would raise.
    signal(SIGPIPE, SIG_IGN);
    xwin_set_window_name(program, program);
    allegro_icon = window_icon;
    keepWindowSize();
    return true;
}

void setUpWindow(void (*requestClose)()) {
    // Ours again, should opening the window have put others in their place.
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onXError);
    set_close_button_callback(requestClose);
    set_window_title(window_title);
    setIdentity();

    closeRequest = requestClose;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_flags = SA_RESTART;
    action.sa_mask = endSignalSet();
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        action.sa_handler = ignoredAtStart[i] ? SIG_IGN : onEndSignal;
        sigaction(END_SIGNALS[i], &action, nullptr);
    }
    // Started while the end signals are held, so that it never takes one;
    // stopped by an exit handler that runs before the library's (atexit
    // handlers run last registered first).
    watching = pthread_create(&watcher, nullptr, watchWindow, nullptr) == 0;
    if (watching) atexit(stopWatching);

    sigset_t set = endSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void endIfSignalled() {
    const int signal = endSignal.load();
    if (signal == 0) return;
    // What the exit handlers would have done, then the signal's own end.
    stopWatching();
    allegro_exit();
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action ends the process
}

#else

// Windows: no X display to probe, and the console's signals do not reach a
// windowed program.
bool setUpDesktop(const char *program) {
    programName = program;
    return true;
}

void setUpWindow(void (*requestClose)()) { set_close_button_callback(requestClose); }

void endIfSignalled() {}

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

// The platform on X11: the calls of main, reaching the display, and the
// window's identity for window managers.
#include "platform.h"

#include "x11.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The library's icon data for the windows it opens (XPM).
extern "C" void *allegro_icon;
// The game's icon, drawn from its SVG when the game was built: as XPM data,
// and as _NET_WM_ICON's cardinals (width, height, ARGB pixels; one size
// after another), with the menu entry's name as the window's title.
extern "C" char **window_icon;
extern "C" const unsigned long net_wm_icon[];
extern "C" const unsigned long net_wm_icon_length;
extern "C" const char window_title[];

namespace {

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
    x11::learnExtensions(display);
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

// An X server that loses its last client resets, and closes every
// connection still in its handshake without a word (KillAllClients at the
// end of its dispatch loop): a first connection made as another client
// leaves a bare server is dropped so. Silence is asked again, a few times a
// little apart; a refusal comes with words and is told at once.
const int SILENT_TRIES = 5;
const useconds_t SILENT_PAUSE_US = 10000;

// A reset can also lose a connection it accepted meanwhile: the server
// never answers it, and Xlib's handshake, which has no deadline, would hold
// the game there for good. Past this the connection is cut, which Xlib
// takes as a silent drop, and it is asked again.
const std::chrono::milliseconds HANDSHAKE_DEADLINE(3000);

// The descriptor the next socket will get: the lowest free one.
int nextDescriptor() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd;
}

// One XOpenDisplay on a thread of its own, and what the caller knows of it.
struct Handshake {
    std::mutex lock;
    std::condition_variable over;
    bool done = false;
    int socket = -1;  // the descriptor its socket takes
};

// XOpenDisplay with what Xlib says of a refusal ("Authorization required,
// ...") kept: Xlib writes it straight to stderr, so stderr goes to a scratch
// file meanwhile and the server's words come back in *said.
Display *openCatchingWords(std::string *said, Handshake *handshake) {
    fflush(stderr);
    FILE *caught = tmpfile();
    int saved = caught ? dup(STDERR_FILENO) : -1;
    if (saved >= 0) dup2(fileno(caught), STDERR_FILENO);
    {
        std::lock_guard<std::mutex> hold(handshake->lock);
        handshake->socket = nextDescriptor();
    }
    Display *display = XOpenDisplay(nullptr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    said->clear();
    if (caught) {
        char text[REFUSAL_TEXT_SIZE] = "";
        rewind(caught);
        size_t n = fread(text, 1, sizeof text - 1, caught);
        said->assign(text, n);
        fclose(caught);
    }
    while (!said->empty() &&
           (said->back() == '\n' || said->back() == '\r' || said->back() == ' '))
        said->pop_back();
    return display;
}

// openCatchingWords within HANDSHAKE_DEADLINE: a handshake the server
// leaves unanswered has its socket shut, so that Xlib gives up on it as on
// a drop (null, no words).
Display *openWithDeadline(std::string *said) {
    Handshake handshake;
    Display *display = nullptr;
    std::thread opener([&] {
        display = openCatchingWords(said, &handshake);
        std::lock_guard<std::mutex> hold(handshake.lock);
        handshake.done = true;
        handshake.over.notify_one();
    });
    bool cut = false;
    {
        std::unique_lock<std::mutex> hold(handshake.lock);
        if (!handshake.over.wait_for(hold, HANDSHAKE_DEADLINE, [&] { return handshake.done; })) {
            struct stat st;
            if (handshake.socket >= 0 && fstat(handshake.socket, &st) == 0 && S_ISSOCK(st.st_mode))
                cut = shutdown(handshake.socket, SHUT_RDWR) == 0;
        }
    }
    opener.join();
    // Done just as it was cut: its socket is dead, so it is not used (nor
    // closed, which would end the game as a lost display).
    if (cut && display != nullptr) {
        display = nullptr;
        said->clear();
    }
    return display;
}

// The display's connection, or null and *whyNot the line telling why.
Display *openQuietly(std::string *whyNot) {
    const char *name = getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        *whyNot = unreachedDisplayLine(x11::program.c_str(), Unreached::NoName, "", "");
        return nullptr;
    }
    std::string said;
    for (int i = 0; i < SILENT_TRIES; i++) {
        if (i > 0) usleep(SILENT_PAUSE_US);
        if (Display *display = openWithDeadline(&said)) return display;
        if (!said.empty()) break;
    }
    const Unreached why = said.empty()                ? Unreached::NoAnswer
                          : aboutAuthorisation(said) ? Unreached::Authorisation
                                                     : Unreached::Refusal;
    *whyNot = unreachedDisplayLine(x11::program.c_str(), why, name, said.c_str());
    return nullptr;
}

// Our first connection, from setUpPlatform until the window is open.
Display *firstConnection = nullptr;
// Why setUpPlatform found no display: the line its failure is told by.
std::string unreachedLine;

void writeLine(const std::string &line) {
    fputs(line.c_str(), stderr);
    fflush(stderr);
}

}  // namespace

//----------------------------------------------------------------------------
// The calls of main
//----------------------------------------------------------------------------

// The display is opened here first, so that one that cannot be reached is
// told in one line before the library starts. That connection is then held
// until the window is open: an X server that loses its last client resets
// (a bare server does by default), and a reset drops every connection still
// in its handshake. Closed at once, it would leave the server with no
// client of ours while the library's connection is being made, and another
// client that only looks (xdotool search polling the windows) would reset
// the server under it as it leaves: the library's start then fails with no
// reason of its own.
bool setUpPlatform(const char *program) {
    x11::program = program;
    x11::settleSdlEnvironment();
    x11::holdEndSignals();
    // Before the first connection: a server that drops it as it is made
    // must not end the game by SIGPIPE, with no line.
    x11::catchEnds();
    firstConnection = openQuietly(&unreachedLine);
    if (firstConnection == nullptr) return false;
    xwin_set_window_name(program, program);
    allegro_icon = window_icon;
    return true;
}

int openGameWindow(int w, int h) { return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0); }

void setUpWindow(void (*requestClose)()) {
    // Ours again, should opening the window have put others in their place.
    x11::catchEnds();
    x11::releaseScreenSegment();
    // The library's connection runs now. Should the server be gone, the
    // close meets it and ends the game as a lost display.
    XCloseDisplay(firstConnection);
    firstConnection = nullptr;
    set_close_button_callback(requestClose);
    set_window_title(window_title);
    setIdentity();
    // Started while the end signals are held, so that no watch ever takes
    // one.
    x11::startWatches();
    x11::takeEndSignals(requestClose);
}

// A display lost meanwhile fails a step with no reason of its own: the
// library's start (its connection refused), or a later step. It is told as
// the lost display it is, and ended at once, as the loss is once the game
// runs (the exit handlers would meet the closed connection): the library's
// own connection is asked first (its loss ends in onDisplayLost, also when
// only the game's client was ended from outside), then the server itself.
void reportStartFailure(StartFailure what) {
    if (what == StartFailure::Display) {
        writeLine(unreachedLine);
        return;
    }
    if (_xwin.display != nullptr) {
        XLOCK();
        XSync(_xwin.display, False);
        XUNLOCK();
    }
    std::string whyNot;
    Display *again = openQuietly(&whyNot);
    if (again == nullptr) {
        const char *name = getenv("DISPLAY");
        x11::endWithLine(lostDisplayLine(x11::program.c_str(), name ? name : ""));
    }
    XCloseDisplay(again);
    if (firstConnection != nullptr) XCloseDisplay(firstConnection);
    firstConnection = nullptr;
    writeLine(startFailureLine(x11::program.c_str(), what, allegro_error));
}

void endIfSignalled() {
    const int signal = x11::endSignal();
    if (signal == 0) return;
    // What the exit handlers would have done (the watches stop first), then
    // the signal's own end.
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

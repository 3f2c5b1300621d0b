// Ends from outside: the display lost, an X error, a signal that asks the
// game to go.
#include "x11.h"

#include "platform.h"

#include <allegro.h>
#include <xalleg.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

//----------------------------------------------------------------------------
// One end, one line
//----------------------------------------------------------------------------

// Set by the first thread that ends the process; any other thread that meets
// the end then only waits for it.
std::atomic<bool> ending{false};

void writeLine(const std::string &line) {
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // nothing more can be said
    }
}

//----------------------------------------------------------------------------
// The display lost, an X error
//----------------------------------------------------------------------------

// Xlib's own handler calls exit() on whichever thread noticed the loss,
// mostly the library's input thread while it holds the library's X lock.
// The exit handlers then shut the library down and free the screen while
// the main thread still draws into it, and the game dies by SIGSEGV or
// SIGABRT. Ending here with _exit runs no exit handler on any thread. The
// size watch's connection is lost only with the server, so its loss is the
// game's too.
int onDisplayLost(Display *display) {
    x11::endWithLine(lostDisplayLine(x11::program.c_str(), DisplayString(display)));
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
//
// An error on the size watch's own connection is not the game's: when the
// game's connection is ended from outside, the server destroys its window
// and the watch may ask after it first. What happened to the game's own
// connection tells the end.
int onXError(Display *display, XErrorEvent *error) {
    if (x11::isWatchConnection(display)) return 0;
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
    x11::endWithLine(xErrorLine(x11::program.c_str(), DisplayString(display), text, request));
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
std::atomic<int> askedBy{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and set in a signal handler");
void (*closeRequest)() = nullptr;

// Only flags: the game's loop sees the close as it sees the close button.
extern "C" void onEndSignal(int signal) {
    int none = 0;
    askedBy.compare_exchange_strong(none, signal);
    if (closeRequest) closeRequest();
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : END_SIGNALS) sigaddset(&set, signal);
    return set;
}

}  // namespace

namespace x11 {

std::string program;

void endWithLine(const std::string &line) {
    if (!ending.exchange(true)) {
        releaseScreenSegment();
        writeLine(line);
        _exit(1);
    }
    for (;;) pause();
}

// The library draws the screen's picture into a System V shared memory
// segment (MIT-SHM) and removes the segment only as it shuts down: a game
// that ends otherwise (_exit on a lost display or an X error, a kill) would
// leave 1 to 2 MB behind until the machine restarts, and enough of them
// use up the system's segments for every program. Marked for removal, it
// goes when the last process that has it attached lets go: done once the
// window is open (the library has waited for the server's attach), and at
// an end of ours, which may come while the library is still making the
// segment (its address is set as soon as the game has it attached).
void releaseScreenSegment() {
    const char *address = _xwin.shminfo.shmaddr;
    if (_xwin.use_shm && address != nullptr && address != reinterpret_cast<const char *>(-1))
        shmctl(_xwin.shminfo.shmid, IPC_RMID, nullptr);
}

void catchEnds() {
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onXError);
    // A write to a closed X connection must end in the handler above, not
    // by the signal it would raise.
    signal(SIGPIPE, SIG_IGN);
}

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

// The library puts handlers of its own on these signals (they print a line
// and may abort in the middle of a frame): held back until the window is
// open and ours take their place, and so held in every thread the library
// starts meanwhile, leaving them to the main thread.
void holdEndSignals() {
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        struct sigaction old;
        ignoredAtStart[i] = sigaction(END_SIGNALS[i], nullptr, &old) == 0 &&
                            old.sa_handler == SIG_IGN;
    }
    sigset_t set = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void takeEndSignals(void (*requestClose)()) {
    closeRequest = requestClose;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_flags = SA_RESTART;
    action.sa_mask = endSignalSet();
    for (int i = 0; i < END_SIGNAL_COUNT; i++) {
        action.sa_handler = ignoredAtStart[i] ? SIG_IGN : onEndSignal;
        sigaction(END_SIGNALS[i], &action, nullptr);
    }
    sigset_t set = endSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int endSignal() { return askedBy.load(); }

}  // namespace x11

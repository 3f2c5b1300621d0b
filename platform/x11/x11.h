// What the X11 files of the platform share with one another.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11 {

// The game's name, as setUpPlatform was given it: the window's class and the
// first word of every line the game writes.
extern std::string program;

// Before SDL starts (sdl_environment_x11.cpp): the environment it is to
// find, set before any thread starts.
void settleSdlEnvironment();

// Ends from outside (ends_x11.cpp) ------------------------------------------

// Makes the display's loss and X errors end the game with one line.
void catchEnds();
// Holds SIGTERM, SIGINT and SIGHUP back (before the library starts its
// threads); takeEndSignals makes them call `requestClose` and lets them in.
void holdEndSignals();
void takeEndSignals(void (*requestClose)());
// The signal that asked the game to end, 0 while none has.
int endSignal();
// Reads the server's extensions, so that an error handler can name an
// extension's request without asking the server.
void learnExtensions(Display *display);
// Ends the process with status 1 after `line` on stderr, unless another
// thread already ends it (then waits for that end).
[[noreturn]] void endWithLine(const std::string &line);
// Lets the screen's shared memory segment go with the last process that
// holds it, however the game ends (see ends_x11.cpp).
void releaseScreenSegment();

// The watches on the open window (watches_x11.cpp) --------------------------

// Starts both watches on the window set_gfx_mode opened; the library's
// shut-down stops them before it closes its display.
void startWatches();
// Whether `display` is the size watch's own connection: what it meets
// there is not the game's end.
bool isWatchConnection(Display *display);

}  // namespace x11

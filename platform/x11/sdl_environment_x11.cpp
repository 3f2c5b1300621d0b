// The process's environment as SDL is to find it (x11.h). SDL's start
// connects to the session's D-Bus, which the pads do not need. Where the
// session names no bus, libdbus would start one through X11 (it forks and
// runs dbus-launch from the game's process, and where that program is
// missing leaves a read buffer that is never freed): the session bus is
// marked as absent for this process instead. A bus the session names is
// left as it is. Set before any thread starts: setenv is not safe beside
// another thread's getenv (Xlib's, as a connection opens).
#include "x11.h"

#include <cstdlib>

void x11::settleSdlEnvironment() { setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0); }

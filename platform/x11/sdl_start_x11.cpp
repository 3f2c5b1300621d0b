// Before SDL starts on Linux (sdl/sdl_start.h). SDL's start connects to
// the session's D-Bus, which the controllers do not need. Where the session
// names no bus, libdbus would start one through X11 (it forks and runs
// dbus-launch from the game's process, and where that program is missing
// leaves a read buffer that is never freed): the session bus is marked as
// absent for this process instead. A bus the session names is left as it is.
#include "sdl_start.h"

#include <cstdlib>

void prepareSdlStart() { setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0); }

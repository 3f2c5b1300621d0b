// Before SDL starts on Windows (sdl/sdl_start.h): nothing to settle.
#include "sdl_start.h"

void prepareSdlStart() {}

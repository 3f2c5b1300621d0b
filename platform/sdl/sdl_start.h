// What each desktop platform settles before SDL starts its controllers
// (x11/sdl_start_x11.cpp, windows/sdl_start_windows.cpp).
#pragma once

void prepareSdlStart();

// Builds only: on Windows, <windows.h> (in the library's form) before the
// timer header, so that winmm's declarations are met first and the timer
// header adds none of its own.
#include <allegro.h>
#ifdef _WIN32
#include <winalleg.h>
#endif
#include "timer_resolution.h"

void windowsHeaderFirst() {
    timeBeginPeriod(1);
    BITMAP *bmp = create_bitmap(1, 1);
    destroy_bitmap(bmp);
    timeEndPeriod(1);
}

// Builds only: the timer header before the library's header. On Windows this
// brings winmm's declarations before the library's, which must not clash.
#include "timer_resolution.h"
#include <allegro.h>

void timerHeaderFirst() {
    timeBeginPeriod(1);
    BITMAP *bmp = create_bitmap(1, 1);
    destroy_bitmap(bmp);
    timeEndPeriod(1);
}

// Builds only: the timer header before the game's header. On Windows this
// brings winmm's declarations before the game's, which must not clash.
#include "timer_resolution.h"
#include "planetshot.h"

void timerHeaderFirst() {
    timeBeginPeriod(1);
    BITMAP *bmp = create_bitmap(1, 1);
    destroy_bitmap(bmp);
    timeEndPeriod(1);
}

// Pads on the desktops, through SDL's game controllers (pads.h).
#include "pads.h"

void startPads(const PadMapping &) {}
void readPads(int, int) {}
void stopPads() {}

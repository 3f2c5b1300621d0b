// Pads in a page, through the Gamepad API (pads.h).
#include "pads.h"

void startPads(const PadMapping &) {}
void readPads(int, int) {}
void stopPads() {}

// The pointer's cross as the real-window tests look for it, on Linux and
// under Wine.
#pragma once
#include "score_box.h"
#include "xsession.h"

// The pointer's cross is 7 pixels along each diagonal, 13 in all.
const int CROSS_REACH = 3, CROSS_PIXELS = 13;

// Moves the pointer onto (px, py) again and again until the cross shows
// there or `seconds` pass (the library takes the first motion after start-up
// relative to the window's centre). Leaves the last screen read in `img`;
// returns the cross's pixels seen in it.
inline int pointUntilCrossShows(XSession &x, int px, int py, double seconds, Image &img) {
    int crossPixels = 0;
    for (double end = now() + seconds; now() < end && crossPixels < CROSS_PIXELS;) {
        x.movePointer(px - 10, py - 10);
        sleepSeconds(0.05);
        x.movePointer(px, py);
        sleepSeconds(0.15);
        img = x.grab(0, 0, 640, 480);
        crossPixels = 0;
        for (int k = -CROSS_REACH; k <= CROSS_REACH; k++) {
            crossPixels += img.at(px + k, py + k) == WHITE;
            crossPixels += k != 0 && img.at(px + k, py - k) == WHITE;
        }
    }
    return crossPixels;
}

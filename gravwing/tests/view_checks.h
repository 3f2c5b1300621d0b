// What a test looks for in a frame of gravwing read back from the screen,
// shared by the window tests on Linux and under Wine.
#pragma once
#include "xsession.h"

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const Rgb WHITE{255, 255, 255};
constexpr int W = 800, H = 600;

// Pixels of a line across the screen that the pointer ring may cover.
const int RING_COVER = 12;

// Whether `img` is a whole frame of the game: an empty grab holds no line.
inline bool wholeFrame(const Image &img) { return img.w == W && img.h == H; }

// Column of a white line across the whole height (the pointer ring may cover
// a few of its pixels), or -1.
inline int fullColumn(const Image &img, int from, int to) {
    if (!wholeFrame(img)) return -1;
    for (int x = from; x < to; x++) {
        int n = 0;
        for (int y = 0; y < img.h; y++) n += img.at(x, y) == WHITE;
        if (n >= img.h - RING_COVER) return x;
    }
    return -1;
}

inline int fullRow(const Image &img, int from, int to) {
    if (!wholeFrame(img)) return -1;
    for (int y = from; y < to; y++) {
        int n = 0;
        for (int x = 0; x < img.w; x++) n += img.at(x, y) == WHITE;
        if (n >= img.w - RING_COVER) return y;
    }
    return -1;
}

inline bool ringAt(const Image &img, int x, int y) {
    return wholeFrame(img) && img.at(x + 5, y) == RED && img.at(x - 5, y) == RED &&
           img.at(x, y + 5) == RED && img.at(x, y - 5) == RED;
}

// The player's ship drawn at the screen's centre, i.e. not lost to a well.
inline bool shipAtCentre(const Image &img) {
    if (!wholeFrame(img)) return false;
    int n = 0;
    for (int y = 296; y <= 304; y++)
        for (int x = 395; x <= 406; x++) n += img.at(x, y) == RED;
    return n >= 10;
}

// Thrust held, by keys or a pad, carries the view THRUST_SEEN px in about
// 1.3 s (0.2 px a tick each tick); the wells' pull alone was seen to carry
// it at most 51 px in 2 s. The pad, as gravwing's table maps it: the right
// stick places the ring PAD_REACH px from the ship its way.
const int PAD_REACH = 150;
const int THRUST_SEEN = 150;
const double THRUST_TIMEOUT = 2.5;

struct AimCase {
    const char *name;
    const char *axis;  // the right stick's axis pushed all the way
    int value;
    int dx, dy;        // the way from the ship
};
const AimCase AIMS[] = {
    {"right", "rightx", 32767, 1, 0},
    {"up", "righty", -32767, 0, -1},
    {"left", "rightx", -32767, -1, 0},
    {"down", "righty", 32767, 0, 1},
};

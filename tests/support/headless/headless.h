// Test helpers: the real library started without a display, for logic and
// drawing tests on memory bitmaps.
#pragma once
#include <allegro.h>

#include <functional>
#include <ostream>
#include <vector>

// Starts the library with no system driver (once per process) and sets the
// colour depth that create_bitmap and makecol then use.
void startHeadless(int depth = 32);

// Makes SCREEN_W / SCREEN_H read w x h without opening a window; (0, 0)
// takes the size away again.
void setScreenSize(int w, int h);

// Releases every key and mouse button and puts the pointer at (0, 0).
void releaseInput();

// Headless, the library has no timer and rest() returns at once without a
// trace. While recording, each rest() call appends its length in ms to `log`
// and runs `each` (to let a tick fall due while a game waits, say), then
// returns at once. stopRecordingRests() puts the library back.
void recordRests(std::vector<unsigned> *log, std::function<void()> each = {});
void stopRecordingRests();

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};
std::ostream &operator<<(std::ostream &os, const Rgb &c);

// The colour of one pixel of a memory bitmap, through getr/getg/getb.
Rgb pixelAt(BITMAP *bmp, int x, int y);

// Pictures as the tests compare them: a rectangle of pixels read from the
// screen or from one of the library's bitmaps, and the library's own text.
#pragma once
#include <string>
#include <vector>

#include "headless.h"

// A rectangle of pixels read from the screen (or drawn by the library).
struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[y * w + x]; }
    // Writes the image as a PPM file, to look at when a test fails.
    void savePpm(const std::string &path) const;
    // Number of pixels equal to c.
    int count(Rgb c) const;
};

// A rectangle of a memory bitmap, read through getr/getg/getb.
Image readBitmap(BITMAP *bmp, int x, int y, int w, int h);

// The text as the library's built-in font draws it, fg on black.
// Needs startHeadless() first.
Image renderText(const char *text, Rgb fg);

// Pixels of `expected` that differ from `screen` placed at (x, y).
int mismatches(const Image &screen, int x, int y, const Image &expected);

// The score box as a test expects to see it, shared by the drawing and the
// real-window tests.
#pragma once
#include "image.h"

const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};
const Rgb BOX{114, 255, 196};
const int TEXT_X = 2;   // where the box's text lines start
const int TEXT_W = 53;  // a text line may run to the box's right edge
const int BOX_H = 23;   // the box covers rows 0 to 22

// Pixels of a score box line in `screen` that differ from `text` in black on
// the box colour, with nothing else up to the box's edge.
inline int lineMismatches(const Image &screen, int y, const char *text) {
    Image glyphs = renderText(text, WHITE);
    Image want;
    want.w = TEXT_W;
    want.h = glyphs.h;
    want.px.assign(want.w * want.h, BOX);
    for (int j = 0; j < glyphs.h; j++)
        for (int i = 0; i < glyphs.w && i < want.w; i++)
            if (glyphs.at(i, j) == WHITE) want.px[j * want.w + i] = BLACK;
    return mismatches(screen, TEXT_X, y, want);
}

// The box's four corners: a game frame is on the screen.
inline bool boxShown(const Image &img) {
    return img.w > 0 && img.at(0, 0) == BOX && img.at(54, 0) == BOX && img.at(0, 22) == BOX &&
           img.at(54, 22) == BOX;
}

// The colours a game's window shows at each depth of the screen.
#pragma once
#include <vector>

#include "xsession.h"

// How a colour a game draws reaches the screen at `depth`: as it is at 24
// bits, in 5, 6 and 5 bits at 16, and at 8 bits either through the game's
// palette of 6-bit entries (palette) or through the library's cube of 8
// reds, 8 greens and 4 blues that stands in for a high- or true-colour
// screen.
Rgb shownAs(Rgb drawn, int depth, bool palette);
// Whether two colours differ by at most `tolerance` on every channel.
bool near(Rgb a, Rgb b, int tolerance);
// The tolerance expectColours allows below 24 bits, for rounding between
// the library's and the server's colour scales.
constexpr int SCALE_ROUNDING = 2;

// Every pixel of `shown` is one of `colours` as the depth shows it (or light
// in every channel, when `lightAllowed`), and each colour of `mustShow` is
// found on at least `minPixels` pixels.
void expectColours(const Image &shown, const std::vector<Rgb> &colours,
                   const std::vector<Rgb> &mustShow, int depth, bool palette, int minPixels,
                   bool lightAllowed = false);
// Grabs the window's top-left w x h until each colour of `mustShow` is
// found on at least `minPixels` pixels, as expectColours counts them, or
// `timeout` s pass (a busy machine may not have drawn a frame yet; the
// default is well inside the shortest game's 30 s); returns the last grab.
constexpr double DRAW_TIMEOUT = 15;
Image grabShowing(XSession &x, int w, int h, const std::vector<Rgb> &mustShow, int depth,
                  bool palette, int minPixels, double timeout = DRAW_TIMEOUT);

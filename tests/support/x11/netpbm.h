// The netpbm files the build renders the games' icons into, read back.
#pragma once
#include <string>
#include <vector>

#include "image.h"

// A binary netpbm file (P5 grey or P6 colour, maxval 255) as an image; an
// empty one when it cannot be read.
Image readNetpbm(const std::string &path);
// A PAM of 8-bit RGB_ALPHA tuples as _NET_WM_ICON's ARGB cardinals, its
// size in *w and *h; none when it cannot be read.
std::vector<unsigned long> readPamAsArgb(const std::string &path, int *w, int *h);

/*
 * Reads the two icon formats into pixels in row order; a pixel cut short by the end of the file
 * fails the stream, and the result is then empty.
 */
#include "netpbm.h"

#include <fstream>
#include <sstream>

Image readNetpbm(const std::string &path) {
    Image img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.w >> img.h >> maxval;
    // Exactly one whitespace byte ends the header; skipping more could eat pixels that look like
    // spaces.
    in.get();
    const bool grey = magic == "P5";
    if (!in || (!grey && magic != "P6") || maxval != 255) return Image{};
    for (int i = 0; i < img.w * img.h; i++) {
        unsigned char c[3] = {};
        in.read(reinterpret_cast<char *>(c), grey ? 1 : 3);
        img.px.push_back(grey ? Rgb{c[0], c[0], c[0]} : Rgb{c[0], c[1], c[2]});
    }
    return in ? img : Image{};
}

std::vector<unsigned long> readPamAsArgb(const std::string &path, int *w, int *h) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<unsigned long> argb;
    *w = *h = 0;
    int depth = 0;
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH") words >> *w;
        if (key == "HEIGHT") words >> *h;
        if (key == "DEPTH") words >> depth;
    }
    if (depth != 4) return argb;
    for (int i = 0; i < *w * *h; i++) {
        unsigned char p[4] = {};
        in.read(reinterpret_cast<char *>(p), 4);
        // Red 0x10, green 0x20, blue 0x30 and alpha 0xff give 0xff102030. Alpha is widened before
        // the shift, since 0xff << 24 does not fit an int.
        argb.push_back((unsigned long)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
    return in ? argb : std::vector<unsigned long>{};
}

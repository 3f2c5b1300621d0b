/*
 * Turns bitmaps and the library's text into plain RGB pixels, row by row from the top, so that a
 * test can compare them with a grabbed screen whatever the colour depth.
 */
#include "image.h"

#include <cstdio>

void Image::savePpm(const std::string &path) const {
    FILE *f = fopen(path.c_str(), "wb");
    // A file that cannot be opened is passed over silently, so a failing test reports only its own
    // failure.
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (const Rgb &c : px) {
        unsigned char b[3] = {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b};
        fwrite(b, 1, 3, f);
    }
    fclose(f);
}

int Image::count(Rgb c) const {
    int n = 0;
    for (const Rgb &p : px) n += (p == c);
    return n;
}

Image readBitmap(BITMAP *bmp, int x, int y, int w, int h) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.reserve(w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) img.px.push_back(pixelAt(bmp, x + i, y + j));
    return img;
}

Image renderText(const char *text, Rgb fg) {
    // Fixed at 32 bits, whatever depth is set, so the colours come back exact.
    BITMAP *bmp = create_bitmap_ex(32, text_length(font, text), text_height(font));
    clear_to_color(bmp, makecol32(0, 0, 0));
    // Background -1 draws only the glyphs, leaving the cleared black around them.
    textout_ex(bmp, font, text, 0, 0, makecol32(fg.r, fg.g, fg.b), -1);
    Image img;
    img.w = bmp->w;
    img.h = bmp->h;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            int c = getpixel(bmp, x, y);
            img.px.push_back({getr32(c), getg32(c), getb32(c)});
        }
    destroy_bitmap(bmp);
    return img;
}

int mismatches(const Image &screen, int x, int y, const Image &expected) {
    int n = 0;
    for (int j = 0; j < expected.h; j++)
        for (int i = 0; i < expected.w; i++) {
            int sx = x + i, sy = y + j;
            // Tested before at(), which checks no bounds; expected pixels that fall off the screen
            // count as mismatches.
            bool inside = sx >= 0 && sy >= 0 && sx < screen.w && sy < screen.h;
            if (!inside || screen.at(sx, sy) != expected.at(i, j)) n++;
        }
    return n;
}

/*
 * Turns each colour a game draws into what the screen's depth leaves of it, then compares the
 * pixels of a grab with those reduced colours. One counting helper serves both the polling grab
 * and the final check, so the two agree on when a colour is shown. Polling itself reports no
 * failure.
 */
#include "colour_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {
// A channel kept to `bits` bits, as the screen shows it on 0..255.
int keep(int v, int bits) {
    int top = (1 << bits) - 1;
    // Both steps round down: 128 in 5 bits is 16, then 16 * 255 / 31 gives 131.
    return (v >> (8 - bits)) * 255 / top;
}
// A channel on one of `levels` steps of the library's colour cube.
int cube(int v, int levels) { return v * (levels - 1) / 255 * 255 / (levels - 1); }
}  // namespace

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb shownAs(Rgb c, int depth, bool palette) {
    if (depth == 16) return {keep(c.r, 5), keep(c.g, 6), keep(c.b, 5)};
    if (depth == 8 && palette) return {keep(c.r, 6), keep(c.g, 6), keep(c.b, 6)};
    // For example, 128 becomes 109 with 8 levels and 85 with 4.
    if (depth == 8) return {cube(c.r, 8), cube(c.g, 8), cube(c.b, 4)};
    return c;
}

namespace {
int toleranceAt(int depth) { return depth == 24 ? 0 : SCALE_ROUNDING; }

// Pixels of `shown` that show each colour of `mustShow` at `depth`.
std::vector<int> foundOf(const Image &shown, const std::vector<Rgb> &mustShow, int depth,
                         bool palette) {
    std::vector<int> found(mustShow.size(), 0);
    // A pixel counts for every entry it matches, so two colours that the depth merges share their
    // pixels.
    for (const Rgb &p : shown.px)
        for (size_t i = 0; i < mustShow.size(); i++)
            found[i] += near(p, shownAs(mustShow[i], depth, palette), toleranceAt(depth));
    return found;
}
}  // namespace

void expectColours(const Image &shown, const std::vector<Rgb> &colours,
                   const std::vector<Rgb> &mustShow, int depth, bool palette, int minPixels,
                   bool lightAllowed) {
    // Stops here on an empty grab, whose missing pixels could hold no foreign colour.
    ASSERT_GT(shown.w, 0);
    const Rgb light = shownAs({128, 128, 128}, depth, palette);
    int foreign = 0;
    Rgb firstForeign{};
    for (const Rgb &p : shown.px) {
        // The threshold is reduced like the pixels: at 16 bits it is 131, 129, 131.
        bool known = lightAllowed && p.r >= light.r && p.g >= light.g && p.b >= light.b;
        for (const Rgb &c : colours)
            known = known || near(p, shownAs(c, depth, palette), toleranceAt(depth));
        if (!known && foreign++ == 0) firstForeign = p;
    }
    EXPECT_EQ(foreign, 0) << "colours the game does not draw, first " << firstForeign;
    const std::vector<int> found = foundOf(shown, mustShow, depth, palette);
    for (size_t i = 0; i < mustShow.size(); i++)
        EXPECT_GE(found[i], minPixels) << "colour " << mustShow[i] << " hardly shown";
}

Image grabShowing(XSession &x, int w, int h, const std::vector<Rgb> &mustShow, int depth,
                  bool palette, int minPixels, double timeout) {
    for (const double end = now() + timeout;; sleepSeconds(0.02)) {
        Image shown = x.grab(0, 0, w, h);
        const std::vector<int> found = foundOf(shown, mustShow, depth, palette);
        // The width is tested too, because all_of holds for an empty mustShow.
        const bool all = shown.w > 0 && std::all_of(found.begin(), found.end(),
                                                    [&](int n) { return n >= minPixels; });
        // The deadline is checked after the grab, so even a zero timeout grabs once.
        if (all || now() >= end) return shown;
    }
}

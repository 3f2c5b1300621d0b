/*
 * Runs a game as a client of a real X server and judges it from outside: its window class and
 * icon, the colours on its screen, and how it ends when the server goes away. The checks report
 * through gtest and hand back no result. Expected colours pass through shownAs() first, so that
 * they are compared as the screen's depth can show them.
 */
#include "desktop_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// A binary netpbm file (P5 grey or P6 colour, maxval 255) as an image.
Image readNetpbm(const std::string &path) {
    Image img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.w >> img.h >> maxval;
    // Exactly one whitespace byte parts the header from the pixels; skipping more would swallow
    // pixel bytes that happen to equal a space or newline.
    in.get();
    const bool grey = magic == "P5";
    if (!in || (!grey && magic != "P6") || maxval != 255) return Image{};
    for (int i = 0; i < img.w * img.h; i++) {
        unsigned char c[3] = {};
        in.read(reinterpret_cast<char *>(c), grey ? 1 : 3);
        img.px.push_back(grey ? Rgb{c[0], c[0], c[0]} : Rgb{c[0], c[1], c[2]});
    }
    // A file cut short fails its last read and gives an empty image, whose zero width the caller's
    // assertion catches.
    return in ? img : Image{};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Opacity at which the icon's mask is cut; pixels close to it may go either
// way.
const int HALF_OPAQUE = 128;
const int MASK_MARGIN = 64;

}  // namespace

void expectIdentity(const GameWindow &game, const std::string &iconPpm,
                    const std::string &iconPgm, const DesktopSetUp &setUp) {
    XSession x;
    // Made before the game starts and held until the check returns; declared after x, it is
    // released while x still exists.
    std::shared_ptr<void> desktop = setUp ? setUp(x) : nullptr;
    startOnDesktop(x, game);
    // A fatal assertion leaves only the function it stands in, so a failed start has to be asked
    // for here.
    if (::testing::Test::HasFatalFailure()) return;
    auto names = x.windowClass();
    EXPECT_EQ(names.first, game.name);
    EXPECT_EQ(names.second, game.name);

    Image colours = readNetpbm(iconPpm), opacity = readNetpbm(iconPgm);
    ASSERT_GT(colours.w, 0) << iconPpm;
    ASSERT_EQ(opacity.w, colours.w) << iconPgm;
    Image icon;
    std::vector<bool> mask;
    ASSERT_TRUE(x.windowIcon(&icon, &mask)) << "the window carries no icon";
    ASSERT_EQ(icon.w, colours.w);
    ASSERT_EQ(icon.h, colours.h);
    int wrongColour = 0, wrongMask = 0, opaque = 0;
    for (int i = 0; i < icon.w * icon.h; i++) {
        int alpha = opacity.px[i].r;
        // With 128 and a margin of 64, alpha from 192 up must be in the mask and alpha below 64
        // must not; 64 to 191 is not judged.
        if (alpha >= HALF_OPAQUE + MASK_MARGIN) {
            opaque++;
            wrongMask += !mask[i];
            // Colour counts only where the mask shows the pixel, so a hole in the mask is not
            // reported twice.
            wrongColour += mask[i] && icon.px[i] != colours.px[i];
        } else if (alpha < HALF_OPAQUE - MASK_MARGIN) {
            wrongMask += mask[i];
        }
    }
    // Keeps a nearly transparent reference picture from passing with hardly a pixel compared.
    EXPECT_GT(opaque, icon.w * icon.h / 2);
    EXPECT_EQ(wrongMask, 0);
    EXPECT_EQ(wrongColour, 0);
    EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
}

// Callers must check HasFatalFailure() afterwards, since the assertions here end only this
// function.
void startOnDesktop(XSession &x, const GameWindow &game) {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ASSERT_TRUE(x.launch(game.exe));
    ASSERT_TRUE(x.waitForWindow(game.w, game.h, 30, 0.3)) << x.stderrText();
    // A player's pointer rests over the window; at 8 bits the window's own
    // colour map is shown while it does.
    x.movePointer(game.w / 2, game.h / 2 + 60);
    sleepSeconds(0.3);
}

namespace {
// A channel kept to `bits` bits, as the screen shows it on 0..255.
int keep(int v, int bits) {
    int top = (1 << bits) - 1;
    // For example 128 at 5 bits: 128 >> 3 is 16, and 16 * 255 / 31 gives 131.
    return (v >> (8 - bits)) * 255 / top;
}
// A channel on one of `levels` steps of the library's colour cube.
int cube(int v, int levels) { return v * (levels - 1) / 255 * 255 / (levels - 1); }
}  // namespace

// Mid grey (128, 128, 128) becomes (131, 129, 131) at 16 bits and (109, 109, 85) on the 8-bit
// cube, where blue has 4 levels instead of 8. Other depths leave the colour as it is.
Rgb shownAs(Rgb c, int depth, bool palette) {
    if (depth == 16) return {keep(c.r, 5), keep(c.g, 6), keep(c.b, 5)};
    if (depth == 8 && palette) return {keep(c.r, 6), keep(c.g, 6), keep(c.b, 6)};
    if (depth == 8) return {cube(c.r, 8), cube(c.g, 8), cube(c.b, 4)};
    return c;
}

// Checks both ways: each pixel must be near a listed colour, and each colour in mustShow must
// cover at least minPixels.
void expectColours(const Image &shown, const std::vector<Rgb> &colours,
                   const std::vector<Rgb> &mustShow, int depth, bool palette, int minPixels,
                   bool lightAllowed) {
    ASSERT_GT(shown.w, 0);
    // Rounding between the library's and the server's colour scales.
    const int tolerance = depth == 24 ? 0 : 2;
    const Rgb light = shownAs({128, 128, 128}, depth, palette);
    int foreign = 0;
    Rgb firstForeign{};
    std::vector<int> found(mustShow.size(), 0);
    for (const Rgb &p : shown.px) {
        // When allowed, a pixel at least as bright as mid grey in all three channels passes
        // unlisted.
        bool known = lightAllowed && p.r >= light.r && p.g >= light.g && p.b >= light.b;
        for (const Rgb &c : colours) known = known || near(p, shownAs(c, depth, palette), tolerance);
        if (!known && foreign++ == 0) firstForeign = p;
        // Counted separately for each colour, so one pixel may serve two that round to nearly the
        // same value.
        for (size_t i = 0; i < mustShow.size(); i++)
            found[i] += near(p, shownAs(mustShow[i], depth, palette), tolerance);
    }
    EXPECT_EQ(foreign, 0) << "colours the game does not draw, first " << firstForeign;
    for (size_t i = 0; i < mustShow.size(); i++)
        EXPECT_GE(found[i], minPixels) << "colour " << mustShow[i] << " hardly shown";
}

// The runs go side by side, each on its own server, so the delays pass together instead of adding
// up.
void expectOrderlyEndWhenDisplayIsLost(const GameWindow &game, const std::vector<double> &delays,
                                       const Moment &reached, double reachTimeout) {
    const size_t n = delays.size();
    std::vector<std::unique_ptr<XSession>> runs;
    for (size_t i = 0; i < n; i++) {
        runs.push_back(std::make_unique<XSession>());
        ASSERT_TRUE(runs[i]->ok()) << "Xvfb did not start";
        ASSERT_TRUE(runs[i]->launch(game.exe));
    }
    for (auto &x : runs) ASSERT_TRUE(x->waitForWindow(game.w, game.h, 30, 0)) << x->stderrText();

    // -1 marks a run whose moment has not come yet.
    std::vector<double> killAt(n, -1);
    std::vector<std::string> names(n);
    size_t killed = 0;
    // The extra 10 s leave room for the delays, which start only once the moment is reached.
    const double giveUp = now() + reachTimeout + 10;
    while (killed < n && now() < giveUp) {
        for (size_t i = 0; i < n; i++) {
            XSession &x = *runs[i];
            // Relies on ok() being false after killServer(); otherwise a run would be killed and
            // counted again.
            if (!x.ok()) continue;
            // Without a `reached` the delay starts on the first pass; with one, it is no longer
            // asked once it has said yes.
            if (killAt[i] < 0 && (!reached || reached(x, int(i)))) killAt[i] = now() + delays[i];
            if (killAt[i] >= 0 && now() >= killAt[i]) {
                ASSERT_TRUE(x.running()) << "run " << i << " ended before the display was lost: "
                                         << x.stderrText();
                // Noted while the server still runs, for the message compared below.
                names[i] = x.displayName();
                x.killServer();
                killed++;
            }
        }
        sleepSeconds(0.01);
    }
    ASSERT_EQ(killed, n) << "the moment to lose the display never came";
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE("run " + std::to_string(i) + ", " + std::to_string(delays[i]) + " s");
        EXPECT_EQ(runs[i]->waitExit(10), 1);
        // The whole of stderr must match, so even one extra line fails.
        EXPECT_EQ(runs[i]->stderrText(), game.name + ": lost the display " + names[i] +
                                             ": the connection to the X server was closed\n");
    }
}

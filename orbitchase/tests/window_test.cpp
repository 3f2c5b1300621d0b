// The real program in a window under a private X server: what the player
// sees, the pointer, ESC, the end of a whole game, and no display at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "desktop_checks.h"
#include "score_box.h"

namespace {

const int SCORE_Y = 2, SECONDS_Y = 10;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}


bool boxShown(const Image &img) {
    return img.at(0, 0) == BOX && img.at(54, 0) == BOX && img.at(0, 22) == BOX &&
           img.at(54, 22) == BOX;
}

// Starts the game and waits for its window.
void start(XSession &x) {
    startHeadless(32);
    ASSERT_TRUE(x.ok()) << "no X server";
    ASSERT_TRUE(x.launch(GAME_EXE));
    ASSERT_TRUE(x.waitForWindow(640, 480, 60, 0)) << x.stderrText();
}

// The desktop: the window's identity, its colours at each depth, and the
// loss of the display.

const GameWindow GAME{GAME_EXE, GAME_NAME, 640, 480};

TEST(Desktop, WindowNamesItsGameAndCarriesItsIcon) { expectIdentity(GAME, ICON_PPM, ICON_PGM); }

class Depth : public ::testing::TestWithParam<int> {};

// Bodies, the pointer's cross and the score box in the design's colours.
TEST_P(Depth, ShowsTheDesignColours) {
    const int depth = GetParam();
    const Rgb BLACK{0, 0, 0}, YELLOW{255, 255, 0}, PLAYER{77, 148, 255}, GOAL{255, 147, 64};
    XSession x(depth);
    startOnDesktop(x, GAME);
    if (HasFatalFailure()) return;
    Image shown = x.grab(0, 0, 640, 480);
    expectColours(shown, {BLACK, YELLOW, PLAYER, GOAL, WHITE, BOX}, {BLACK, YELLOW, BOX},
                  depth, false, 20);
    if (HasFailure()) shown.savePpm("orbitchase-depth-" + std::to_string(depth) + ".ppm");
    EXPECT_EQ(x.holdKeyUntilExit(XK_Escape, 20), 0) << x.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Bits, Depth, ::testing::Values(8, 16, 24));

TEST(Desktop, LosingTheDisplayInPlayEndsWithStatusOneAndOneLine) {
    for (double delay : {0.0, 0.2, 0.4, 0.7})
        expectOrderlyEndWhenDisplayIsLost(GAME, {delay, delay + 0.1});
}

// Four games side by side, each killed at another moment of its final hold:
// the last frame, at 0 seconds, unchanged for a while.
TEST(Desktop, LosingTheDisplayInTheFinalHoldEndsWithStatusOneAndOneLine) {
    startHeadless(32);  // the seconds are compared with the library's font
    const double STILL = 0.4;
    std::vector<Image> last(4);
    std::vector<double> since(4, -1);
    const Moment holding = [&](XSession &x, int i) {
        Image img = x.grab(0, 0, 640, 480);
        if (!boxShown(img) || lineMismatches(img, SECONDS_Y, "0") != 0) return false;
        if (since[i] < 0 || img.px != last[i].px) {
            last[i] = img;
            since[i] = now();
        }
        return now() - since[i] >= STILL;
    };
    expectOrderlyEndWhenDisplayIsLost(GAME, {0.0, 0.8, 1.6, 2.8}, holding, 60);
}

}  // namespace

TEST(Window, FirstFramesShowTheScoreBoxAndThePointerCross) {
    XSession x;
    start(x);
    if (HasFatalFailure()) return;

    // The first frames: the box, 29 seconds and a score still below 0.10.
    Image img;
    double end = now() + 30;
    while (now() < end && x.running()) {
        img = x.grab(0, 0, 640, 480);
        if (boxShown(img)) break;
        sleepSeconds(0.02);
    }
    ASSERT_TRUE(boxShown(img)) << x.stderrText();
    EXPECT_EQ(lineMismatches(img, SECONDS_Y, "29"), 0);
    bool small = false;
    for (const char *s : {"0.00", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07",
                          "0.08", "0.09"})
        small = small || lineMismatches(img, SCORE_Y, s) == 0;
    EXPECT_TRUE(small);
    if (HasFailure()) img.savePpm("orbitchase-first-frame.ppm");

    // The cross follows the pointer, drawn over any body. The library takes
    // the first motion after start-up relative to the window's centre, so
    // keep moving until the cross shows where the pointer is.
    int crossPixels = 0;
    end = now() + 10;
    while (now() < end && crossPixels < 13) {
        x.movePointer(290, 190);
        sleepSeconds(0.05);
        x.movePointer(300, 200);
        sleepSeconds(0.15);
        img = x.grab(0, 0, 640, 480);
        crossPixels = 0;
        for (int k = -3; k <= 3; k++) {
            crossPixels += img.at(300 + k, 200 + k) == WHITE;
            crossPixels += k != 0 && img.at(300 + k, 200 - k) == WHITE;
        }
    }
    EXPECT_EQ(crossPixels, 13);
    if (HasFailure()) img.savePpm("orbitchase-cross.ppm");

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(20), 0) << x.stderrText();
}

TEST(Window, EscapeHeldAtStartEndsAtOnce) {
    XSession x;
    start(x);
    if (HasFatalFailure()) return;
    x.keyDown(XK_Escape);
    // Far sooner than a whole game (about 34 s), and no final pause needed.
    EXPECT_EQ(x.waitExit(20), 0) << x.stderrText();
    x.keyUp(XK_Escape);
    EXPECT_EQ(x.stderrText(), "");
}

TEST(Window, CloseButtonEndsAtOnce) {
    XSession x;
    start(x);
    if (HasFatalFailure()) return;
    // The window maps inside set_gfx_mode, before the game listens for its
    // close button; a player clicks it once the game shows.
    double end = now() + 20;
    while (!boxShown(x.grab(0, 0, 640, 480)) && now() < end) sleepSeconds(0.05);
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(20), 0) << x.stderrText();
}

// 901 ticks at 30 a second, then the last frame (0 seconds) held for four
// seconds, then a normal exit.
TEST(Window, WholeGameEndsByItselfAfterTheFinalPause) {
    XSession x;
    const double launched = now();
    start(x);
    if (HasFatalFailure()) return;

    Image held;
    double heldSince = -1;
    bool pauseSeen = false;
    while (x.running() && now() < launched + 150) {
        Image img = x.grab(0, 0, 640, 480);
        if (boxShown(img) && lineMismatches(img, SECONDS_Y, "0") == 0) {
            if (heldSince < 0 || img.px != held.px) {
                held = img;
                heldSince = now();
            } else if (now() - heldSince >= 1.5 && x.running()) {
                pauseSeen = true;
            }
        }
        sleepSeconds(0.25);
    }
    const int status = x.waitExit(10);
    const double took = now() - launched;
    EXPECT_EQ(status, 0) << x.stderrText();
    EXPECT_TRUE(pauseSeen) << "the last frame was not held";
    EXPECT_GE(took, 33.0);   // 30.03 s of play and 4 s of pause at the least
    EXPECT_LT(took, 150.0);
}

TEST(Window, NoDisplayFailsWithOneLine) {
    std::string err;
    EXPECT_EQ(runWithoutDisplay(GAME_EXE, &err), 1);
    EXPECT_EQ(err.rfind("orbitchase: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

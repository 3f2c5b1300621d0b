// The Windows program under Wine in a private X server: the score box and the
// pointer's cross, ESC and the close button, and the tick rate over a game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "pointer_cross.h"
#include "wine.h"

namespace {

const int SECONDS_Y = 10;
// Seconds for the end after ESC or a close. Each is asked for with at
// least 13 s of play left, so a game that ends only by itself fails the
// wait.
constexpr double END_LIMIT = 8;

// Polls the score box until its seconds line reads `text`; the time it
// first did, or a negative time when it never did.
double waitForSeconds(XSession &x, const char *text, double timeout) {
    double end = now() + timeout;
    while (now() < end && x.running()) {
        Image box = x.grab(0, 0, TEXT_W + TEXT_X, BOX_H);
        if (boxShown(box) && lineMismatches(box, SECONDS_Y, text) == 0) return now();
        sleepSeconds(0.01);
    }
    return -1;
}

class Wine : public testing::Test {
protected:
    void SetUp() override {
        startHeadless(32);
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(x.launch(wineCommand(GAME_EXE)));
        ASSERT_TRUE(x.waitForWindow(640, 480, 60, 0)) << x.stderrText();
    }
    void TearDown() override { endWine(); }
    XSession x;
};

}  // namespace

TEST_F(Wine, ScoreBoxAndTheCrossFollowingThePointerThenEscEndsWithZero) {
    ASSERT_GT(waitForSeconds(x, "29", 30), 0) << "no first frame";

    // The cross shows where the pointer is once the game has seen it move.
    Image img;
    EXPECT_EQ(pointUntilCrossShows(x, 300, 200, 15, img), CROSS_PIXELS);
    if (HasFailure()) img.savePpm("orbitchase-wine-cross.ppm");

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(END_LIMIT), 0) << x.stderrText();
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    ASSERT_GT(waitForSeconds(x, "29", 30), 0) << "no first frame";
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(END_LIMIT), 0) << x.stderrText();
}

// 360 ticks pass between the seconds line first reading 25 and first reading
// 13; at 30 a second that is 12 s.
TEST_F(Wine, TicksComeThirtyASecond) {
    double from = waitForSeconds(x, "25", 60);
    ASSERT_GT(from, 0) << "the seconds never read 25";
    double to = waitForSeconds(x, "13", 60);
    ASSERT_GT(to, 0) << "the seconds never read 13";
    double rate = 360 / (to - from);
    printf("orbitchase under Wine: %.2f ticks a second\n", rate);
    RecordProperty("ticks_per_second", std::to_string(rate));
    // Never faster than the timer; slower only when a busy machine delays
    // the frames, each of which runs one tick.
    EXPECT_LT(rate, 31.5);
    EXPECT_GT(rate, 20.0);

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(END_LIMIT), 0) << x.stderrText();
}

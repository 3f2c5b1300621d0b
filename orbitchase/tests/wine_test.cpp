// The Windows program under Wine in a private X server: the score box and the
// pointer's cross, ESC and the close button, and the tick rate over a game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "score_box.h"
#include "wine.h"

namespace {

const int SECONDS_Y = 10;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool boxShown(const Image &img) {
    return img.w > 0 && img.at(0, 0) == BOX && img.at(54, 0) == BOX && img.at(0, 22) == BOX &&
           img.at(54, 22) == BOX;
}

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
    int crossPixels = 0;
    for (double end = now() + 15; now() < end && crossPixels < 13;) {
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
    if (HasFailure()) img.savePpm("orbitchase-wine-cross.ppm");

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    ASSERT_GT(waitForSeconds(x, "29", 30), 0) << "no first frame";
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// 600 ticks pass between the seconds line first reading 25 and first reading
// 5; at 30 a second that is 20 s.
TEST_F(Wine, TicksComeThirtyASecond) {
    double from = waitForSeconds(x, "25", 60);
    ASSERT_GT(from, 0) << "the seconds never read 25";
    double to = waitForSeconds(x, "5", 60);
    ASSERT_GT(to, 0) << "the seconds never read 5";
    double rate = 600 / (to - from);
    printf("orbitchase under Wine: %.2f ticks a second\n", rate);
    RecordProperty("ticks_per_second", std::to_string(rate));
    // Never faster than the timer; slower only when a busy machine delays
    // the frames, each of which runs one tick.
    EXPECT_LT(rate, 31.5);
    EXPECT_GT(rate, 20.0);

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// The Windows program under Wine in a private X server: the clock, the gun
// and the charge bar, ESC and the close button, the clock on every frame
// shown, the clock's pace, and the timer resolution raised through winmm
// for the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "wine.h"
#include "xsession.h"

namespace {

const Rgb CLOCK_GREEN{0, 200, 0};
const Rgb YELLOW{255, 255, 0};
const Rgb RED{255, 0, 0};
const Rgb PLANET_BLUE{0, 0, 200};
constexpr int CLOCK_X = 6, CLOCK_Y = 6;
constexpr int STEPS_PER_SECOND = 100;  // the display reports no refresh rate
// Seconds for the end after ESC or a close. Each is asked for with at
// least 13 s left on the clock, so a game that ends only by itself, when
// the clock runs out, fails the wait.
constexpr double END_LIMIT = 8;

class Wine : public testing::Test {
protected:
    void SetUp() override { startHeadless(32); }
    void TearDown() override { endWine(); }

    void start(const std::string &debug = "-all") {
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(x.launch(wineCommand(GAME_EXE, debug)));
        ASSERT_TRUE(x.waitForWindow(800, 600, 60, 0)) << x.stderrText();
    }

    // Polls the clock until it reads `text`: the time it first did, or a
    // negative time when it never did.
    double waitForClock(const char *text, double timeout) {
        Image expected = renderText(text, CLOCK_GREEN);
        for (double end = now() + timeout; now() < end && x.running(); sleepSeconds(0.005)) {
            Image shown = x.grab(CLOCK_X, CLOCK_Y, expected.w, expected.h);
            if (shown.w > 0 && mismatches(shown, 0, 0, expected) == 0) return now();
        }
        return -1;
    }

    void escEndsWithZero() {
        x.holdKey(XK_Escape);
        EXPECT_EQ(x.waitExit(END_LIMIT), 0) << x.stderrText();
    }

    XSession x;
};

}  // namespace

TEST_F(Wine, ClockGunAndPlanetsThenTheLeftButtonChargesAndEscEndsWithZero) {
    start();
    ASSERT_GT(waitForClock("Time: 29", 30), 0) << "no first frame";
    EXPECT_GT(x.grab(384, 284, 32, 32).count(YELLOW), 200) << "no gun at the centre";
    // Planets may lie partly outside the window, but never all of them.
    EXPECT_GT(x.grab(0, 0, 800, 600).count(PLANET_BLUE), 100) << "no planet";

    // The pointer reaches the game (its arrow moves away from the gun), and
    // holding the left button grows the red charge bar above the gun.
    x.movePointer(400, 550);
    sleepSeconds(0.3);
    x.buttonDown(1);
    int barPixels = 0;
    for (double end = now() + 5; now() < end && barPixels < 7; sleepSeconds(0.05))
        barPixels = x.grab(370, 280, 61, 1).count(RED);
    x.buttonUp(1);
    EXPECT_GE(barPixels, 7) << "no charge bar";
    if (HasFailure()) x.grab(0, 0, 800, 600).savePpm("planetshot-wine.ppm");

    escEndsWithZero();
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    start();
    ASSERT_GT(waitForClock("Time: 29", 30), 0) << "no first frame";
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(END_LIMIT), 0) << x.stderrText();
}

// The clock is drawn on the screen over each frame's copy: every frame the
// window shows carries it. 20 grabs 0.3 s apart, one of them allowed to
// catch a frame between its copy and its clock.
TEST_F(Wine, EveryFrameShownCarriesTheClock) {
    constexpr int GRABS = 20, ALLOWED_MISSES = 1;
    start();
    ASSERT_GT(waitForClock("Time: 29", 30), 0) << "no first frame";
    const Image label = renderText("Time: ", CLOCK_GREEN);
    int shown = 0;
    Image missed;
    for (int i = 0; i < GRABS; i++) {
        Image img = x.grab(0, 0, 800, 600);
        ASSERT_GT(img.w, 0) << "grab " << i << " failed";
        ASSERT_TRUE(x.running()) << "the game ended during the grabs";
        if (mismatches(img, CLOCK_X, CLOCK_Y, label) == 0)
            shown++;
        else
            missed = img;
        sleepSeconds(0.3);
    }
    printf("planetshot under Wine: the clock in %d of %d grabs\n", shown, GRABS);
    RecordProperty("clock_shown", std::to_string(shown));
    EXPECT_GE(shown, GRABS - ALLOWED_MISSES);
    if (HasFailure() && missed.w > 0) missed.savePpm("planetshot-wine-no-clock.ppm");
    escEndsWithZero();
}

// Each step takes 1/100 s off the clock: 12 s of clock are 1200 steps, and
// they take 12 s when the timer brings 100 steps a second.
TEST_F(Wine, ClockRunsDownAtAHundredStepsASecond) {
    start();
    double from = waitForClock("Time: 25", 30);
    ASSERT_GT(from, 0) << "the clock never read 25";
    double to = waitForClock("Time: 13", 30);
    ASSERT_GT(to, 0) << "the clock never read 13";
    double rate = 12 * STEPS_PER_SECOND / (to - from);
    printf("planetshot under Wine: %.2f steps a second\n", rate);
    RecordProperty("steps_per_second", std::to_string(rate));
    EXPECT_GT(rate, 0.95 * STEPS_PER_SECOND);
    EXPECT_LT(rate, 1.05 * STEPS_PER_SECOND);
    escEndsWithZero();
}

// Wine's relay trace (limited to the two calls by the test prefix) shows
// winmm's timeBeginPeriod(1) succeed at start-up and timeEndPeriod(1) at
// the exit.
TEST_F(Wine, TimerResolutionIsRaisedThroughWinmmForTheRun) {
    start("-all,+relay");
    ASSERT_GT(waitForClock("Time: 29", 30), 0) << "no first frame";
    std::string trace = x.stderrText();
    size_t begin = trace.find("Call winmm.timeBeginPeriod(00000001)");
    EXPECT_NE(begin, std::string::npos) << trace;
    EXPECT_NE(trace.find("Ret  winmm.timeBeginPeriod() retval=00000000", begin),
              std::string::npos) << trace;
    EXPECT_EQ(trace.find("Call winmm.timeEndPeriod"), std::string::npos) << "ended before the exit";

    escEndsWithZero();
    trace = x.stderrText();
    EXPECT_NE(trace.find("Call winmm.timeEndPeriod(00000001)"), std::string::npos) << trace;
}

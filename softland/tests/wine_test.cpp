// The Windows program under Wine in a private X server, at 16 bits on a
// 24-bit desktop: the green clock and the red outcome of a flight with no
// key, exact; a key that starts the next flight, ESC and the close button;
// the pace of its ticks and its clock.
#include <gtest/gtest.h>

#include <chrono>

#include "flights.h"
#include "wine.h"
#include "xsession.h"

namespace {

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const char *const TOO_FAST = "You were going too fast on landing, so you exploded.  BOOM.";
const int LEFT_WALL = 50;
const int MESSAGE_Y = 240;
const int CLOCK_X = 20, CLOCK_Y = 40;

class Wine : public testing::Test {
protected:
    void SetUp() override {
        startHeadless(32);
        message = renderText(TOO_FAST, RED);
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(x.launch(wineCommand(GAME_EXE)));
        ASSERT_TRUE(x.waitForWindow(640, 480, 60, 0)) << x.stderrText();
        // The first frame: from here on a close request is answered.
        const Image clock = renderText("Seconds used: ", GREEN);
        bool clockShown = false;
        for (double end = now() + 30; now() < end && !clockShown; sleepSeconds(0.01))
            clockShown = textShown(CLOCK_X, CLOCK_Y, clock);
        ASSERT_TRUE(clockShown) << "no green clock";
    }
    void TearDown() override { endWine(); }

    // Whether `expected` is on screen at (left, y), the left wall's column
    // left out (it is drawn over the text).
    bool textShown(int left, int y, const Image &expected) {
        Image img = x.grab(0, y, 640, expected.h);
        if (img.w == 0) return false;
        for (int j = 0; j < expected.h; j++)
            for (int i = 0; i < expected.w; i++)
                if (left + i != LEFT_WALL && img.at(left + i, j) != expected.at(i, j)) return false;
        return true;
    }
    bool messageShown() { return textShown(320 - message.w / 2, MESSAGE_Y, message); }
    // Polls until the outcome message is shown (or gone): false on timeout.
    bool waitForMessage(bool shown, double timeout) {
        for (double end = now() + timeout; now() < end && x.running(); sleepSeconds(0.01))
            if (messageShown() == shown) return true;
        return false;
    }

    Image message;
    XSession x;
};

}  // namespace

TEST_F(Wine, FlightWithNoKeyLandsTooFastThenAKeyStartsTheNextAndEscEndsWithZero) {
    if (!waitForMessage(true, 20)) {
        x.grab(0, 0, 640, 480).savePpm("softland-wine.ppm");
        FAIL() << "no outcome message";
    }
    sleepSeconds(1.0);  // past the pause in which keys are dropped
    x.holdKey(XK_space);
    EXPECT_TRUE(waitForMessage(false, 5)) << "a key did not dismiss the message";
    EXPECT_TRUE(waitForMessage(true, 20)) << "no next flight";
    if (HasFailure()) x.grab(0, 0, 640, 480).savePpm("softland-wine.ppm");

    // ESC held ends the game in flight; on an outcome screen its press only
    // dismisses the message, and the next flight sees it still down.
    x.keyDown(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
    x.keyUp(XK_Escape);
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// Its logic timer and its clock keep their pace under Wine too: free falls
// and the clock read as on Linux.
TEST_F(Wine, FreeFallsTickThirtyTimesAndTheClockCountsTenTimesASecond) {
    flights::expectPace(x, " under Wine");
    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

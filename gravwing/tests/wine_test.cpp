// The Windows program under Wine in a private X server: the arena's edges,
// the ring at the pointer, Space firing towards it, ESC and the close button.
#include <gtest/gtest.h>

#include <chrono>

#include "view_checks.h"
#include "wine.h"

namespace {

const Rgb BLACK{0, 0, 0};
const Rgb YELLOW{255, 255, 0};

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class Wine : public testing::Test {
protected:
    void TearDown() override { endWine(); }

    // Starts the game and returns its first drawn frame (empty when none).
    Image start() {
        Image frame;
        if (!x.ok() || !x.launch(wineCommand(GAME_EXE)) || !x.waitForWindow(W, H, 60, 0))
            return frame;
        for (double end = now() + 30; now() < end && x.running(); sleepSeconds(0.01)) {
            frame = x.grab(0, 0, W, H);
            if (frame.w > 0 && frame.count(BLACK) < W * H) return frame;
        }
        return Image();
    }

    XSession x;
};

}  // namespace

// Shots leave from the player's place, which the view keeps at the centre
// (and keeps still once a well has taken the ship), so this needs no live
// ship.
TEST_F(Wine, EdgesRingAtThePointerAndSpaceFiresTowardsItThenEscEndsWithZero) {
    ASSERT_GT(start().w, 0) << "no first frame " << x.stderrText();
    // The view starts on the arena's top-left corner: its white edges run
    // across the screen there, with the yellow wells. The ship may drift a
    // pixel down or right before Wine shows the first frame, which takes
    // one edge off the screen, so one edge is enough.
    bool edge = false, wells = false;
    for (double end = now() + 5; now() < end && !(edge && wells); sleepSeconds(0.02)) {
        Image img = x.grab(0, 0, W, H);
        edge = edge || fullColumn(img, 0, W / 2) >= 0 || fullRow(img, 0, H / 2) >= 0;
        wells = wells || img.count(YELLOW) > 0;
    }
    EXPECT_TRUE(edge) << "no arena edge";
    EXPECT_TRUE(wells) << "no well";

    bool ring = false;
    for (int i = 0; i < 40 && !ring; i++) {
        x.movePointer(700 + i % 2, 300);
        sleepSeconds(0.2);
        ring = ringAt(x.grab(0, 0, W, H), 700 + i % 2, 300);
    }
    EXPECT_TRUE(ring) << "no red ring at the pointer";

    // One shot a tick while Space is held: a row of them soon, however slow
    // the machine.
    Image img;
    int green = 0;
    x.keyDown(XK_space);
    for (double end = now() + 10; now() < end && green < 5; sleepSeconds(0.05)) {
        img = x.grab(0, 0, W, H);
        green = 0;
        for (int y = 290; y <= 310; y++)
            for (int px = 405; px < 690; px++) green += img.at(px, y) == GREEN;
    }
    x.keyUp(XK_space);
    EXPECT_GE(green, 5) << "no shots towards the pointer";
    if (HasFailure()) img.savePpm("gravwing-wine.ppm");

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    ASSERT_GT(start().w, 0) << "no first frame " << x.stderrText();
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

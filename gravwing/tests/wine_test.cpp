// The Windows program under Wine in a private X server: the arena's edges,
// the ring at the pointer, Space firing, the ships' shapes, ESC and the
// close button, and the pace of its ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "train.h"
#include "view_checks.h"
#include "wine.h"

namespace {

const Rgb BLACK{0, 0, 0};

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
// (and keeps still once a well has taken the ship), with the ship's own
// speed added: under Wine the wells may have flung or taken the ship by
// the time Space is seen, so the shots are looked for around the centre,
// whichever way they fly; Linux's window test checks their direction.
TEST_F(Wine, EdgesRingAtThePointerAndSpaceFiresThenEscEndsWithZero) {
    Image img = start();
    ASSERT_GT(img.w, 0) << "no first frame " << x.stderrText();
    // The view starts on the arena's top-left corner: its white edges run
    // across the screen there. The ship may drift a pixel down or right
    // before Wine shows the first frame, which takes one edge off the
    // screen, so one edge is enough.
    bool edge = false;
    for (double end = now() + 5; now() < end && !edge; sleepSeconds(0.02)) {
        edge = fullColumn(img, 0, W / 2) >= 0 || fullRow(img, 0, H / 2) >= 0;
        img = x.grab(0, 0, W, H);
    }
    EXPECT_TRUE(edge) << "no arena edge";

    bool ring = false;
    for (int i = 0; i < 40 && !ring; i++) {
        x.movePointer(700 + i % 2, 300);
        sleepSeconds(0.2);
        img = x.grab(0, 0, W, H);
        ring = ringAt(img, 700 + i % 2, 300);
    }
    EXPECT_TRUE(ring) << "no red ring at the pointer";

    // One shot a tick while Space is held: a trail of them leaving the
    // centre soon, however slow the machine.
    constexpr int NEAR = 150, SHIP_REACH = 8;
    int green = 0;
    x.keyDown(XK_space);
    for (double end = now() + 10; now() < end && green < 5; sleepSeconds(0.05)) {
        img = x.grab(0, 0, W, H);
        green = 0;
        for (int y = H / 2 - NEAR; y <= H / 2 + NEAR; y++)
            for (int px = W / 2 - NEAR; px <= W / 2 + NEAR; px++)
                if (abs(px - W / 2) > SHIP_REACH || abs(y - H / 2) > SHIP_REACH)
                    green += img.at(px, y) == GREEN;
    }
    x.keyUp(XK_space);
    EXPECT_GE(green, 5) << "no shots leaving the centre";
    if (HasFailure()) img.savePpm("gravwing-wine.ppm");

    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// Each ship is a small arrow-head on black space: over the first seconds,
// what is neither black nor a well, an edge or a bullet fits in the eight
// ships and the ring. (A 64-bit build that took the library's i386 paths
// drew each ship as a band across the window.)
TEST_F(Wine, ShipsAreSmallArrowHeadsOnBlackSpace) {
    constexpr int SHIPS = 8, SHIP_MOST = 60, RING_MOST = 40, FRAMES = 20;
    const Rgb YELLOW{255, 255, 0};
    Image img = start();
    ASSERT_GT(img.w, 0) << "no first frame " << x.stderrText();
    int most = 0;
    Image worst;
    for (int i = 0; i < FRAMES; i++, sleepSeconds(0.1)) {
        img = x.grab(0, 0, W, H);
        ASSERT_TRUE(wholeFrame(img)) << "grab " << i << " failed";
        const int other = W * H - img.count(BLACK) - img.count(YELLOW) - img.count(WHITE) -
                          img.count(GREEN);
        if (other > most) most = other, worst = img;
    }
    EXPECT_LE(most, SHIPS * SHIP_MOST + RING_MOST) << "pixels of ships";
    if (HasFailure()) worst.savePpm("gravwing-wine-ships.ppm");
    x.holdKey(XK_Escape);
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

TEST_F(Wine, CloseButtonEndsWithZero) {
    ASSERT_GT(start().w, 0) << "no first frame " << x.stderrText();
    ASSERT_TRUE(x.closeWindow());
    EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
}

// Its timer brings a tick every 33 ms under Wine too: the train of bullets
// that Space held fires, one a tick, read as on Linux.
TEST_F(Wine, HeldFireAddsABulletATickThirtyPointThreeTimesASecond) {
    ASSERT_TRUE(x.ok()) << "no X server";
    train::expectPace(
        x, [&] { return x.launch(wineCommand(GAME_EXE)) && x.waitForWindow(W, H, 60, 0); },
        [&] {
            x.holdKey(XK_Escape);
            EXPECT_EQ(x.waitExit(30), 0) << x.stderrText();
        },
        " under Wine");
}

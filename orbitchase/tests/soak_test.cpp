// One game driven on for an hour, far past its own end, with the pointer
// anywhere, outside the window included: every body's position, speed and
// accumulated pull stays finite, and so does the score.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "headless.h"
#include "orbitchase.h"

namespace {

constexpr int TICKS = 108000;         // an hour at 30 ticks a second
constexpr int MOVE_ONE_IN = 15;       // the pointer jumps about twice a second
constexpr int POINTER_MARGIN = 400;   // how far outside the window it may go

bool finite(const object &o) {
    return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) &&
           std::isfinite(o.vy) && std::isfinite(o.ax) && std::isfinite(o.ay);
}

TEST(Soak, AnHourOfPlayStaysFinite) {
    startHeadless(32);
    setScreenSize(640, 480);
    releaseInput();
    srand(2026);

    objects.clear();
    init_objects();
    for (int t = 0; t < TICKS; t++) {
        if (rand() % MOVE_ONE_IN == 0) {
            mouse_x = rand() % (640 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
            mouse_y = rand() % (480 + 2 * POINTER_MARGIN) - POINTER_MARGIN;
        }
        logic();
        for (const object &o : objects) ASSERT_TRUE(finite(o)) << "tick " << t;
        ASSERT_TRUE(std::isfinite(score)) << "tick " << t;
    }
    objects.clear();
    player = goal = nullptr;
    releaseInput();
    setScreenSize(0, 0);
    EXPECT_EQ(GAME_TICKS - TICKS, timeleft);
}

}  // namespace

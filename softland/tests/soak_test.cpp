// A long session of flights under random held keys: every contact is
// announced on the tick it happens, and the craft stays finite throughout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "headless.h"
#include "softland.h"

namespace {

constexpr int TICKS = 108000;          // an hour at 30 ticks a second
constexpr int TOGGLE_ONE_IN = 20;      // a held key changes about every 0.7 s
constexpr int GIVE_UP_AFTER = 3000;    // a craft lost beyond the lines is replaced
const int KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP};

// What the tick must report for a craft where the last tick left it.
Outcome expected(const dude &d, const Lines &l) {
    float reach = (float)(d.radius - 2);
    if (reach > std::fabs(d.x - (float)l.left_wall_x) || reach > std::fabs(d.x - (float)l.right_wall_x))
        return Outcome::Wall;
    if (reach > std::fabs(d.y - (float)l.ground_y)) return landing_verdict(d);
    return Outcome::None;
}

TEST(Soak, AnHourOfRandomFlyingMissesNoOutcome) {
    startHeadless(16);
    setScreenSize(640, 480);
    releaseInput();
    srand(2026);

    dude craft;
    Lines lines;
    start_flight(craft, lines);
    int counts[5] = {0, 0, 0, 0, 0};
    int flightTicks = 0, lost = 0;
    for (int t = 0; t < TICKS; t++) {
        for (int k : KEYS)
            if (rand() % TOGGLE_ONE_IN == 0) key[k] = !key[k];
        Outcome want = expected(craft, lines);
        logic_time = 1;
        Outcome got = logic_tick(craft, lines);
        ASSERT_EQ(want, got) << "tick " << t;
        ASSERT_TRUE(std::isfinite(craft.x) && std::isfinite(craft.y) && std::isfinite(craft.vx) &&
                    std::isfinite(craft.vy) && std::isfinite(craft.angle))
            << "tick " << t;
        flightTicks++;
        if (got != Outcome::None) {
            ASSERT_NE(nullptr, outcome_message(got));
            counts[(int)got]++;
        } else if (flightTicks < GIVE_UP_AFTER) {
            continue;
        } else {
            lost++;
        }
        start_flight(craft, lines);
        flightTicks = 0;
    }
    releaseInput();
    setScreenSize(0, 0);
    RecordProperty("walls", counts[(int)Outcome::Wall]);
    RecordProperty("too_fast", counts[(int)Outcome::TooFast]);
    RecordProperty("not_upright", counts[(int)Outcome::NotUpright]);
    RecordProperty("landed", counts[(int)Outcome::Landed]);
    RecordProperty("lost", lost);
    // Random flying meets the walls and the ground often.
    EXPECT_GT(counts[(int)Outcome::Wall], 100);
    EXPECT_GT(counts[(int)Outcome::TooFast] + counts[(int)Outcome::NotUpright], 100);
}

}  // namespace

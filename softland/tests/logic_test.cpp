// Logic of the lander, headless: start state, contacts, verdicts, controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "headless.h"
#include "softland.h"
#include "image.h"

namespace {

const float TILTED_LEFT = (float)(0 - 1.570795 - 1);
const float STRAIGHT_UP = (float)(1 - 1.570795 - 1);
const float TILTED_RIGHT = (float)(2 - 1.570795 - 1);

class Logic : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadless(16);
        setScreenSize(640, 480);
        releaseInput();
        srand(1);
        logic_time = 0;
        score_time = 0;
    }
    void TearDown() override {
        releaseInput();
        setScreenSize(0, 0);
    }

    // A craft at rest, upright, at (x, y).
    static dude craftAt(float x, float y, float vx = 0.0f, float vy = 0.0f,
                        float angle = STRAIGHT_UP) {
        dude d;
        d.x = x;
        d.y = y;
        d.vx = vx;
        d.vy = vy;
        d.angle = angle;
        d.radius = 10;
        return d;
    }

    Lines lines{460, 50, 590};
};

TEST_F(Logic, FlightStartGivesEachHeadingFromTheSecondRandomNumber) {
    bool seen[3] = {false, false, false};
    const float headings[3] = {TILTED_LEFT, STRAIGHT_UP, TILTED_RIGHT};
    for (unsigned seed = 1; seed < 200 && !(seen[0] && seen[1] && seen[2]); seed++) {
        srand(seed);
        int first = rand(), second = rand();
        srand(seed);
        logic_time = 7;
        score_time = 12;
        dude d;
        Lines l{0, 0, 0};
        start_flight(d, l);
        SCOPED_TRACE(seed);
        EXPECT_EQ(d.x, 320.0f);
        EXPECT_EQ(d.y, 10.0f);
        EXPECT_EQ(d.vy, 0.0f);
        EXPECT_EQ(d.vx, (float)(first % 5 - 2));
        EXPECT_EQ(d.angle, headings[second % 3]);
        EXPECT_EQ(d.radius, 10);
        EXPECT_EQ(logic_time, 0);
        EXPECT_EQ(score_time, 0);
        EXPECT_EQ(l.ground_y, 460);
        EXPECT_EQ(l.left_wall_x, 50);
        EXPECT_EQ(l.right_wall_x, 590);
        seen[second % 3] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // The heading keeps the rounded constant, not pi/2.
    EXPECT_NE(STRAIGHT_UP, (float)-M_PI_2);
}

TEST_F(Logic, StartsAtTheLeftEdgeWithNoScreen) {
    setScreenSize(0, 0);
    dude d;
    d.init();
    EXPECT_EQ(d.x, 0.0f);
}

TEST_F(Logic, FreeFallLandsTooFastOnTheFortyThirdTick) {
    for (float heading : {TILTED_LEFT, STRAIGHT_UP, TILTED_RIGHT})
        for (int vx = -2; vx <= 2; vx++) {
            SCOPED_TRACE(testing::Message() << "heading " << heading << " vx " << vx);
            dude d;
            d.init();
            d.angle = heading;
            d.vx = (float)vx;
            int tick = 0;
            Outcome o = Outcome::None;
            while (o == Outcome::None && tick < 100) {
                tick++;
                if (tick == 43) {
                    EXPECT_EQ(d.y, 461.5f);
                    EXPECT_EQ(d.vy, 21.0f);
                    EXPECT_EQ(d.x, 320.0f + 42 * vx);
                }
                o = logic_tick(d, lines);
            }
            EXPECT_EQ(tick, 43);
            EXPECT_EQ(o, Outcome::TooFast);
            EXPECT_EQ(d.angle, heading);
        }
}

TEST_F(Logic, ContactIsADistanceBelowRadiusLessTwo) {
    struct Case {
        float x, y;
        Outcome expected;
    } cases[] = {
        {58.0f, 100.0f, Outcome::None},       // exactly 8 right of the left wall
        {42.0f, 100.0f, Outcome::None},       // exactly 8 left of it
        {57.99f, 100.0f, Outcome::Wall},
        {42.01f, 100.0f, Outcome::Wall},
        {582.0f, 100.0f, Outcome::None},      // exactly 8 from the right wall
        {598.0f, 100.0f, Outcome::None},
        {582.01f, 100.0f, Outcome::Wall},
        {320.0f, 452.0f, Outcome::None},      // exactly 8 above the ground
        {320.0f, 468.0f, Outcome::None},      // and below it
        {320.0f, 452.01f, Outcome::TooFast},  // vy 20: too fast
        {320.0f, 467.99f, Outcome::TooFast},  // from below: the line is crossed either way
        {20.0f, 100.0f, Outcome::None},       // beyond a wall flies on
        {320.0f, 600.0f, Outcome::None},      // below the ground flies on
        {55.0f, 460.0f, Outcome::Wall},       // wall and ground at once: the wall wins
        {585.0f, 460.0f, Outcome::Wall},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        dude d = craftAt(c.x, c.y, 0.0f, 20.0f);
        logic_time = 1;
        EXPECT_EQ(logic_tick(d, lines), c.expected);
        if (c.expected == Outcome::None) {
            EXPECT_EQ(logic_time, 0);
            EXPECT_EQ(d.y, c.y + 20.5f);
        } else {
            // An ending tick neither moves the craft nor uses up the tick.
            EXPECT_EQ(logic_time, 1);
            EXPECT_EQ(d.y, c.y);
        }
    }
}

TEST_F(Logic, LandingVerdictIsJudgedOnSpeedThenHeading) {
    // No float heading has a sine of exactly -0.7: these two are its
    // neighbours on either side, on the right-tilted side of up.
    const float justUpright = -0.775397539f, justTooTilted = -0.77539748f;
    ASSERT_LT(std::sin((double)justUpright), -0.7);
    ASSERT_GT(std::sin((double)justTooTilted), -0.7);
    struct Case {
        float vy, angle;
        Outcome expected;
    } cases[] = {
        {6.0f, STRAIGHT_UP, Outcome::Landed},
        {std::nextafter(6.0f, 7.0f), STRAIGHT_UP, Outcome::TooFast},
        {21.0f, TILTED_RIGHT, Outcome::TooFast},  // speed is judged first
        {6.0f, TILTED_RIGHT, Outcome::NotUpright},
        {6.0f, TILTED_LEFT, Outcome::NotUpright},
        {-3.0f, STRAIGHT_UP, Outcome::Landed},    // rising is gentle enough
        {0.0f, justUpright, Outcome::Landed},
        {0.0f, justTooTilted, Outcome::NotUpright},
        {0.0f, -2.3f, Outcome::Landed},       // tilted left, within the limit
        {0.0f, -2.4f, Outcome::NotUpright},   // and past it
        {0.0f, STRAIGHT_UP + 20.0f * (float)M_PI, Outcome::Landed},  // never wrapped
        {0.0f, 0.0f, Outcome::NotUpright},
        {0.0f, (float)M_PI_2, Outcome::NotUpright},  // upside down
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vy " << c.vy << " angle " << c.angle);
        dude d = craftAt(200.0f, 455.0f, 5.0f, c.vy, c.angle);
        EXPECT_EQ(landing_verdict(d), c.expected);
        EXPECT_EQ(logic_tick(d, lines), c.expected);
    }
}

TEST_F(Logic, KeysTurnThenThrustThenGravityThenMove) {
    struct Case {
        bool left, right, up;
        double turn;
    } cases[] = {
        {false, false, false, 0.0}, {true, false, false, -0.1}, {false, true, false, 0.1},
        {true, true, false, 0.0},   {false, false, true, 0.0},  {false, true, true, 0.1},
        {true, false, true, -0.1},  {true, true, true, 0.0},
    };
    // At this angle the two turns give another float when taken left first
    // (-0x1.fffffep+0) than right first (-2 again).
    const float start = -2.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right << " up "
                                        << c.up);
        key[KEY_LEFT] = c.left;
        key[KEY_RIGHT] = c.right;
        key[KEY_UP] = c.up;
        dude d = craftAt(300.0f, 200.0f, 1.0f, 2.0f, start);
        ASSERT_EQ(logic_tick(d, lines), Outcome::None);
        // Each turn is a double sum stored back as float, right before left.
        float angle = start;
        if (c.right) angle = (float)((double)angle + 0.1);
        if (c.left) angle = (float)((double)angle - 0.1);
        EXPECT_EQ(d.angle, angle);
        if (c.left && c.right) {
            EXPECT_EQ(d.angle, -2.0f);
        }
        EXPECT_NEAR(d.angle, start + c.turn, 1e-6);
        float vx = 1.0f, vy = 2.0f;
        if (c.up) {
            vx = (float)(vx + std::cos((double)angle) * 0.7);
            vy = (float)(vy + std::sin((double)angle) * 0.7);
        }
        vy += 0.5f;
        EXPECT_EQ(d.vx, vx);
        EXPECT_EQ(d.vy, vy);
        EXPECT_EQ(d.x, 300.0f + vx);
        EXPECT_EQ(d.y, 200.0f + vy);
    }
}

// One tick rarely shows whether a sum was formed in double or in float; a
// turning, thrusting climb does (the turns part from float sums by the 16th
// tick, the thrust at once when starting from rest off the vertical).
TEST_F(Logic, TurnsAndThrustAreDoubleSumsStoredAsFloat) {
    for (int turnKey : {KEY_RIGHT, KEY_LEFT}) {
        SCOPED_TRACE(turnKey == KEY_RIGHT ? "right" : "left");
        releaseInput();
        key[turnKey] = 1;
        key[KEY_UP] = 1;
        const double step = turnKey == KEY_RIGHT ? 0.1 : -0.1;
        dude d = craftAt(320.0f, 300.0f, 0.0f, 0.0f, STRAIGHT_UP);
        float angle = d.angle, vx = 0.0f, vy = 0.0f, x = d.x, y = d.y;
        for (int tick = 1; tick <= 20; tick++) {
            ASSERT_EQ(logic_tick(d, lines), Outcome::None) << tick;
            angle = (float)((double)angle + step);
            vx = (float)((double)vx + std::cos((double)angle) * 0.7);
            vy = (float)((double)vy + std::sin((double)angle) * 0.7);
            vy += 0.5f;
            x += vx;
            y += vy;
            ASSERT_EQ(d.angle, angle) << tick;
            ASSERT_EQ(d.vx, vx) << tick;
            ASSERT_EQ(d.vy, vy) << tick;
            ASSERT_EQ(d.x, x) << tick;
            ASSERT_EQ(d.y, y) << tick;
        }
    }
}

TEST_F(Logic, ThrustStraightUpSlowsTheFallByAboutAFifthPerTick) {
    key[KEY_UP] = 1;
    dude d = craftAt(320.0f, 100.0f, 0.0f, 3.0f, STRAIGHT_UP);
    for (int tick = 1; tick <= 10; tick++) {
        float before = d.vy;
        ASSERT_EQ(logic_tick(d, lines), Outcome::None);
        EXPECT_NEAR(d.vy - before, -0.2f, 1e-5);
        EXPECT_NEAR(d.vx, 0.0f, 1e-5);
    }
    EXPECT_NEAR(d.vy, 1.0f, 1e-4);
}

// Whole flights flown through the keys, one per outcome.
TEST_F(Logic, FlightsFlownWithTheKeysReachEachOutcome) {
    struct Flight {
        const char *name;
        float angle;
        void (*pilot)(const dude &);  // sets the keys before each tick
        Outcome expected;
    } flights[] = {
        {"brake upright", STRAIGHT_UP,
         [](const dude &d) { key[KEY_UP] = d.vy > 2.0f; }, Outcome::Landed},
        {"brake, then tilt right near the ground", STRAIGHT_UP,
         [](const dude &d) {
             key[KEY_UP] = d.vy > 2.0f;
             key[KEY_RIGHT] = d.y > 400.0f && d.angle < -0.5f;
         },
         Outcome::NotUpright},
        {"fall freely", TILTED_LEFT, [](const dude &) {}, Outcome::TooFast},
        {"thrust tilted right", TILTED_RIGHT, [](const dude &) { key[KEY_UP] = 1; },
         Outcome::Wall},
        {"thrust tilted left", TILTED_LEFT, [](const dude &) { key[KEY_UP] = 1; },
         Outcome::Wall},
    };
    for (const Flight &f : flights) {
        SCOPED_TRACE(f.name);
        releaseInput();
        dude d;
        d.init();
        d.vx = 0.0f;
        d.angle = f.angle;
        Outcome o = Outcome::None;
        for (int tick = 0; tick < 1000 && o == Outcome::None; tick++) {
            f.pilot(d);
            o = logic_tick(d, lines);
        }
        EXPECT_EQ(o, f.expected);
    }
}

TEST_F(Logic, TimersOnlyCount) {
    logic_time = 0;
    score_time = 5;
    logic_timer();
    logic_timer();
    score_timer();
    EXPECT_EQ(logic_time, 2);
    EXPECT_EQ(score_time, 6);
}

// The pace of the flight and of its clock: each timer is installed at its
// rate, a period in the library's 1193181 hardware ticks a second.
TEST_F(Logic, TimersAreInstalledAtThirtyAndTenASecond) {
    struct Case {
        const char *name;
        int rate;
        long period;
    } cases[] = {{"logic", LOGIC_RATE, 39772}, {"clock", SCORE_RATE, 119318}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BPS_TO_TIMER(c.rate), c.period);
    }
}

TEST_F(Logic, EachOutcomeHasItsMessage) {
    EXPECT_EQ(outcome_message(Outcome::None), nullptr);
    EXPECT_STREQ(outcome_message(Outcome::Wall), "You rammed into a wall and exploded.  BOOM.");
    EXPECT_STREQ(outcome_message(Outcome::TooFast),
                 "You were going too fast on landing, so you exploded.  BOOM.");
    EXPECT_STREQ(outcome_message(Outcome::NotUpright),
                 "You weren't facing upwards enough on landing.  You need to land on your feet "
                 "-- otherwise, you, um, explode.  Which you did.  BOOM.");
    EXPECT_STREQ(outcome_message(Outcome::Landed), "Cool -- you landed successfully!");
}

//------------------------------------------------------------------------------
// The flight loop

class Loop : public Logic {
protected:
    BITMAP *buffer = nullptr;
    BITMAP *realScreen = nullptr;
    int blue = 0, mark = 0;

    void SetUp() override {
        Logic::SetUp();
        close_requested = false;
        blue = makecol(0, 0, 255);
        mark = makecol(255, 0, 255);
        buffer = create_bitmap(640, 480);
        clear_to_color(buffer, 0);
        realScreen = screen;
        screen = create_bitmap(640, 480);
        clear_to_color(screen, blue);
    }
    void TearDown() override {
        stopRecordingRests();
        close_requested = false;
        logic_time = 0;
        score_time = 0;
        destroy_bitmap(screen);
        screen = realScreen;
        destroy_bitmap(buffer);
        Logic::TearDown();
    }
};

// As after a slow frame: every due tick runs, then one frame is drawn and
// shown, and the buffer cleared for the next.
TEST_F(Loop, EveryDueTickRunsThenOneFrame) {
    dude d = craftAt(320.0f, 100.0f);
    logic_time = 3;
    Outcome outcome = Outcome::None;
    EXPECT_TRUE(frame_pass(buffer, d, lines, outcome));
    EXPECT_EQ(outcome, Outcome::None);
    EXPECT_EQ(logic_time.load(), 0);
    EXPECT_EQ(d.y, 103.0f);  // falls 0.5, 1.0, 1.5
    // The frame of the third tick: the top of the craft's circle.
    EXPECT_EQ(pixelAt(screen, 320, 93), Rgb({255, 255, 255}));
    EXPECT_EQ(pixelAt(screen, 320, 460), Rgb({255, 255, 255}));
    EXPECT_EQ(pixelAt(buffer, 320, 460), Rgb({0, 0, 0}));
}

// A tick that ends in an outcome leaves the pass at once: the ticks still
// due do not run and no frame is drawn or shown.
TEST_F(Loop, OutcomeLeavesThePassAtOnceWithNoFrame) {
    dude d = craftAt(55.0f, 100.0f);  // 5 from the left wall
    putpixel(buffer, 320, 460, mark);
    logic_time = 3;
    Outcome outcome = Outcome::None;
    EXPECT_TRUE(frame_pass(buffer, d, lines, outcome));
    EXPECT_EQ(outcome, Outcome::Wall);
    EXPECT_EQ(d.y, 100.0f);
    EXPECT_EQ(d.vy, 0.0f);
    EXPECT_EQ(pixelAt(buffer, 320, 460), Rgb({255, 0, 255}));
    EXPECT_EQ(pixelAt(screen, 320, 460), Rgb({0, 0, 255}));
}

TEST_F(Loop, EscOrTheCloseButtonEndsTheLoopBeforeATick) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "ESC" : "close button");
        key[KEY_ESC] = esc;
        close_requested = !esc;
        dude d = craftAt(320.0f, 100.0f);
        logic_time = 2;
        Outcome outcome = Outcome::None;
        EXPECT_FALSE(frame_pass(buffer, d, lines, outcome));
        EXPECT_EQ(logic_time.load(), 2);
        EXPECT_EQ(d.y, 100.0f);
        EXPECT_EQ(pixelAt(screen, 320, 460), Rgb({0, 0, 255}));
    }
}

// A whole flight with the timers counting on their own thread: the free
// fall ends too fast, the outcome screen waits (counts pile up meanwhile),
// and the next flight starts with both counters at 0, where ESC ends it.
TEST_F(Loop, AfterAnOutcomeTheNextFlightStartsWithBothCountersDropped) {
    std::atomic<bool> counting{true};
    std::thread timers([&] {
        for (int n = 0; counting && n < 5000; n++) {
            logic_timer();
            if (n % 3 == 0) score_timer();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (counting) close_requested = true;  // a stuck loop ends here, failing
    });
    int pilingTicks = -1, pilingCounts = -1;
    std::vector<unsigned> rests;
    recordRests(&rests, [&] {
        // The outcome screen's pause: the timers stop, their counts pile up.
        counting = false;
        if (timers.joinable()) timers.join();
        logic_time += 5;
        score_time += 7;
        pilingTicks = logic_time;
        pilingCounts = score_time;
        key[KEY_ESC] = 1;
    });
    run_flights(buffer);
    counting = false;
    if (timers.joinable()) timers.join();
    EXPECT_FALSE(close_requested) << "the loop did not end on ESC";
    EXPECT_EQ(rests, std::vector<unsigned>{400});
    EXPECT_GE(pilingTicks, 5);
    EXPECT_GE(pilingCounts, 7);
    EXPECT_EQ(logic_time.load(), 0);
    EXPECT_EQ(score_time.load(), 0);
}

}  // namespace

// softland's pace read from its window, for the pacing test: its logic
// ticks from the lander's fall, and its clock's counts from the clock's
// text, flight after flight.
//
// A flight with no key falls freely from y = 10: each tick adds 0.5 to its
// downward speed and then its speed to y, so after k ticks its centre lies
// at 10 + 0.25 k (k + 1) and its ring's top row at that, truncated, less
// its radius: a row of its own for every tick from the 2nd on, and the
// 43rd tick meets the ground. Every due tick runs before a picture is
// drawn, so the row a picture shows is the count of ticks since the
// flight began. The clock shows its count of tenths of a second, set to 0
// with each flight. Each flight is a run of its own: its ticks and counts
// start with it. Pictures are read as fast as the test can; under load one
// is now and then seen late, so the period is the one under which the
// sightings were least late (pacing.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pacing.h"
#include "xsession.h"

namespace flights {

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
constexpr int WINDOW_W = 640;
constexpr int LEFT_WALL = 50, RIGHT_WALL = 590, GROUND = 460;
constexpr int RADIUS = 10;
constexpr float START_Y = 10.0f, GRAVITY = 0.5f;
constexpr int LANDING_TICK = 43;  // a free fall's tick that meets the ground
// The logic ticks and the clock's counts a second, the ticks and counts to
// read (over 10 s each), the flights watched at most, how long a flight may
// take to end and the next to start, how far off a rate may be.
constexpr double LOGIC_RATE = 30, CLOCK_RATE = 10;
constexpr int TICKS = 315, COUNTS = 100, MOST_FLIGHTS = 16;
constexpr double FLIGHT_TIMEOUT = 10;
constexpr double LIMIT = 0.02;
// The clock's number, after "Seconds used: " (14 characters of 8 pixels)
// at (20, 40).
constexpr int CLOCK_X = 20 + 14 * 8, CLOCK_Y = 40;
constexpr int CLOCK_COUNTS = 40;  // counts read, more than a free fall lasts
// The outcome message's band, across the middle.
constexpr int MESSAGE_Y = 240, MESSAGE_H = 8, MESSAGE_PIXELS = 50;
// Keys pressed during the outcome's first 0.4 s are dropped: pressed
// again and again, each held this long, until the message goes.
constexpr double KEY_HOLD = 0.3;

// The ring's top row after each tick of a free fall, computed as the game
// moves the lander (float sums).
inline std::vector<int> fallRows() {
    std::vector<int> rows;
    float y = START_Y, vy = 0;
    for (int k = 0; k < LANDING_TICK; k++) {
        rows.push_back(int(y) - RADIUS);
        vy += GRAVITY;
        y += vy;
    }
    return rows;
}

// The clock's number as the game prints it for `count` tenths.
inline Image clockNumber(int count) {
    char text[32];
    snprintf(text, sizeof text, "%f", count / 10.0);
    return renderText(text, GREEN);
}

struct Flights {
    std::vector<TickRun> ticks, counts;
    int flights = 0;  // flights watched to their end
    int offFall = 0;  // pictures whose ring lay on no later tick of the fall
};

class Watcher {
public:
    explicit Watcher(XSession &x) : x_(x), rows_(fallRows()) {
        for (int c = 0; c < CLOCK_COUNTS; c++) numbers_.push_back(clockNumber(c));
    }

    // Watches flights until their ticks span `ticks` ticks and their
    // counts `counts` counts, or `most` flights have ended; each flight
    // may take up to `timeout` s to end, and the next one to start.
    Flights watch(int ticks, int counts, int most, double timeout) {
        Flights seen;
        while (seen.flights < most &&
               (ticksSpanned(seen.ticks) < ticks || ticksSpanned(seen.counts) < counts)) {
            TickRun flightTicks, flightCounts;
            int lastTick = -1;
            bool ended = false;
            for (const double end = now() + timeout; !ended && now() < end && x_.running();) {
                const Image img = x_.grab(0, 0, WINDOW_W, GROUND - 1);
                const double at = now();  // after the picture was read
                if (img.w == 0) return seen;
                if (messageShown(img)) {
                    ended = true;
                    break;
                }
                // A picture caught while it was being shown (part old, part
                // new) may show no ring, or an earlier tick: only a later
                // tick counts.
                const int tick = fallTick(img);
                if (tick < 0 || tick < lastTick) seen.offFall++;
                if (tick > lastTick && tick >= 2) flightTicks.push_back({tick, at});
                lastTick = std::max(lastTick, tick);
                const int count = clockCount(img);
                if (count > 0 && (flightCounts.empty() || count > flightCounts.back().tick))
                    flightCounts.push_back({count, at});
            }
            if (!ended) return seen;
            seen.flights++;
            seen.ticks.push_back(flightTicks);
            seen.counts.push_back(flightCounts);
            if (!nextFlight(timeout)) return seen;
        }
        return seen;
    }

private:
    bool messageShown(const Image &img) const {
        int red = 0;
        for (int y = MESSAGE_Y; y < MESSAGE_Y + MESSAGE_H; y++)
            for (int x = 0; x < img.w; x++) red += img.at(x, y) == RED;
        return red > MESSAGE_PIXELS;
    }

    // The free fall's tick the lander's ring shows (0 for the first two),
    // or -1 when no ring's top lies on a free fall's row.
    int fallTick(const Image &img) const {
        for (int y = 0; y < img.h; y++)
            for (int x = LEFT_WALL + 1; x < RIGHT_WALL; x++) {
                const Rgb c = img.at(x, y);
                if (c.r < 200 || c.g < 200 || c.b < 200) continue;
                for (size_t k = 0; k < rows_.size(); k++)
                    if (rows_[k] == y) return k <= 1 ? 0 : int(k);
                return -1;
            }
        return -1;
    }

    // The clock's count, or -1 when its text is none of the counts read.
    int clockCount(const Image &img) const {
        for (int c = 0; c < CLOCK_COUNTS; c++)
            if (mismatches(img, CLOCK_X, CLOCK_Y, numbers_[c]) == 0) return c;
        return -1;
    }

    // Presses Space until the outcome message goes: the next flight.
    bool nextFlight(double timeout) {
        for (const double end = now() + timeout; now() < end && x_.running();) {
            x_.keyDown(XK_space);
            bool gone = false;
            for (const double held = now() + KEY_HOLD; !gone && now() < held;)
                gone = !messageShown(x_.grab(0, 0, WINDOW_W, GROUND - 1));
            x_.keyUp(XK_space);
            if (gone) return true;
        }
        return false;
    }

    XSession &x_;
    std::vector<int> rows_;
    std::vector<Image> numbers_;
};

// Watches the game started in `x` until its flights span TICKS ticks and
// COUNTS counts: each rate they show lies within LIMIT of its own.
inline void expectPace(XSession &x, const std::string &where) {
    Watcher watcher(x);
    const Flights seen = watcher.watch(TICKS, COUNTS, MOST_FLIGHTS, FLIGHT_TIMEOUT);
    ASSERT_FALSE(seen.ticks.empty()) << "no free fall seen";
    const double tickPeriod = promptPeriod(seen.ticks, 1 / LOGIC_RATE);
    const double countPeriod = promptPeriod(seen.counts, 1 / CLOCK_RATE);
    const double ticks = 1 / tickPeriod, counts = 1 / countPeriod;
    printf("softland%s: %.3f ticks a second (30 expected) over %d ticks, the clock %.3f counts "
           "a second (10 expected) over %d counts; %d flights, %d pictures off the fall; the "
           "latest tick %.0f ms after the promptest, the latest count %.0f ms\n",
           where.c_str(), ticks, ticksSpanned(seen.ticks), counts, ticksSpanned(seen.counts),
           seen.flights, seen.offFall, 1000 * largestLag(seen.ticks, tickPeriod),
           1000 * largestLag(seen.counts, countPeriod));
    testing::Test::RecordProperty("ticks_per_second", std::to_string(ticks));
    testing::Test::RecordProperty("clock_counts_per_second", std::to_string(counts));
    EXPECT_GE(ticksSpanned(seen.ticks), TICKS);
    EXPECT_GE(ticksSpanned(seen.counts), COUNTS);
    EXPECT_NEAR(ticks, LOGIC_RATE, LIMIT * LOGIC_RATE);
    EXPECT_NEAR(counts, CLOCK_RATE, LIMIT * CLOCK_RATE);
}

}  // namespace flights

// The pace fit that the window and Wine pace tests rest on: sightings of
// ticks, most of them late by a random amount, in runs with starts of their
// own, give back the period the ticks came at.
#include <gtest/gtest.h>

#include <random>

#include "pacing.h"

namespace {

constexpr double NOMINAL = 0.033;
// A picture is seen up to this late after its tick (s), and one in
// PROMPT_EVERY sightings comes at once.
constexpr double MOST_LATE = 0.040;
constexpr int PROMPT_EVERY = 5;

// `runs` runs of `ticks` ticks at `period` s, started at scattered times,
// each tick seen once, late by a random amount (fixed seed).
std::vector<TickRun> sightings(double period, int runs, int ticks) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0, MOST_LATE);
    std::vector<TickRun> all;
    for (int r = 0; r < runs; r++) {
        const double start = 10.0 * r + late(random);
        TickRun run;
        for (int t = 0; t < ticks; t++)
            run.push_back({t, start + t * period + (t % PROMPT_EVERY ? late(random) : 0)});
        all.push_back(run);
    }
    return all;
}

}  // namespace

// The true period, whether the timer is right or 1 ms off either way.
TEST(PaceFit, LateSightingsGiveBackThePeriod) {
    for (double period : {0.032, 0.033, 0.034}) {
        SCOPED_TRACE(period);
        const std::vector<TickRun> runs = sightings(period, 10, 30);
        EXPECT_NEAR(promptPeriod(runs, NOMINAL), period, period / 1000);
        EXPECT_EQ(ticksSpanned(runs), 10 * 29);
        EXPECT_LE(largestLag(runs, period), MOST_LATE);
    }
}

// A period outside the search is clipped to its edge: the test then
// fails on the rate rather than pass on a wrong fit.
TEST(PaceFit, APeriodOutsideTheSearchGivesItsEdge) {
    const std::vector<TickRun> runs = sightings(NOMINAL * 1.5, 4, 30);
    EXPECT_NEAR(promptPeriod(runs, NOMINAL), NOMINAL * (1 + PERIOD_SEARCH), NOMINAL / 1000);
}

// A run seen once spans no tick and moves nothing; empty runs are skipped.
TEST(PaceFit, EmptyAndSingleSightingRunsAreLeftOut) {
    std::vector<TickRun> runs = sightings(NOMINAL, 3, 30);
    runs.push_back({});
    runs.push_back({{5, 100.0}});
    EXPECT_EQ(ticksSpanned(runs), 3 * 29);
    EXPECT_NEAR(promptPeriod(runs, NOMINAL), NOMINAL, NOMINAL / 1000);
}

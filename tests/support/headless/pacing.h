// A game's tick period read from what its window shows: ticks counted from
// its pictures, each with the time it was first seen, in runs, and the
// period that fits them.
#pragma once
#include <vector>

// One tick count seen on the screen, and when (seconds, on now()'s clock).
struct TickSeen {
    int tick;
    double at;
};
// Ticks counted from a start of their own (a flight, say), in the order
// they were seen.
using TickRun = std::vector<TickSeen>;

// The ticks the runs span, each run from its first count to its last.
int ticksSpanned(const std::vector<TickRun> &runs);

// How far from the expected period the fit looks (a fraction): wide of
// the 2 % a test allows, so that a timer off by more is seen, not clipped.
constexpr double PERIOD_SEARCH = 0.1;

// The period (s) within `range` (a fraction) of `nominal` under which the
// runs' ticks were seen least late in all: each sighting comes after its
// tick (the picture drawn, shown and read back), never before, so each
// run's start is its promptest sighting, and a sighting made late now and
// then moves the period no more than a prompt one does. Times must be
// taken after the picture was read.
double promptPeriod(const std::vector<TickRun> &runs, double nominal,
                    double range = PERIOD_SEARCH);

// The latest sighting (s), with ticks of `period` s: how much later than
// its run's promptest one it came.
double largestLag(const std::vector<TickRun> &runs, double period);

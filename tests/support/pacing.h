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
// Ticks counted from a start of their own (a flight, a stretch of play
// seen without a doubt), in the order they were seen.
using TickRun = std::vector<TickSeen>;

// The period (s) that fits the runs best: least squares with one slope for
// all and a start of its own for each run, so that a picture seen late now
// and then weighs little. 0 when the runs hold fewer than two ticks apart.
double fittedPeriod(const std::vector<TickRun> &runs);

// The ticks the runs span, each run from its first count to its last.
int ticksSpanned(const std::vector<TickRun> &runs);

// The latest sighting (s), with ticks of `period` s: how much later than
// its run's promptest one it came.
double largestLag(const std::vector<TickRun> &runs, double period);

// Times at which a picture changed, each some ticks after the last, and
// late by however long the picture took to show and be seen: the lattice
// of ticks that fits them, found without counting gap by gap (a count
// chained from gap to gap would carry each late sighting's error on).
struct Lattice {
    double period = 0;     // s, the best within the range searched
    double coherence = 0;  // 1 when every time lies on the lattice, near 0 when none does
    double start = 0;      // s, the time of its tick 0
    TickRun run;           // each time with its tick on the lattice (the earliest for a tick)
};
// Searches periods within `range` (a fraction) of `nominal`, in steps
// finer than the times can tell apart.
Lattice fitLattice(const std::vector<double> &times, double nominal, double range);

// The period (s) within `range` (a fraction) of `nominal` under which the
// runs' ticks were seen least late in all: each sighting comes after its
// tick (the picture drawn, shown and read back), never before, so each
// run's start is its promptest sighting, and a sighting made late now and
// then moves the period no more than a prompt one does. Times must be
// taken after the picture was read.
double promptPeriod(const std::vector<TickRun> &runs, double nominal, double range);

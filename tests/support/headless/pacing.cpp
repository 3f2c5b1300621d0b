#include "pacing.h"

#include <algorithm>

namespace {
// A run's start under ticks of `period` s: its promptest sighting's time
// less its ticks.
double startOf(const TickRun &run, double period) {
    double start = run.front().at - run.front().tick * period;
    for (const TickSeen &s : run) start = std::min(start, s.at - s.tick * period);
    return start;
}

// Calls `each` with every sighting's lag after its run's start.
template <class Each>
void forEachLag(const std::vector<TickRun> &runs, double period, Each each) {
    for (const TickRun &run : runs) {
        if (run.empty()) continue;
        const double start = startOf(run, period);
        for (const TickSeen &s : run) each(s.at - s.tick * period - start);
    }
}

// The sightings' total lag after their runs' starts.
double totalLag(const std::vector<TickRun> &runs, double period) {
    double total = 0;
    forEachLag(runs, period, [&](double lag) { total += lag; });
    return total;
}
}  // namespace

int ticksSpanned(const std::vector<TickRun> &runs) {
    int ticks = 0;
    for (const TickRun &run : runs)
        if (!run.empty()) ticks += run.back().tick - run.front().tick;
    return ticks;
}

double promptPeriod(const std::vector<TickRun> &runs, double nominal, double range) {
    // Steps of a ten-thousandth of the period, far below what 2 % asks.
    const double step = nominal / 10000;
    double best = 0, least = 0;
    for (double p = nominal * (1 - range); p <= nominal * (1 + range); p += step) {
        const double lag = totalLag(runs, p);
        if (best == 0 || lag < least) {
            best = p;
            least = lag;
        }
    }
    return best;
}

double largestLag(const std::vector<TickRun> &runs, double period) {
    double largest = 0;
    forEachLag(runs, period, [&](double lag) { largest = std::max(largest, lag); });
    return largest;
}

#include "pacing.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
// The mean tick and time of a run.
void means(const TickRun &run, double *tick, double *at) {
    *tick = 0;
    *at = 0;
    for (const TickSeen &s : run) {
        *tick += s.tick;
        *at += s.at;
    }
    *tick /= run.size();
    *at /= run.size();
}
}  // namespace

double fittedPeriod(const std::vector<TickRun> &runs) {
    double num = 0, den = 0;
    for (const TickRun &run : runs) {
        if (run.empty()) continue;
        double k, t;
        means(run, &k, &t);
        for (const TickSeen &s : run) {
            num += (s.tick - k) * (s.at - t);
            den += (s.tick - k) * (s.tick - k);
        }
    }
    return den > 0 ? num / den : 0;
}

int ticksSpanned(const std::vector<TickRun> &runs) {
    int ticks = 0;
    for (const TickRun &run : runs)
        if (!run.empty()) ticks += run.back().tick - run.front().tick;
    return ticks;
}

double largestLag(const std::vector<TickRun> &runs, double period) {
    double largest = 0;
    for (const TickRun &run : runs) {
        if (run.empty()) continue;
        double start = run.front().at - run.front().tick * period, latest = start;
        for (const TickSeen &s : run) {
            start = std::min(start, s.at - s.tick * period);
            latest = std::max(latest, s.at - s.tick * period);
        }
        largest = std::max(largest, latest - start);
    }
    return largest;
}

namespace {
// The times' sum of unit vectors at their phases for this period.
std::complex<double> phaseSum(const std::vector<double> &times, double period) {
    std::complex<double> sum = 0;
    for (double t : times) sum += std::polar(1.0, 2 * M_PI * (t - times.front()) / period);
    return sum;
}
}  // namespace

Lattice fitLattice(const std::vector<double> &times, double nominal, double range) {
    Lattice best;
    if (times.size() < 2) return best;
    // A step of a tenth of the period's own uncertainty over the span.
    const double span = times.back() - times.front();
    const double step = nominal * nominal / span / 10;
    std::complex<double> bestSum = 0;
    for (double p = nominal * (1 - range); p <= nominal * (1 + range); p += step) {
        const std::complex<double> sum = phaseSum(times, p);
        if (std::abs(sum) > std::abs(bestSum)) {
            bestSum = sum;
            best.period = p;
        }
    }
    best.coherence = std::abs(bestSum) / times.size();
    // The lattice's offset from the first time: the mean phase.
    best.start = times.front() + std::arg(bestSum) / (2 * M_PI) * best.period;
    for (double t : times) {
        const int tick = int(std::lround((t - best.start) / best.period));
        if (best.run.empty() || tick > best.run.back().tick) best.run.push_back({tick, t});
    }
    return best;
}

namespace {
// The sightings' total lag after their runs' promptest one, with ticks of
// `period` s.
double totalLag(const std::vector<TickRun> &runs, double period) {
    double total = 0;
    for (const TickRun &run : runs) {
        if (run.empty()) continue;
        double start = run.front().at - run.front().tick * period;
        for (const TickSeen &s : run) start = std::min(start, s.at - s.tick * period);
        for (const TickSeen &s : run) total += s.at - s.tick * period - start;
    }
    return total;
}
}  // namespace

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

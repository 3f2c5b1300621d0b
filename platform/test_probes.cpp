// The test probes' variables.
#include "test_probes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Variable {
    Probe probe;
    const char *name;
};
const Variable VARIABLES[] = {
    {Probe::MillisecondTimer, "ARCADE_PROBE_MILLISECOND_TIMER"},
};

}  // namespace

bool probeOn(Probe probe) {
    for (const Variable &v : VARIABLES)
        if (v.probe == probe) return std::getenv(v.name) != nullptr;
    return false;
}

void probeLine(Probe probe, const char *line) {
    if (!probeOn(probe)) return;
    const std::string text = std::string(line) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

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
    {Probe::VirtualPad, "ARCADE_PROBE_VIRTUAL_PAD"},
};

const char *variableOf(Probe probe) {
    // A probe without a row here yields null, which probeOn treats as off.
    for (const Variable &v : VARIABLES)
        if (v.probe == probe) return v.name;
    return nullptr;
}

}  // namespace

// Being set is enough, whatever the value. The environment is read on each call, so a test may
// switch a probe while running.
bool probeOn(Probe probe) {
    const char *name = variableOf(probe);
    return name != nullptr && std::getenv(name) != nullptr;
}

const char *probeValue(Probe probe) {
    const char *name = variableOf(probe);
    const char *value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

void probeLine(Probe probe, const char *line) {
    if (!probeOn(probe)) return;
    // Flushed at once, so a test reading the output through a pipe needn't wait.
    const std::string text = std::string(line) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

// The games' Windows builds under Wine, for the tests: the command line that
// runs one in the test prefix, and the end of the prefix's processes.
#pragma once

#include <string>
#include <vector>

// The loader with the program, in the prefix booted for this test run, with
// Wine's debug channels set to `debug` (its own messages off by default).
std::vector<std::string> wineCommand(const std::string &exe, const std::string &debug = "-all");

// Ends whatever still runs in the prefix and waits until its server has
// gone, so that the next test starts afresh on its own X server.
void endWine();

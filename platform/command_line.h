// The command line as a Debian user expects of a game: --help and --version
// answer on standard output without a display; any other argument is
// ignored, as the games take no options.
#pragma once

#include <optional>

// What --help and --version print for one game. The help text is made from
// the game's manual page at build time (GAME_usage.h), so the two agree.
struct ProgramUsage {
    const char *name;
    const char *help;
};

// Call first in main, before the game library starts. Answers --help or
// --version (the first of them given, before any "--") and returns the
// status to end with: 0, or 1 when standard output could not be written.
// Returns nothing when the game should start.
std::optional<int> answerCommandLine(int argc, char **argv, const ProgramUsage &usage);

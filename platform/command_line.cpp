#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef ARCADE_VERSION
#error "ARCADE_VERSION must be defined (from debian/changelog)"
#endif

namespace {

enum class Request { Play, Help, Version };

// The first of --help and --version wins; "--" ends the options.
Request requestOf(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0) return Request::Help;
        if (std::strcmp(argv[i], "--version") == 0) return Request::Version;
    }
    return Request::Play;
}

// A full disk or a closed pipe must not pass for success: the text is
// flushed here and a failed write ends with status 1 and one line on stderr.
int finishOutput(const char *program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "write error");
    return 1;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char **argv, const ProgramUsage &usage) {
    switch (requestOf(argc, argv)) {
    case Request::Help:
        std::fputs(usage.help, stdout);
        return finishOutput(usage.name);
    case Request::Version:
        std::printf("%s %s\n", usage.name, ARCADE_VERSION);
        return finishOutput(usage.name);
    case Request::Play:
        break;
    }
    return std::nullopt;
}

#include "wine.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Wine's own settings for every run: the test prefix, no offer to install
// the .NET and HTML engines, which the games do not use, and no menu
// builder, which would write into this machine's menus.
std::vector<std::string> environment(const std::string &debug) {
    return {"/usr/bin/env", "WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=" + debug,
            "WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d"};
}

void run(std::vector<std::string> argv) {
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
}

}  // namespace

std::vector<std::string> wineCommand(const std::string &exe, const std::string &debug) {
    std::vector<std::string> argv = environment(debug);
    argv.push_back(WINE_LOADER);
    argv.push_back(exe);
    return argv;
}

void endWine() {
    std::vector<std::string> kill = environment("-all");
    kill.push_back(WINE_SERVER);
    std::vector<std::string> wait = kill;
    kill.push_back("-k");
    wait.push_back("-w");
    run(kill);
    run(wait);
}

// Child processes of the tests (X servers, desktops, the games, the tools
// that drive them): started, waited for, and ended. Every child ends with
// the test process however that ends: a watcher of the test's own kills
// what is left once the test process is gone, killed by a time-out
// included.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct Child {
    Child(std::vector<std::string> argv, std::vector<std::string> env = {},
          std::string output = "/dev/null", bool ownGroup = false)
        : argv(std::move(argv)), env(std::move(env)), output(std::move(output)),
          ownGroup(ownGroup) {}
    std::vector<std::string> argv;
    // Variables set ("NAME=value") or removed ("NAME") for it.
    std::vector<std::string> env;
    // The file that takes its stdout and stderr.
    std::string output = "/dev/null";
    // In a process group of its own, ended as a whole (a desktop and what
    // it starts).
    bool ownGroup = false;
};

// Starts the child, with the end signals at their defaults and unblocked,
// as a desktop starts a program (a background job of a script would ignore
// SIGINT): its process id, or -1.
int startChild(const Child &child);

// Waits up to `timeout` s for the child to end: its exit status, 128 +
// signal, or -1 while it still runs. `raw` gets waitpid's own status.
int waitChild(int pid, double timeout, int *raw = nullptr);

// Ends the child (its whole group, when it has one of its own): SIGTERM,
// then SIGKILL after `grace` s (0: at once); waits for it.
void endChild(int pid, double grace = 5);

// Runs the child to its end: its status, or -1 when it outran `timeout` s
// (it is then killed).
int runChild(const Child &child, double timeout);

// A file under /tmp for a child's output, made empty; the caller removes it.
std::string tempFile(const char *prefix = "arcade-output");

// A whole file's contents ("" when it cannot be read).
std::string readFile(const std::string &path);

void sleepSeconds(double s);

// Seconds on a steady clock.
double now();

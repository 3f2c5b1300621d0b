#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string tempFile(const char *prefix) {
    std::string path = std::string("/tmp/") + prefix + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

const double POLL_S = 0.01;
// How long a child killed with SIGKILL is waited for.
const double KILL_WAIT = 5;

// --- The watcher --------------------------------------------------------------
// A process of its own, in a group of its own (so that a signal to the
// test's group leaves it be), told through a pipe which children run: "+P
// pid" or "+G pgid" as they start, "- pid" once they are gone. When the
// pipe closes, the test process has ended: it kills what is left. Only the
// test process holds the pipe's writing end (it is closed on exec).
int watcherPipe = -1;

void watch(int fd) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
    std::map<int, bool> running;  // pid -> a group of its own
    FILE *in = fdopen(fd, "r");
    char kind;
    int pid;
    while (in && fscanf(in, " %c", &kind) == 1) {
        if (kind == '+') {
            char what;
            if (fscanf(in, " %c %d", &what, &pid) == 2) running[pid] = what == 'G';
        } else if (fscanf(in, " %d", &pid) == 1) {
            running.erase(pid);
        }
    }
    for (const auto &[id, group] : running) kill(group ? -id : id, SIGKILL);
    _exit(0);
}

void startWatcher() {
    if (watcherPipe >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Nothing of the test's own: a pipe it reads to its end (an X
        // server's -displayfd) must not stay open here.
        const int in = 3;
        dup2(fds[0], in);
        close_range(in + 1, ~0U, 0);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
        watch(in);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return;
    }
    watcherPipe = fds[1];
}

void tellWatcher(const std::string &line) {
    if (watcherPipe < 0) return;
    const std::string out = line + "\n";
    if (write(watcherPipe, out.data(), out.size()) < 0) perror("the children's watcher");
}

// Children started and not yet reaped: whether each has a group of its own.
std::map<int, bool> &started() {
    static std::map<int, bool> children;
    return children;
}

int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int startChild(const Child &child) {
    if (child.argv.empty()) return -1;
    std::vector<char *> args;
    for (const std::string &a : child.argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // Made before the fork: the watcher must exist before the child does.
    startWatcher();
    pid_t pid = fork();
    if (pid == 0) {
        if (child.ownGroup) setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
        for (const std::string &e : child.env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        int out = open(child.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    // Set here too, so that the group exists before anything signals it.
    if (child.ownGroup) setpgid(pid, pid);
    started()[pid] = child.ownGroup;
    tellWatcher(std::string("+") + (child.ownGroup ? "G " : "P ") + std::to_string(pid));
    return pid;
}

int waitChild(int pid, double timeout, int *raw) {
    if (pid <= 0) return -1;
    const double end = now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (raw) *raw = status;
            // A group may outlive its leader: it stays watched until
            // endChild has ended it.
            auto it = started().find(pid);
            if (it != started().end() && !it->second) {
                started().erase(it);
                tellWatcher("- " + std::to_string(pid));
            }
            return decode(status);
        }
        if (now() >= end) return -1;
        sleepSeconds(POLL_S);
    }
}

void endChild(int pid, double grace) {
    if (pid <= 0) return;
    auto it = started().find(pid);
    const bool group = it != started().end() && it->second;
    const int target = group ? -pid : pid;
    kill(target, SIGTERM);
    if (waitChild(pid, grace) < 0) {
        kill(target, SIGKILL);
        waitChild(pid, KILL_WAIT);
    }
    if (group) {
        // What the leader started and left behind (a bus's services).
        kill(target, SIGKILL);
        started().erase(pid);
        tellWatcher("- " + std::to_string(pid));
    }
}

int runChild(const Child &child, double timeout) {
    const int pid = startChild(child);
    if (pid < 0) return -1;
    const int status = waitChild(pid, timeout);
    if (status < 0) endChild(pid, 0);
    return status;
}

#include "one_connection_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

const size_t CHUNK = 65536;

// A socket's address: the file `path`, or the abstract name an X
// server on Linux also listens on.
socklen_t addressOf(const std::string &path, bool abstract, sockaddr_un *address) {
    *address = {};
    address->sun_family = AF_UNIX;
    const size_t at = abstract ? 1 : 0;
    snprintf(address->sun_path + at, sizeof address->sun_path - at, "%s", path.c_str());
    return socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
}

int bound(const std::string &path, bool abstract) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address;
    const socklen_t size = addressOf(path, abstract, &address);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The session's server, as Xlib reaches it: its abstract name first.
int connectTo(const std::string &path) {
    for (bool abstract : {true, false}) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address;
        const socklen_t size = addressOf(path, abstract, &address);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), size) == 0) return fd;
        if (fd >= 0) close(fd);
    }
    return -1;
}

// A free display number from `first` on (of `count`), held by a lock
// file as an X server holds it, and by its abstract socket name (bound,
// never listening: a client that tries it first goes on to the file), with
// the file's socket listening (`backlog`). False when none was free.
bool claimDisplay(int first, int count, int backlog, int *listener, int *abstract,
                  std::string *name, std::string *path, std::string *lock) {
    for (int n = first; n < first + count; n++) {
        const std::string lockFile = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socketFile = "/tmp/.X11-unix/X" + std::to_string(n);
        int fd = open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (fd < 0) continue;
        const std::string pid = std::to_string(getpid()) + "\n";
        bool locked = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
        close(fd);
        *abstract = locked ? bound(socketFile, true) : -1;
        *listener = *abstract >= 0 ? bound(socketFile, false) : -1;
        if (*listener < 0 || listen(*listener, backlog) != 0) {
            for (int *open : {listener, abstract})
                if (*open >= 0) {
                    close(*open);
                    *open = -1;
                }
            unlink(lockFile.c_str());
            continue;
        }
        *lock = lockFile;
        *path = socketFile;
        *name = ":" + std::to_string(n);
        return true;
    }
    return false;
}

}  // namespace

OneConnectionDisplay::OneConnectionDisplay(const XSession &x) {
    const std::string upstream = "/tmp/.X11-unix/X" + x.displayName().substr(1);
    claimDisplay(FIRST_NUMBER, NUMBERS, 1, &listener_, &abstract_, &name_, &path_, &lock_);
    if (!name_.empty() && pipe(stop_) == 0)
        thread_ = std::thread([this, upstream] { relay(upstream); });
}

OneConnectionDisplay::~OneConnectionDisplay() {
    if (thread_.joinable()) {
        if (write(stop_[1], "x", 1) < 0) {
            // the thread ends with its connection anyway
        }
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    closeAll();
    if (!path_.empty()) unlink(path_.c_str());
    if (!lock_.empty()) unlink(lock_.c_str());
}

void OneConnectionDisplay::closeAll() {
    for (int *fd : {&listener_, &abstract_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

bool OneConnectionDisplay::readable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
}

void OneConnectionDisplay::relay(const std::string &upstream) {
    if (!readable(listener_)) return;
    int client = accept(listener_, nullptr, nullptr);
    // Gone for any later connection.
    closeAll();
    unlink(path_.c_str());
    if (client < 0) return;
    taken_++;
    int server = connectTo(upstream);
    // Bytes both ways until either side closes.
    char buffer[CHUNK];
    for (bool open = server >= 0; open;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 3, -1) <= 0 || fds[2].revents) break;
        for (int i = 0; i < 2 && open; i++) {
            if (!fds[i].revents) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            open = n > 0 && write(fds[1 - i].fd, buffer, n) == n;
        }
    }
    if (server >= 0) close(server);
    close(client);
}

UnansweringDisplay::UnansweringDisplay() {
    // Up to a game's five tries waiting at once, and more.
    claimDisplay(FIRST_NUMBER, NUMBERS, 8, &listener_, &abstract_, &name_, &path_, &lock_);
    if (name_.empty() || pipe(stop_) != 0) return;
    // Every connection taken and held, unread, until the end.
    thread_ = std::thread([this] {
        std::vector<int> held;
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) <= 0 || fds[1].revents) break;
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            held.push_back(client);
            taken_++;
        }
        for (int fd : held) close(fd);
    });
}

UnansweringDisplay::~UnansweringDisplay() {
    if (thread_.joinable()) {
        if (write(stop_[1], "x", 1) < 0) {
            // the thread then ends at the next connection
        }
        thread_.join();
    }
    for (int fd : {stop_[0], stop_[1], listener_, abstract_})
        if (fd >= 0) close(fd);
    if (!path_.empty()) unlink(path_.c_str());
    if (!lock_.empty()) unlink(lock_.c_str());
}

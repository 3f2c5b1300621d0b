// A display that takes one connection, handed on to the server of the
// session it was made for, and is gone for every later one: a display lost
// between a game's first look at it and the library's own start.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "xsession.h"

class OneConnectionDisplay {
public:
    explicit OneConnectionDisplay(const XSession &x);
    ~OneConnectionDisplay();
    OneConnectionDisplay(const OneConnectionDisplay &) = delete;
    OneConnectionDisplay &operator=(const OneConnectionDisplay &) = delete;
    // ":N", or "" when no display could be made.
    const std::string &name() const { return name_; }
    // Connections taken so far (at most one).
    int taken() const { return taken_; }

private:
    static const int FIRST_NUMBER = 700, NUMBERS = 100;

    void closeAll();
    // Waits for `fd` to be readable; false once asked to stop.
    bool readable(int fd);
    void relay(const std::string &upstream);

    int listener_ = -1, abstract_ = -1;
    int stop_[2] = {-1, -1};
    std::string name_, path_, lock_;
    std::atomic<int> taken_{0};
    std::thread thread_;
};

// A display that takes every connection and never answers one: a server
// that lost them in a reset. A game must tell it cannot open it, not wait.
class UnansweringDisplay {
public:
    UnansweringDisplay();
    ~UnansweringDisplay();
    UnansweringDisplay(const UnansweringDisplay &) = delete;
    UnansweringDisplay &operator=(const UnansweringDisplay &) = delete;
    // ":N", or "" when no display could be made.
    const std::string &name() const { return name_; }
    // Connections taken so far.
    int taken() const { return taken_; }

private:
    static const int FIRST_NUMBER = 800, NUMBERS = 100;

    int listener_ = -1, abstract_ = -1;
    int stop_[2] = {-1, -1};
    std::string name_, path_, lock_;
    std::atomic<int> taken_{0};
    std::thread thread_;
};

// A pad that a test plays a game with: the virtual game controller of the
// test probe ARCADE_PROBE_VIRTUAL_PAD (platform/sdl/virtual_pad.h), driven
// through the file the game follows; and the checks every game's pad shares.
#pragma once
#include <string>

#include "game_window.h"
#include "xsession.h"

// How long a game may take to take a command on a busy machine.
const double PAD_COMMAND_WAIT = 10;

class TestPad {
public:
    // Makes the file and names it to every game launched while this lives.
    TestPad();
    ~TestPad();
    // A new, empty file for the next game launched: a game follows its file
    // from the start, and a file's commands are its game's.
    void renew();
    TestPad(const TestPad &) = delete;
    TestPad &operator=(const TestPad &) = delete;

    // Appends `command` ("attach", "axis leftx -32767", "button a 1", ...)
    // and waits until the game in `x` says it took it: false when it
    // refused it or did not answer within PAD_COMMAND_WAIT.
    [[nodiscard]] bool send(XSession &x, const std::string &command);
    // Waits until the game in `x` said its pads play its window (`in`) or
    // not: false when it did not within PAD_COMMAND_WAIT.
    [[nodiscard]] bool waitForFocus(XSession &x, bool in);

private:
    std::string path_;
};

// Starts the game on the desktop (startOnDesktop), waits until keys reach
// its window and attaches the pad. Fails the test when it cannot.
void startWithPad(XSession &x, TestPad &pad, const GameWindow &game);

// Attached once the game shows its window, the pad's Start ends the game
// with status 0, as Esc does.
void expectStartEndsTheGame(const GameWindow &game);

// While the pointer is out of the window (the focus follows it, no window
// manager), Start held on a pad ends nothing; back over the window, the
// same hold ends the game.
void expectPadPlaysOnlyTheFocusedWindow(const GameWindow &game);

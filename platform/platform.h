// What every game needs from its platform besides its play: its own name
// and icon, its size kept, an orderly end when the display goes away, when
// the display's server reports an error or when a signal asks it to go, and
// one wording for a failed start. One interface; each platform implements it
// in its own folder (x11/, windows/, web/), which the build picks.
#pragma once

#include <atomic>
#include <cstdlib>
#include <string>

// Steps of a game's start-up that can fail, each reported in the same words
// by every game.
enum class StartFailure {
    Display,      // setUpPlatform: the display not reached
    Library,      // install_allegro / allegro_init
    ColourDepth,  // desktop_color_depth
    Window,       // set_gfx_mode
    Keyboard,
    Mouse,
    Timer,        // install_timer
    GameTimer,    // install_int / install_int_ex
    BackBuffer,   // create_bitmap
};

// Call first, before the library starts. Gives the window the class
// `program` and its icon, makes the loss of the display or an X error end
// the program with status 1 and one line on stderr naming `program`, and
// holds SIGTERM, SIGINT and SIGHUP back until setUpWindow. False when the
// display cannot be reached: the caller then ends the start as every failed
// step does, with fail(StartFailure::Display), before the library starts.
// Where there is no display to reach only the name is kept.
bool setUpPlatform(const char *program);

// Opens the game's window: set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0,
// 0), and on Windows, when DirectDraw cannot open it, the library's GDI
// driver before giving up. Returns set_gfx_mode's result; on Windows a
// failure's allegro_error gives both drivers' reasons.
int openGameWindow(int w, int h);

// Call right after openGameWindow has opened the window. Sets the close
// button's callback, the window's title and identity for window managers,
// starts keeping the window at the game's size, and makes SIGTERM, SIGINT
// and SIGHUP call `requestClose` too: the game ends the way a close does,
// and main then calls endIfSignalled. `requestClose` runs in a signal
// handler, so it must only set a lock-free atomic flag.
void setUpWindow(void (*requestClose)());
static_assert(std::atomic<bool>::is_always_lock_free, "a close flag is set in a signal handler");

// Call once the game has undone what it changed, just before main returns.
// When a signal asked the game to end, shuts the library down and ends the
// process by that signal (status 128 + n as the shell shows it); otherwise
// returns.
void endIfSignalled();

// The millisecond timer: a game that paces itself with the library's timer
// and rests 1 ms after each frame needs both at millisecond resolution. Hold
// it once the game's timer is to be installed and release it on every way
// out. Windows raises the system timer's resolution meanwhile; the kernel's
// timers on X11 and the page's clock have it already.
void holdMillisecondTimer();
void releaseMillisecondTimer();

// Tells why the start failed, in the one line startFailureLine makes (the
// reason being the library's allegro_error; for Display, what setUpPlatform
// found), where a player reads it: on stderr, and on Windows in a message
// box too. Returns; the caller then exits with status 1. A display lost
// meanwhile is told as lost, and ends the program as a loss does once the
// game runs.
void reportStartFailure(StartFailure what);

// The start-failure exit every game's main takes: reportStartFailure(what),
// then the status to exit with (EXIT_FAILURE).
inline int fail(StartFailure what) {
    reportStartFailure(what);
    return EXIT_FAILURE;
}

// waitForTick(): waits until a tick may be due. Each platform's folder
// defines it in its tick_wait.h, inline where it does nothing, so that on a
// desktop a loop calling it stays the bare busy poll.
#include "tick_wait.h"

// The same on every platform (report_lines.cpp) -------------------------------
// Every line a failed start may write is worded there, the ends a running
// game shares with it (the display lost, an X error) too, so that both say
// the same.

// The line reportStartFailure writes (with its newline): "PROGRAM: WHAT:
// REASON", given the library's reason (may be empty; then a plain one), cut
// to a sensible length.
std::string startFailureLine(const char *program, StartFailure what, const char *libraryReason);

// Why the display named `display` was not reached: no name given, no
// answer, or the server's refusal (`said`: its words), of the authorisation
// or another. The line StartFailure::Display is told by.
enum class Unreached { NoName, NoAnswer, Authorisation, Refusal };
std::string unreachedDisplayLine(const char *program, Unreached why, const char *display,
                                 const char *said);
// The display's connection lost; an X protocol error (the server's text for
// it, and the request's name).
std::string lostDisplayLine(const char *program, const char *display);
std::string xErrorLine(const char *program, const char *display, const char *error,
                       const char *request);

// Longest outside value (DISPLAY, the library's reason, the server's) that a
// report repeats whole.
constexpr unsigned EXCERPT_LIMIT = 120;

// `text` made safe for one line of a report: control characters become
// '?', and anything past `limit` bytes is cut (never inside a UTF-8
// character) and marked with "...".
std::string oneLineExcerpt(const char *text, unsigned limit = EXCERPT_LIMIT);

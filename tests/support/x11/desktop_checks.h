// Checks every game passes on the desktops players run: under window
// managers, and on Xwayland under nested Wayland compositors.
#pragma once
#include <gtest/gtest.h>

#include "desktops.h"
#include "end_checks.h"
#include "failed_start_checks.h"
#include "game_window.h"
#include "start_checks.h"

// Under a window manager: the window's class and icon (expectIdentity).
void expectIdentityUnder(WindowManager::Kind kind, const GameWindow &game,
                         const std::string &iconPpm, const std::string &iconPgm);
// Closed through the manager (wmctrl -c), the game ends with status 0.
void expectCloseThroughTheManagerEndsWithZero(WindowManager::Kind kind, const GameWindow &game);
// Made fullscreen or maximised through the manager, the window comes back
// to the game's size, its state cleared, and shows the picture.
void expectTheWindowKeepsTheGameSize(WindowManager::Kind kind, const GameWindow &game);
// Made fullscreen before it shows (its state set before it is mapped), the
// window comes back to the game's size once the game runs.
void expectTheWindowKeepsTheGameSizeFromTheStart(WindowManager::Kind kind,
                                                  const GameWindow &game);
// Minimised and restored, the window shows the picture again, and ESC
// still ends the game with status 0.
void expectMinimiseAndRestoreShowThePicture(WindowManager::Kind kind, const GameWindow &game);

// On Xwayland under the compositor: the picture shows on its output, a
// click into the window brings the keys to it and ESC ends the game with
// status 0.
void expectPlayOnXwayland(NestedCompositor::Kind kind, const GameWindow &game);
// The compositor's close button ends the game with status 0.
void expectTheTitleBarCloseEndsWithZero(NestedCompositor::Kind kind, const GameWindow &game);
// The compositor ended under the game, `runs` times at different moments,
// by SIGTERM and SIGKILL in turn: status 1 and one line naming the game,
// every time.
void expectOrderlyEndWhenTheCompositorIsKilled(NestedCompositor::Kind kind,
                                               const GameWindow &game, int runs);

// Test parameter names: the desktop's name.
std::string desktopName(const ::testing::TestParamInfo<WindowManager::Kind> &info);
std::string desktopName(const ::testing::TestParamInfo<NestedCompositor::Kind> &info);

// A game's ends from outside and its starts, each game's alike, as its
// tests of suite Desktop: the window destroyed by another client or the
// game's connection ended, at moments spread over the first second; the
// starts that fail before any window; and, on a server that resets when
// its last client leaves, another client that only reads the windows never
// breaks a start, and a start whose client is ended as its window first
// shows tells the display lost.
#define DESKTOP_END_AND_START_TESTS(game)                                                         \
    TEST(Desktop, WindowEndedFromOutsideEndsWithStatusOneAndOneLine) {                            \
        for (double delay : {0.0, 0.3, 0.6}) expectOrderlyEndWhenWindowIsEnded(game, delay);      \
    }                                                                                             \
    TEST(Desktop, FailedStartsAreToldInOneLine) { expectStartFailuresToldInOneLine(game); }       \
    TEST(Desktop, StartsWhileAnotherClientPollsTheWindows) {                                      \
        expectStartsWhileAReaderPolls(game, 50);                                                  \
    }                                                                                             \
    TEST(Desktop, KilledAsItFirstShowsTellsTheDisplayLost) {                                      \
        expectKilledAsItFirstShowsToTellTheDisplayLost(game, 20);                                 \
    }

// Those tests, then every check above for one game, as its tests: suites
// WindowManagers and Compositors, one test per desktop (e.g.
// Desktop/Compositors.CompositorKilledEndsWithStatusOneAndOneLine/weston).
#define DESKTOP_TESTS(game, iconPpm, iconPgm)                                                     \
    DESKTOP_END_AND_START_TESTS(game)                                                             \
    class WindowManagers : public ::testing::TestWithParam<WindowManager::Kind> {};              \
    TEST_P(WindowManagers, WindowNamesItsGameAndCarriesItsIcon) {                                 \
        expectIdentityUnder(GetParam(), game, iconPpm, iconPgm);                                  \
    }                                                                                             \
    TEST_P(WindowManagers, CloseThroughTheManagerExitsWithZero) {                                 \
        expectCloseThroughTheManagerEndsWithZero(GetParam(), game);                               \
    }                                                                                             \
    TEST_P(WindowManagers, FullscreenOrMaximisedKeepsTheGameSize) {                               \
        expectTheWindowKeepsTheGameSize(GetParam(), game);                                        \
    }                                                                                             \
    TEST_P(WindowManagers, FullscreenFromTheStartIsTakenBack) {                                   \
        expectTheWindowKeepsTheGameSizeFromTheStart(GetParam(), game);                            \
    }                                                                                             \
    TEST_P(WindowManagers, MinimiseAndRestoreShowThePictureAgain) {                               \
        expectMinimiseAndRestoreShowThePicture(GetParam(), game);                                 \
    }                                                                                             \
    INSTANTIATE_TEST_SUITE_P(Desktop, WindowManagers,                                             \
                             ::testing::Values(WindowManager::XFWM4, WindowManager::OPENBOX),     \
                             [](const auto &info) { return desktopName(info); });                 \
    class Compositors : public ::testing::TestWithParam<NestedCompositor::Kind> {};              \
    TEST_P(Compositors, ShowsOnXwaylandAndEscAfterAClickExitsWithZero) {                          \
        expectPlayOnXwayland(GetParam(), game);                                                   \
    }                                                                                             \
    TEST_P(Compositors, TitleBarCloseButtonExitsWithZero) {                                       \
        expectTheTitleBarCloseEndsWithZero(GetParam(), game);                                     \
    }                                                                                             \
    TEST_P(Compositors, CompositorKilledEndsWithStatusOneAndOneLine) {                            \
        expectOrderlyEndWhenTheCompositorIsKilled(GetParam(), game, 6);                           \
    }                                                                                             \
    INSTANTIATE_TEST_SUITE_P(Desktop, Compositors,                                                \
                             ::testing::Values(NestedCompositor::WESTON, NestedCompositor::MUTTER,   \
                                               NestedCompositor::KWIN),                           \
                             [](const auto &info) { return desktopName(info); })

// gravwing's pace read from its window, for the pacing tests: Space held
// fires one bullet a tick from the ship towards the pointer, and each stays
// a green pixel flying on at 5 px a tick along the aim plus the ship's
// speed when it was fired. The view follows the ship, so the train of
// bullets grows out of the screen's centre one bullet a tick: the green
// pixels near its line count the ticks since Space went down.
//
// The pursuers' bullets are green too. Each run of a game ends before one
// can be counted: at the first green pixel in a margin around the train's
// box (a bullet coming in crosses it, 7 px a tick, in several pictures),
// or the first pursuer near the box (its volley would start inside). Games
// are started again and again; one started in the same second deals the
// same world. Pictures are read as fast as the test can; under load one is
// now and then seen late, or a bullet hidden, so the period is the one
// under which the sightings were least late (pacing.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pacing.h"
#include "view_checks.h"
#include "xsession.h"

namespace train {

// Ticks a second (a timer of 33 ms), the ticks to read (over 10 s), the
// games played at most, how long a run may last, how far off the rate may
// be.
constexpr double LOGIC_RATE = 1000.0 / 33;
constexpr int TICKS = 300, GAMES = 30;
constexpr double RUN_TIMEOUT = 4;
constexpr double LIMIT = 0.02;
// The pointer, straight right of the ship at the centre (400, 300) and
// beyond the box: the aim, with the ring out of the train's way.
constexpr int AIM_X = 700, AIM_Y = 300;
// The train's box: up to MAX_BULLETS bullets 5 px apart from the centre,
// and room on either side for the bend that the wells' pull on the ship
// gives it. Around it, the margin that a pursuer's bullet crosses on its
// way in, 7 px a tick; the pursuers, 5 px a tick at most, fire from where
// they are, so one nearer than PURSUER_ZONE to the box ends a run too.
constexpr int BOX_X0 = 396, BOX_X1 = 640, BOX_Y0 = 270, BOX_Y1 = 330;
constexpr int MARGIN = 40, PURSUER_ZONE = 20;
constexpr int GRAB_X = BOX_X0 - MARGIN, GRAB_Y = BOX_Y0 - MARGIN;
constexpr int GRAB_W = BOX_X1 + MARGIN - GRAB_X, GRAB_H = BOX_Y1 + MARGIN - GRAB_Y;
constexpr int MAX_BULLETS = 45;
// The pursuers' colours have every channel from 128 up; white is an edge.
constexpr int PURSUER_LEAST = 128;
// How long the ring may take to show at the pointer after the start.
constexpr double AIM_TIMEOUT = 5;

// What one picture shows: the train's bullets, or that the run is over.
struct Look {
    int bullets = 0;
    bool intruder = false;  // a green pixel in the margin or a pursuer near the box
};

// Whether (x, y) lies in the box grown by `grow` px on every side.
inline bool nearBox(int x, int y, int grow) {
    return x >= BOX_X0 - grow && x < BOX_X1 + grow && y >= BOX_Y0 - grow && y < BOX_Y1 + grow;
}

inline Look look(const Image &img) {
    Look seen;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            const Rgb c = img.at(x, y);
            const int sx = GRAB_X + x, sy = GRAB_Y + y;
            if (c == GREEN) {
                if (nearBox(sx, sy, 0))
                    seen.bullets++;
                else
                    seen.intruder = true;
            } else if (c.r >= PURSUER_LEAST && c.g >= PURSUER_LEAST && c.b >= PURSUER_LEAST &&
                       c != WHITE && nearBox(sx, sy, PURSUER_ZONE)) {
                seen.intruder = true;
            }
        }
    return seen;
}

struct Runs {
    std::vector<TickRun> ticks;
    int games = 0;    // games started
    int aimed = 0;    // of them, with the ring at the pointer in time
    int stopped = 0;  // runs ended by an intruder
};

// Starts games with `start` and ends each with `end`, holding Space in
// each from its first frame aimed at the pointer, until the runs span
// `ticks` ticks or `most` games have been played; a run may last up to
// `timeout` s.
inline Runs watch(XSession &x, const std::function<bool()> &start,
                  const std::function<void()> &end, int ticks, int most, double timeout) {
    Runs runs;
    while (runs.games < most && ticksSpanned(runs.ticks) < ticks) {
        x.movePointer(AIM_X, AIM_Y);
        if (!start()) return runs;
        runs.games++;
        // The ring shows where the game last saw the pointer: moved again
        // until it follows.
        bool aimed = false;
        for (const double until = now() + AIM_TIMEOUT; !aimed && now() < until && x.running();) {
            x.movePointer(AIM_X + 1, AIM_Y);
            x.movePointer(AIM_X, AIM_Y);
            aimed = ringAt(x.grab(0, 0, W, H), AIM_X, AIM_Y);
        }
        if (aimed) {
            runs.aimed++;
            TickRun run;
            x.keyDown(XK_space);
            for (const double until = now() + timeout; now() < until && x.running();) {
                const Image img = x.grab(GRAB_X, GRAB_Y, GRAB_W, GRAB_H);
                const double at = now();  // after the picture was read
                if (img.w == 0) break;
                const Look seen = look(img);
                if (seen.intruder) {
                    runs.stopped++;
                    break;
                }
                if (seen.bullets > 0 && (run.empty() || seen.bullets > run.back().tick))
                    run.push_back({seen.bullets, at});
                if (seen.bullets >= MAX_BULLETS) break;
            }
            x.keyUp(XK_space);
            if (run.size() > 1) runs.ticks.push_back(run);
        }
        end();
    }
    return runs;
}

// Plays games started with `start` and ended with `end` until their runs
// span TICKS ticks: the rate they show lies within LIMIT of LOGIC_RATE.
inline void expectPace(XSession &x, const std::function<bool()> &start,
                       const std::function<void()> &end, const std::string &where) {
    const Runs runs = watch(x, start, end, TICKS, GAMES, RUN_TIMEOUT);
    ASSERT_GT(runs.aimed, 0) << "the ring never followed the pointer";
    ASSERT_FALSE(runs.ticks.empty()) << "no train of bullets seen";
    const double period = promptPeriod(runs.ticks, 1 / LOGIC_RATE);
    const double rate = 1 / period;
    printf("gravwing%s: %.3f ticks a second (%.3f expected) over %d ticks in %zu runs of %d "
           "games (%d ended by a pursuer or its bullet); the latest tick %.0f ms after the "
           "promptest\n",
           where.c_str(), rate, LOGIC_RATE, ticksSpanned(runs.ticks), runs.ticks.size(),
           runs.games, runs.stopped, 1000 * largestLag(runs.ticks, period));
    testing::Test::RecordProperty("ticks_per_second", std::to_string(rate));
    EXPECT_GE(ticksSpanned(runs.ticks), TICKS);
    EXPECT_NEAR(rate, LOGIC_RATE, LIMIT * LOGIC_RATE);
}

}  // namespace train

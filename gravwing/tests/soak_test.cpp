// An hour of play under random held keys, buttons and pointer positions
// (outside the window too): every live ship and bullet stays finite, the
// player's ship stays in the arena, and the pool never holds more than its
// slots. A game whose ship has been lost for a while is started afresh, as
// a player would start the program again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gravwing.h"
#include "headless.h"

namespace {

constexpr int TICKS = 108000;          // an hour at about 30 ticks a second
constexpr int TOGGLE_ONE_IN = 25;      // a held key changes about every 0.8 s
constexpr int POINTER_MARGIN = 400;    // how far outside the window the pointer goes
constexpr int RESTART_AFTER_LOSS = 300;
const int KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_A, KEY_D, KEY_W, KEY_S, KEY_SPACE};

bool finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

TEST(Soak, AnHourOfRandomPlayStaysFiniteAndInsideThePool) {
    startHeadless(32);
    setScreenSize(WINDOW_W, WINDOW_H);
    releaseInput();
    srand(2026);
    buffer = create_bitmap(WINDOW_W, WINDOW_H);
    InitGame();

    int games = 1, lostFor = 0, mostBullets = 0;
    for (int t = 0; t < TICKS; t++) {
        for (int k : KEYS)
            if (rand() % TOGGLE_ONE_IN == 0) key[k] = !key[k];
        if (rand() % TOGGLE_ONE_IN == 0) mouse_b ^= 1;
        if (rand() % TOGGLE_ONE_IN == 0) {
            mouse_x = rand() % (WINDOW_W + 2 * POINTER_MARGIN) - POINTER_MARGIN;
            mouse_y = rand() % (WINDOW_H + 2 * POINTER_MARGIN) - POINTER_MARGIN;
        }
        UpdateGame();

        for (const Ship &s : ships) {
            if (!s.alive) continue;
            ASSERT_TRUE(finite(s.x, s.y, s.vx, s.vy) && std::isfinite(s.mass)) << t;
        }
        int live = 0;
        for (const Bullet &b : buls)
            if (b.alive) {
                live++;
                ASSERT_TRUE(finite(b.x, b.y, b.vx, b.vy)) << t;
                ASSERT_GE(b.life, 0) << t;
                // Fired with 300 and spent at least one tick since.
                ASSERT_TRUE(b.life >= 1 && b.life < 300 && b.owner >= 0 && b.owner < MAX_SHIPS)
                    << t;
            }
        ASSERT_LE(live, MAX_BULLETS);
        mostBullets = std::max(mostBullets, live);
        ASSERT_TRUE(std::isfinite(camera_x) && std::isfinite(camera_y)) << t;
        if (ships[0].alive) {
            ASSERT_TRUE(ships[0].x >= 0.0 && ships[0].x <= ARENA_W) << t;
            ASSERT_TRUE(ships[0].y >= 0.0 && ships[0].y <= ARENA_H) << t;
            lostFor = 0;
        } else if (++lostFor == RESTART_AFTER_LOSS) {
            InitGame();
            games++;
            lostFor = 0;
        }
        if (t % 1000 == 0) DrawGame();  // drawing any state stays in bounds too
    }
    RecordProperty("games", games);
    RecordProperty("most_live_bullets", mostBullets);
    destroy_bitmap(buffer);
    buffer = nullptr;
    releaseInput();
    setScreenSize(0, 0);
    EXPECT_GT(mostBullets, 0);
}

}  // namespace

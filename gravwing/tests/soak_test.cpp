// An hour of play under random held keys, buttons and pointer positions
// (outside the window too): every live ship and bullet stays finite, the
// player's ship stays in the arena, and the pool never holds more than its
// slots. A game whose ship has been lost for a while is started afresh, as
// a player would start the program again. And a long seeded run ends in one
// state to the last bit, as the tick's arithmetic is pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gravwing.h"
#include "headless.h"

namespace {

constexpr int TICKS = 108000;          // an hour at about 30 ticks a second
constexpr int TOGGLE_ONE_IN = 25;      // a held key changes about every 0.8 s
constexpr int POINTER_MARGIN = 400;    // how far outside the window the pointer goes
constexpr int RESTART_AFTER_LOSS = 300;
const int KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_A, KEY_D, KEY_W, KEY_S, KEY_SPACE};

// A player's hands at random: now and then a key, the button or the pointer
// changes (the pointer anywhere near the window, out of it too).
void playerToggles() {
    for (int k : KEYS)
        if (rand() % TOGGLE_ONE_IN == 0) key[k] = !key[k];
    if (rand() % TOGGLE_ONE_IN == 0) mouse_b ^= 1;
    if (rand() % TOGGLE_ONE_IN == 0) {
        mouse_x = rand() % (WINDOW_W + 2 * POINTER_MARGIN) - POINTER_MARGIN;
        mouse_y = rand() % (WINDOW_H + 2 * POINTER_MARGIN) - POINTER_MARGIN;
    }
}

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
        playerToggles();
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

// FNV-1a over the bytes of each field (not of the records: their padding
// is no part of the state).
class Digest {
public:
    template <typename T> void add(const T &v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char c : bytes) value = (value ^ c) * PRIME;
    }
    void addShips() {
        for (const Ship &s : ships) {
            add(s.x), add(s.y), add(s.vx), add(s.vy), add(s.mass), add(s.color), add(s.alive);
        }
        add(camera_x), add(camera_y), add(volley_timer);
    }
    void addBulletsAndWells() {
        for (const Bullet &b : buls) {
            add(b.x), add(b.y), add(b.vx), add(b.vy), add(b.push_x), add(b.push_y);
            add(b.life), add(b.owner), add(b.alive);
        }
        for (const GravObj &o : objs) add(o.x), add(o.y), add(o.mass), add(o.radius), add(o.alive);
    }
    uint64_t value = 14695981039346656037ull;

private:
    static constexpr uint64_t PRIME = 1099511628211ull;
};

// Random play as above, with now and then a pursuer put just past an edge
// at a high speed and the player's ship flung hard, so that every wall
// acts often; the ships, the camera and the countdown after every tick and
// the bullets and wells every BULLETS_EVERY ticks go into one digest. Any
// change to a float step (its operation, order, type or truncation) changes
// it. The digest is this build's: x86-64 with glibc's libm and no fused
// multiply-adds (GCC fuses them with -march=native, say, and the bits
// differ); another libm gives other bits too.
TEST(Soak, SeededPlayEndsInTheSameStateToTheLastBit) {
    constexpr int BULLETS_EVERY = 10;
    constexpr int EDGE_ONE_IN = 200;   // a pursuer put past an edge
    constexpr int FLING_ONE_IN = 200;  // the player's ship flung
    constexpr int FLING_SPAN = 20000;  // flung at up to 3333 units a tick
    constexpr double FLING_DIVISOR = 3.0;
    constexpr int EDGE_SPEED_SPAN = 2000;
    constexpr double EDGE_SPEED_DIVISOR = 7.0;
    constexpr double PAST_EDGE = 0.5;
    constexpr uint64_t GOLDEN = 0xe948a844f5eed4f1ull;

    startHeadless(32);
    setScreenSize(WINDOW_W, WINDOW_H);
    releaseInput();
    srand(2027);
    InitGame();
    Digest digest;
    int games = 1, lostFor = 0, edges = 0, flings = 0;
    for (int t = 1; t <= TICKS; t++) {
        playerToggles();
        if (rand() % EDGE_ONE_IN == 0) {
            Ship &s = ships[1 + rand() % (MAX_SHIPS - 1)];
            s.alive = true;
            double speed = (rand() % EDGE_SPEED_SPAN - EDGE_SPEED_SPAN / 2) / EDGE_SPEED_DIVISOR;
            if (rand() % 2) {
                s.x = rand() % 2 ? -PAST_EDGE : ARENA_W + PAST_EDGE;
                s.vx = speed;
            } else {
                s.y = rand() % 2 ? -PAST_EDGE : ARENA_H + PAST_EDGE;
                s.vy = speed;
            }
            edges++;
        }
        if (rand() % FLING_ONE_IN == 0) {
            ships[0].vx = (rand() % FLING_SPAN - FLING_SPAN / 2) / FLING_DIVISOR;
            ships[0].vy = (rand() % FLING_SPAN - FLING_SPAN / 2) / FLING_DIVISOR;
            flings++;
        }
        UpdateGame();
        digest.addShips();
        if (t % BULLETS_EVERY == 0) digest.addBulletsAndWells();
        if (ships[0].alive) {
            lostFor = 0;
        } else if (++lostFor == RESTART_AFTER_LOSS) {
            InitGame();
            games++;
            lostFor = 0;
        }
    }
    RecordProperty("games", games);
    RecordProperty("edges", edges);
    RecordProperty("flings", flings);
    releaseInput();
    setScreenSize(0, 0);
    EXPECT_GT(games, 1);
    EXPECT_GT(edges, 0);
    EXPECT_GT(flings, 0);
    EXPECT_EQ(digest.value, GOLDEN) << std::hex << "digest 0x" << digest.value;
}

}  // namespace

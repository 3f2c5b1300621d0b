#include "gravwing.h"

#include "pads.h"

#include <array>
#include <cmath>
#include <cstdlib>

//------------------------------------------------------------------------------
// Constants of the tick and of the drawing
//------------------------------------------------------------------------------
namespace {
constexpr double PLAYER_START_X = 400.0;
constexpr double PLAYER_START_Y = 300.0;
constexpr double PLAYER_START_MASS = 1.0;
constexpr int PURSUER_CHANNEL_MIN = 128;    // pursuers are light: each channel 128..255
constexpr int PURSUER_CHANNEL_SPAN = 128;
constexpr int WELL_MASS_SPAN = 1000;        // well mass 10..1009
constexpr double WELL_MASS_MIN = 10.0;
constexpr double WELL_RADIUS_DIVISOR = 10.0;

constexpr double THRUST = 0.2;
constexpr double PLAYER_BULLET_SPEED = 5.0;
constexpr double BULLET_PUSH = 12.0;        // knock-back of any bullet hitting a pursuer
constexpr int BULLET_LIFE = 300;
constexpr double PURSUIT_ACCEL = 0.01;
constexpr double PURSUER_MAX_SPEED = 5.0;
constexpr double PURSUER_MAX_SPEED2 = 25.0;
constexpr double PURSUER_BULLET_SPEED = 7.0;
constexpr int VOLLEY_PERIOD = 30;
constexpr double HIT_DISTANCE2 = 25.0;      // a hit within 5 units
constexpr double HIT_MASS = 0.1;            // added to the player per enemy hit

// Where the walls put the player's ship back: this far inside the edge it
// crossed.
constexpr double WALL_MARGIN = 0.1;
constexpr double WALL_MAX_X = ARENA_W - WALL_MARGIN;
constexpr double WALL_MAX_Y = ARENA_H - WALL_MARGIN;
// The places are pinned as 1599.9 and 1199.9: the subtractions give those
// very doubles.
static_assert(WALL_MAX_X == 1599.9 && WALL_MAX_Y == 1199.9, "walls moved");

constexpr double SHIP_SIZE = 5.0;           // vertices lie on a circle of this radius
constexpr double SHIP_WING_ANGLE = 2.3562;  // about 135 degrees from the nose
constexpr int POINTER_RING_RADIUS = 5;
}  // namespace

//------------------------------------------------------------------------------
// Globals
//------------------------------------------------------------------------------
GravObj objs[MAX_OBJS];
Ship ships[MAX_SHIPS];
Bullet buls[MAX_BULLETS];
double camera_x = 0.0, camera_y = 0.0;
double G = 1.0;
std::atomic<int> logic{0};
int volley_timer = VOLLEY_PERIOD;
BITMAP *buffer = nullptr;
std::atomic<bool> close_requested{false};

void Inc_logic() { logic++; }
void requestClose() { close_requested = true; }

//------------------------------------------------------------------------------
// Init
//------------------------------------------------------------------------------
void InitGame() {
    // Start from the records' own defaults, so a second set-up starts clean.
    for (GravObj &o : objs) o = GravObj();
    for (Ship &s : ships) s = Ship();
    for (Bullet &b : buls) b = Bullet();

    Ship &player = ships[0];
    player.alive = true;
    player.x = PLAYER_START_X;
    player.y = PLAYER_START_Y;
    player.color = makecol32(255, 0, 0);
    player.mass = PLAYER_START_MASS;

    // Pursuers at whole-number places inside the arena; the random numbers
    // are drawn x, y, then blue, green, red.
    for (int i = 1; i < MAX_SHIPS; i++) {
        Ship &s = ships[i];
        s.alive = true;
        s.x = rand() % int(ARENA_W);
        s.y = rand() % int(ARENA_H);
        int blue = PURSUER_CHANNEL_MIN + rand() % PURSUER_CHANNEL_SPAN;
        int green = PURSUER_CHANNEL_MIN + rand() % PURSUER_CHANNEL_SPAN;
        int red = PURSUER_CHANNEL_MIN + rand() % PURSUER_CHANNEL_SPAN;
        s.color = makecol32(red, green, blue);
        s.mass = 0.0;
    }

    volley_timer = VOLLEY_PERIOD;

    // Wells in a field twice the screen's size centred on the arena's
    // top-left corner: most lie outside the arena and still pull.
    for (GravObj &o : objs) {
        o.alive = true;
        o.mass = (rand() % WELL_MASS_SPAN) * 1000.0 / 1000.0 + WELL_MASS_MIN;
        o.radius = o.mass / WELL_RADIUS_DIVISOR;
        o.x = rand() % (2 * SCREEN_W) - SCREEN_W;
        o.y = rand() % (2 * SCREEN_H) - SCREEN_H;
    }

    camera_x = 0.0;
    camera_y = 0.0;
}

//------------------------------------------------------------------------------
// Update
//------------------------------------------------------------------------------
namespace {
// The first free slot of the pool, or null when all are in use.
Bullet *takeBullet() {
    for (Bullet &b : buls)
        if (!b.alive) return &b;
    return nullptr;
}

// Thrust acts on the ship's velocity even after the ship is lost.
void applyThrust(Ship &player) {
    if (key[KEY_LEFT] || key[KEY_A]) player.vx -= THRUST;
    if (key[KEY_RIGHT] || key[KEY_D]) player.vx += THRUST;
    if (key[KEY_UP] || key[KEY_W]) player.vy -= THRUST;
    if (key[KEY_DOWN] || key[KEY_S]) player.vy += THRUST;
}

// One shot per tick towards the pointer's world position.
void firePlayerShot(const Ship &player) {
    if (!(key[KEY_SPACE] || (mouse_b & 1))) return;
    Bullet *b = takeBullet();
    if (!b) return;
    double a = atan2(mouse_y + camera_y - player.y, mouse_x + camera_x - player.x);
    b->alive = true;
    b->owner = 0;
    b->x = player.x;
    b->y = player.y;
    b->life = BULLET_LIFE;
    b->vx = cos(a) * PLAYER_BULLET_SPEED + player.vx;
    b->vy = sin(a) * PLAYER_BULLET_SPEED + player.vy;
    b->push_x = cos(a) * BULLET_PUSH;
    b->push_y = sin(a) * BULLET_PUSH;
}

// The walls along one axis, the arena `size` across and the far edge's
// place to put the player's ship back at `far_back`: the player's ship
// bounces off at a whole-number speed (truncated in double: a speed flung
// out of a well may lie beyond int's range). False for a pursuer that
// crossed an edge, which is out of the game.
bool wallsOnAxis(double &pos, double &vel, double size, double far_back, bool isPlayer) {
    bool inside = true;
    if (pos < 0) {
        if (isPlayer) {
            pos = WALL_MARGIN;
            vel = std::abs(std::trunc(vel));
        } else {
            inside = false;
        }
    }
    if (pos > size) {
        if (isPlayer) {
            pos = far_back;
            vel = -std::abs(std::trunc(vel));
        } else {
            inside = false;
        }
    }
    return inside;
}

// The walls, each axis alone: an edge crossed on one changes nothing on the
// other.
void applyWalls(Ship &s, bool isPlayer) {
    bool insideX = wallsOnAxis(s.x, s.vx, ARENA_W, WALL_MAX_X, isPlayer);
    bool insideY = wallsOnAxis(s.y, s.vy, ARENA_H, WALL_MAX_Y, isPlayer);
    if (!insideX || !insideY) s.alive = false;
}

// A ship's move by its velocity, then the walls.
void moveShip(Ship &s, bool isPlayer) {
    s.x += s.vx;
    s.y += s.vy;
    applyWalls(s, isPlayer);
}

// A live well's pull on a ship; returns their squared distance. Dead on a
// well's centre there is no direction to pull in, and m / 0 would turn the
// velocity into inf or NaN for good.
double pullTowardsWell(Ship &s, const GravObj &o) {
    double d2 = (s.x - o.x) * (s.x - o.x) + (s.y - o.y) * (s.y - o.y);
    if (d2 > 0.0) {
        double a = atan2(o.y - s.y, o.x - s.x);
        double f = s.mass * o.mass * G / d2;
        s.vx += cos(a) * f;
        s.vy += sin(a) * f;
    }
    return d2;
}

// The player's ship: its move, then each live well's pull; inside a well's
// radius it is lost, and the wells after it still pull it in this tick.
void movePlayerShip(Ship &player) {
    moveShip(player, true);
    for (const GravObj &o : objs) {
        if (!o.alive) continue;
        double d2 = pullTowardsWell(player, o);
        if (d2 < o.radius * o.radius) player.alive = false;
    }
}

// A pursuer's step towards the player's ship, its speed then held to the
// limit.
void chaseStep(Ship &s, const Ship &player) {
    double a = atan2(player.y - s.y, player.x - s.x);
    s.vx += cos(a) * PURSUIT_ACCEL;
    s.vy += sin(a) * PURSUIT_ACCEL;
    if (s.vx * s.vx + s.vy * s.vy > PURSUER_MAX_SPEED2) {
        double b = atan2(s.vy, s.vx);
        s.vx = cos(b) * PURSUER_MAX_SPEED;
        s.vy = sin(b) * PURSUER_MAX_SPEED;
    }
}

// Which pursuers took their turn this tick: those in the game as it began,
// including one that left the arena in its move.
using PursuerTurns = std::array<bool, MAX_SHIPS>;

// The pursuers, after the player's ship: each moves, then for every well
// slot takes a live well's pull and, live well or not, a chase step, so a
// pursuer chases sixteen times per tick.
PursuerTurns movePursuers(const Ship &player) {
    PursuerTurns turns{};
    for (int i = 1; i < MAX_SHIPS; i++) {
        Ship &s = ships[i];
        if (!s.alive) continue;
        turns[i] = true;
        moveShip(s, false);
        for (const GravObj &o : objs) {
            if (o.alive) pullTowardsWell(s, o);
            chaseStep(s, player);
        }
    }
    return turns;
}

// The volleys: on a volley tick each pursuer that took its turn fires one
// bullet per well slot, from where its move left it, at the player's ship:
// one aim for all sixteen, as neither ship moves between its slots. Its
// bullets push another pursuer they hit along their flight, as the
// player's do.
void fireVolleys(const Ship &player, const PursuerTurns &turns) {
    volley_timer -= 1;
    if (volley_timer <= 0) {
        for (int i = 1; i < MAX_SHIPS; i++) {
            if (!turns[i]) continue;
            const Ship &s = ships[i];
            double a = atan2(player.y - s.y, player.x - s.x);
            for (int j = 0; j < MAX_OBJS; j++) {
                Bullet *bul = takeBullet();
                if (!bul) continue;
                bul->alive = true;
                bul->owner = i;
                bul->x = s.x;
                bul->y = s.y;
                bul->life = BULLET_LIFE;
                bul->vx = cos(a) * PURSUER_BULLET_SPEED;
                bul->vy = sin(a) * PURSUER_BULLET_SPEED;
                bul->push_x = cos(a) * BULLET_PUSH;
                bul->push_y = sin(a) * BULLET_PUSH;
            }
        }
    }
    if (volley_timer == 0) volley_timer = VOLLEY_PERIOD;
}

// A bullet's hits: every live ship but its shooter's within reach. An enemy
// bullet makes the player's ship heavier, any bullet knocks a pursuer on.
void hitShips(Bullet &b) {
    for (int j = 0; j < MAX_SHIPS; j++) {
        Ship &s = ships[j];
        if (!s.alive || j == b.owner) continue;
        double d2 = (s.x - b.x) * (s.x - b.x) + (s.y - b.y) * (s.y - b.y);
        if (d2 <= HIT_DISTANCE2) {
            b.alive = false;
            if (j == 0) {
                s.mass += HIT_MASS;
            } else {
                s.vx += b.push_x;
                s.vy += b.push_y;
            }
        }
    }
}

// Bullets fly straight through wells, walls and each other; one bullet
// may hit several ships in the tick it ends.
void moveBullets() {
    for (Bullet &b : buls) {
        if (!b.alive) continue;
        b.x += b.vx;
        b.y += b.vy;
        b.life -= 1;
        if (b.life <= 0) b.alive = false;
        hitShips(b);
    }
}

// The camera centres the player's ship; once it is lost it stays put.
void centreCameraOn(const Ship &player) {
    camera_x = player.x - SCREEN_W / 2;
    camera_y = player.y - SCREEN_H / 2;
}
}  // namespace

// Each part reads what the parts before it left: the pursuers aim at the
// player's ship after its move, the bullets meet the ships where they went.
void UpdateGame() {
    Ship &player = ships[0];
    applyThrust(player);
    firePlayerShot(player);
    if (player.alive) movePlayerShip(player);
    const PursuerTurns turns = movePursuers(player);
    fireVolleys(player, turns);
    moveBullets();
    centreCameraOn(player);
}

//------------------------------------------------------------------------------
// Draw
//------------------------------------------------------------------------------
namespace {
// Whether a shape centred at the world point (x, y) can reach the screen.
bool withinReach(double x, double y) {
    return std::fabs(x - camera_x) < DRAW_REACH && std::fabs(y - camera_y) < DRAW_REACH;
}
}  // namespace

void DrawGame() {
    clear_to_color(buffer, 0);

    // Wells.
    const int yellow = makecol32(255, 255, 0);
    for (const GravObj &o : objs) {
        if (!o.alive || !withinReach(o.x, o.y)) continue;
        circlefill(buffer, int(o.x - camera_x), int(o.y - camera_y), int(o.radius), yellow);
    }

    // Ships: arrow-heads pointing along their velocity.
    for (const Ship &s : ships) {
        if (!s.alive || !withinReach(s.x, s.y)) continue;
        double h = atan2(s.vy, s.vx);
        double t1 = h + SHIP_WING_ANGLE;
        double t2 = h - SHIP_WING_ANGLE;
        triangle(buffer,
                 int(cos(h) * SHIP_SIZE + s.x - camera_x), int(sin(h) * SHIP_SIZE + s.y - camera_y),
                 int(cos(t1) * SHIP_SIZE + s.x - camera_x), int(sin(t1) * SHIP_SIZE + s.y - camera_y),
                 int(cos(t2) * SHIP_SIZE + s.x - camera_x), int(sin(t2) * SHIP_SIZE + s.y - camera_y),
                 s.color);
    }

    // Bullets, one pixel each whoever fired them.
    const int green = makecol32(0, 255, 0);
    for (const Bullet &b : buls) {
        if (!b.alive || !withinReach(b.x, b.y)) continue;
        putpixel(buffer, int(b.x - camera_x), int(b.y - camera_y), green);
    }

    // The arena's edges, each across the whole screen.
    const int white = makecol32(255, 255, 255);
    vline(buffer, int(-camera_x), 0, SCREEN_H, white);
    vline(buffer, int(ARENA_W - camera_x), 0, SCREEN_H, white);
    hline(buffer, 0, int(-camera_y), SCREEN_W, white);
    hline(buffer, 0, int(ARENA_H - camera_y), SCREEN_W, white);

    // The pointer ring, over everything.
    circle(buffer, mouse_x, mouse_y, POINTER_RING_RADIUS, makecol32(255, 0, 0));
}

void ShowFrame() { blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H); }

//------------------------------------------------------------------------------
// Main loop
//------------------------------------------------------------------------------

// Piled-up ticks are worked off one tick, and one frame, per pass; the loop
// never sleeps, so the frame is shown as fast as it runs.
bool LoopPass() {
    readPads(SCREEN_W / 2, SCREEN_H / 2);
    if (key[KEY_ESC] || close_requested) return false;
    if (logic > 0) {
        UpdateGame();
        DrawGame();
        logic--;
    }
    ShowFrame();
    return true;
}

// orbitchase: the world (bodies, pulls, steering, score, clock), its
// drawing and the pass of the main loop. Start-up lives in main.cpp.
#include "orbitchase.h"

#include "pads.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

//------------------------------------------------------------------------------
// Constants
//------------------------------------------------------------------------------

// Physics, all single precision on purpose: the game's feel depends on it.
static const float G = 0.0625f;   // pair law; also scales the steering push
static const float fric = 1.5f;   // every velocity is divided by it each tick
static const float pa = 0.2f;     // player steering factor

// Random numbers: frand maps 0..FRAND_MAX onto 0..1.
static const int FRAND_MAX = 32767;
static const int FRAND_RANGE = FRAND_MAX + 1;   // narrows rand() to 15 bits

// Set-up.
static const int ORDINARY_BODIES = 16;
static const int PLAYER_START_DIVISOR = 3;   // player starts in the top-left ninth
static const double START_SPEED = 5.0;       // start velocity spread, centred on 0
static const double START_SPEED_CENTRE = 0.5;
static const int ORDINARY_MASS_SPREAD = 100;
static const int ORDINARY_MASS_MIN = 100;
static const float PLAYER_MASS = 100;
static const float GOAL_MASS = -20;

// Drawing.
static const int MIN_RADIUS = 2;
static const int CROSS_ARM = 3;
static const int SCORE_TEXT_X = 2;
static const int SCORE_TEXT_Y = 2;
static const int SECONDS_TEXT_Y = 10;

//------------------------------------------------------------------------------
// Globals
//------------------------------------------------------------------------------

std::list<object> objects;
object *player = nullptr;
object *goal = nullptr;
float score = 0;
int timeleft = GAME_TICKS;

BITMAP *buffer = nullptr;
std::atomic<int> timer{0};
std::atomic<bool> close_requested{false};

// The wait for a due tick sleeps this long at a time.
static const unsigned WAIT_MS = 1;
// The final hold sleeps this long at a time, looking for a close between.
static const int HOLD_STEP_MS = 50;
// The hold is timed by the game's own timer, which keeps time on a busy
// machine, not by adding up rests, each of which may oversleep.
static const int HOLD_TICKS = FINAL_PAUSE_MS * TICKS_PER_SECOND / 1000;

//------------------------------------------------------------------------------
// Init
//------------------------------------------------------------------------------

float frand() {
    // glibc's rand() is 31 bits wide; the game wants 0..32767.
    return static_cast<float>(rand() % FRAND_RANGE) / FRAND_MAX;
}

// Start velocity component, -2.5 to 2.5. One random draw.
static float startSpeed() { return (frand() - START_SPEED_CENTRE) * START_SPEED; }

void init_objects() {
    // Each value in its own statement: the random draws must come in this
    // exact order (x, y, vx, vy, then mass).
    for (int n = 0; n < ORDINARY_BODIES; n++) {
        object o{};
        o.x = static_cast<float>(rand() % SCREEN_W);
        o.y = static_cast<float>(rand() % SCREEN_H);
        o.vx = startSpeed();
        o.vy = startSpeed();
        o.ax = o.ay = 0;
        o.mass = frand() * ORDINARY_MASS_SPREAD + ORDINARY_MASS_MIN;
        o.color = makecol(255, 255, 0);
        objects.push_back(o);
    }

    // The player, in the top-left ninth; the division is on the integer.
    object p{};
    p.x = static_cast<float>((rand() % SCREEN_W) / PLAYER_START_DIVISOR);
    p.y = static_cast<float>((rand() % SCREEN_H) / PLAYER_START_DIVISOR);
    p.vx = startSpeed();
    p.vy = startSpeed();
    p.ax = p.ay = 0;
    p.mass = PLAYER_MASS;
    p.color = makecol(77, 148, 255);
    objects.push_back(p);
    player = &objects.back();

    // The goal, mirrored through the screen centre.
    object g{};
    g.x = SCREEN_W - player->x;
    g.y = SCREEN_H - player->y;
    g.vx = startSpeed();
    g.vy = startSpeed();
    g.ax = g.ay = 0;
    g.mass = GOAL_MASS;
    g.color = makecol(255, 147, 64);
    objects.push_back(g);
    goal = &objects.back();
}

//------------------------------------------------------------------------------
// Update
//------------------------------------------------------------------------------

// Moves by last tick's velocity, then damps it and adds the accumulated pull.
static void moveBody(object &o) {
    o.x += o.vx;
    o.vx = o.vx / fric + o.ax;
    o.y += o.vy;
    o.vy = o.vy / fric + o.ay;
}

// Turns a body back at a wall it is moving out through. Positions are never
// clamped: a body already heading back in is left alone.
static void bounceBody(object &o) {
    if (o.x < 0 && o.vx < 0) {
        o.vx = -o.vx;
        o.ax = 0;
    }
    if (o.x >= SCREEN_W && o.vx > 0) {
        o.vx = -o.vx;
        o.ax = 0;
    }
    if (o.y < 0 && o.vy < 0) {
        o.vy = -o.vy;
        o.ay = 0;
    }
    if (o.y >= SCREEN_H && o.vy > 0) {
        o.vy = -o.vy;
        o.ay = 0;
    }
}

// The mutual pull of one pair, added to both accumulated accelerations.
static void pullPair(object &i, object &j) {
    const float dx = j.x - i.x;
    const float dy = j.y - i.y;
    const float theta = static_cast<float>(std::atan2(double(dy), double(dx)));
    float d = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    // Bodies of positive mass closer than the sum of the roots of their
    // masses pull as if that far apart. No floor with a negative mass.
    if (i.mass >= 0 && j.mass >= 0) {
        const float s = static_cast<float>(std::sqrt(double(i.mass)) + std::sqrt(double(j.mass)));
        if (s > d) d = s;
    }
    // Coinciding centres with no floor (any pair with the goal) would divide
    // by zero: such a pair does not pull this tick.
    if (d == 0) return;
    const double c = std::cos(double(theta));
    const double sn = std::sin(double(theta));
    const float fi = j.mass * G / d / d;
    i.ax += c * fi;
    i.ay += sn * fi;
    const float fj = i.mass * G / d / d;
    j.ax += -c * fj;
    j.ay += -sn * fj;
}

// A push of fixed size towards the pointer, whatever its distance.
static void steerPlayer() {
    const int mx = mouse_x;
    const int my = mouse_y;
    const float dx = mx - player->x;
    const float dy = my - player->y;
    const float phi = static_cast<float>(std::atan2(double(dy), double(dx)));
    player->ax += std::cos(double(phi)) * double(G) * double(pa);
    player->ay += std::sin(double(phi)) * double(G) * double(pa);
}

// The inverse of the player's distance to the goal; nothing when the centres
// coincide, where it is undefined.
static void addScore() {
    const float dx = player->x - goal->x;
    const float dy = player->y - goal->y;
    const double dist = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (dist > 0) score += 1 / dist;
}

void logic() {
    // Each body moves before it pulls the ones after it, so every pair is
    // taken once, with the first already moved this tick and the second not.
    for (auto i = objects.begin(); i != objects.end(); ++i) {
        moveBody(*i);
        bounceBody(*i);
        for (auto j = std::next(i); j != objects.end(); ++j) pullPair(*i, *j);
    }
    steerPlayer();
    addScore();
    timeleft -= 1;
}

void tick() { timer++; }
void requestClose() { close_requested = true; }

//------------------------------------------------------------------------------
// Draw
//------------------------------------------------------------------------------

void draw(BITMAP *bmp) {
    // Bodies in list order: the player over the ordinary ones, the goal on top.
    for (const object &o : objects) {
        int r = static_cast<int>(std::sqrt(std::fabs(o.mass)));
        if (r < MIN_RADIUS) r = MIN_RADIUS;
        circlefill(bmp, static_cast<int>(o.x), static_cast<int>(o.y), r, o.color);
    }

    // The pointer: a small white cross, the only mark of it.
    const int mx = mouse_x;
    const int my = mouse_y;
    const int white = makecol(255, 255, 255);
    line(bmp, mx - CROSS_ARM, my - CROSS_ARM, mx + CROSS_ARM, my + CROSS_ARM, white);
    line(bmp, mx + CROSS_ARM, my - CROSS_ARM, mx - CROSS_ARM, my + CROSS_ARM, white);

    // Score box over everything beneath it, then the score and the seconds.
    rectfill(bmp, 0, 0, SCORE_BOX_RIGHT, SCORE_BOX_BOTTOM, makecol(114, 255, 196));
    const int black = makecol(0, 0, 0);
    textprintf_ex(bmp, font, SCORE_TEXT_X, SCORE_TEXT_Y, black, -1, "%03.2f", double(score));
    textprintf_ex(bmp, font, SCORE_TEXT_X, SECONDS_TEXT_Y, black, -1, "%d",
                  timeleft / TICKS_PER_SECOND);
}

//------------------------------------------------------------------------------
// Main loop
//------------------------------------------------------------------------------

// One tick and one frame per pass: a slow pass makes the next ones run back
// to back, never skipping a frame. The keys are not polled while waiting.
Pass loop_pass() {
    if (key[KEY_ESC] || close_requested) return Pass::Quit;
    while (timer <= 0) rest(WAIT_MS);
    timer--;
    readPads(int(player->x), int(player->y));
    logic();
    draw(buffer);
    blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    clear_to_color(buffer, 0);
    return timeleft < 0 ? Pass::ClockOut : Pass::Next;
}

void run_game() {
    Pass end;
    while ((end = loop_pass()) == Pass::Next) {
    }
    // The clock ran out: hold the last frame. ESC is not read during the
    // hold; a close (the close button, or a signal) ends it within a step.
    if (end != Pass::ClockOut) return;
    const int from = timer;
    while (timer - from < HOLD_TICKS && !close_requested) rest(HOLD_STEP_MS);
}

//------------------------------------------------------------------------------
// Unload
//------------------------------------------------------------------------------
// Nothing here: the bodies live in a global list that is destroyed at exit,
// and main.cpp destroys the off-screen bitmap.

#include "softland.h"

#include "pads.h"

#include <cmath>
#include <cstdlib>

//------------------------------------------------------------------------------
// Constants
//------------------------------------------------------------------------------
namespace {
constexpr float START_Y = 10.0f;
constexpr int START_RADIUS = 10;
constexpr int CONTACT_MARGIN = 2;         // contact distance is radius - 2
constexpr int SPEED_CHOICES = 5;          // vx from -2 to 2
constexpr int SPEED_OFFSET = 2;
constexpr int HEADING_CHOICES = 3;        // tilted left, straight up, tilted right
constexpr double UP = -1.570795;          // straight up, a little short of -pi/2
constexpr int TILT = 1;                   // radians either side of up

constexpr int GROUND_MARGIN = 20;         // ground line above the bottom edge
constexpr int WALL_MARGIN = 50;           // walls in from either edge

constexpr double TURN_STEP = 0.1;
constexpr double THRUST = 0.7;
constexpr float GRAVITY = 0.5f;

constexpr float MAX_LANDING_VY = 6.0f;
constexpr double UPRIGHT_SINE_LIMIT = -0.7;  // about 45.6 degrees either side of up

constexpr double CLOCK_COUNTS_PER_SECOND = 10.0;
constexpr int TRANSPARENT = -1;
constexpr int PAUSE_MS = 400;             // keys typed before this is over are dropped
constexpr int KEY_POLL_MS = 1;            // while waiting for a key or a close
}  // namespace

//------------------------------------------------------------------------------
// Globals
//------------------------------------------------------------------------------
std::atomic<int> logic_time{0};
std::atomic<int> score_time{0};
std::atomic<bool> close_requested{false};

const char *const INSTRUCTIONS =
    "Try to land your spaceship facing up, and gently, as quickly as possible.";
const char *const WALL_MESSAGE = "You rammed into a wall and exploded.  BOOM.";
const char *const TOO_FAST_MESSAGE =
    "You were going too fast on landing, so you exploded.  BOOM.";
const char *const NOT_UPRIGHT_MESSAGE =
    "You weren't facing upwards enough on landing.  You need to land on your feet -- "
    "otherwise, you, um, explode.  Which you did.  BOOM.";
const char *const LANDED_MESSAGE = "Cool -- you landed successfully!";

//------------------------------------------------------------------------------
// Timers
//------------------------------------------------------------------------------
void logic_timer() { logic_time++; }
void score_timer() { score_time++; }
void requestClose() { close_requested = true; }

//------------------------------------------------------------------------------
// Init
//------------------------------------------------------------------------------

// Top middle, at rest vertically, with a random sideways drift and one of
// three headings. vx takes the first random number, the heading the second.
void dude::init() {
    x = (float)(SCREEN_W / 2);
    y = START_Y;
    vy = 0.0f;
    vx = (float)(rand() % SPEED_CHOICES - SPEED_OFFSET);
    angle = (float)((rand() % HEADING_CHOICES) + UP - TILT);
    radius = START_RADIUS;
}

Lines place_lines() {
    return {SCREEN_H - GROUND_MARGIN, WALL_MARGIN, SCREEN_W - WALL_MARGIN};
}

// Whatever piled up on the counters while an outcome screen waited is dropped.
void start_flight(dude &craft, Lines &lines) {
    craft.init();
    logic_time = 0;
    score_time = 0;
    lines = place_lines();
}

//------------------------------------------------------------------------------
// Update
//------------------------------------------------------------------------------

// The lines are endless: a wall test looks at x only, the ground test at y only.
static bool near_line(const dude &craft, float coordinate, int line_at) {
    return (float)(craft.radius - CONTACT_MARGIN) > std::fabs(coordinate - (float)line_at);
}

Outcome landing_verdict(const dude &craft) {
    if (craft.vy > MAX_LANDING_VY) return Outcome::TooFast;
    if (std::sin((double)craft.angle) > UPRIGHT_SINE_LIMIT) return Outcome::NotUpright;
    return Outcome::Landed;
}

// Contacts are judged on where the previous tick left the craft; walls first.
Outcome logic_tick(dude &craft, const Lines &lines) {
    if (near_line(craft, craft.x, lines.left_wall_x)) return Outcome::Wall;
    if (near_line(craft, craft.x, lines.right_wall_x)) return Outcome::Wall;
    if (near_line(craft, craft.y, lines.ground_y)) return landing_verdict(craft);

    if (key[KEY_RIGHT]) craft.angle += TURN_STEP;
    if (key[KEY_LEFT]) craft.angle -= TURN_STEP;

    if (key[KEY_UP]) {
        craft.vx += std::cos((double)craft.angle) * THRUST;
        craft.vy += std::sin((double)craft.angle) * THRUST;
    }
    craft.vy += GRAVITY;

    craft.x += craft.vx;
    craft.y += craft.vy;

    logic_time--;
    return Outcome::None;
}

//------------------------------------------------------------------------------
// Draw
//------------------------------------------------------------------------------

// A circle with a heading mark from the centre to half the radius.
void dude::draw(BITMAP *bmp) const {
    if (!(std::fabs(x) < DRAW_REACH && std::fabs(y) < DRAW_REACH)) return;
    line(bmp, (int)x, (int)y, (int)(x + std::cos((double)angle) * radius / 2.0),
         (int)(y + std::sin((double)angle) * radius / 2.0), makecol(255, 255, 255));
    circle(bmp, (int)x, (int)y, radius, makecol(255, 255, 255));
}

void draw_frame(BITMAP *buffer, const dude &craft, const Lines &lines) {
    textprintf_ex(buffer, font, TEXT_X, INSTRUCTIONS_Y, makecol(0, 255, 0), TRANSPARENT, "%s",
                  INSTRUCTIONS);
    textprintf_ex(buffer, font, TEXT_X, CLOCK_Y, makecol(0, 255, 0), TRANSPARENT,
                  "Seconds used: %f", score_time / CLOCK_COUNTS_PER_SECOND);
    craft.draw(buffer);
    line(buffer, 0, lines.ground_y, SCREEN_W, lines.ground_y, makecol(255, 255, 255));
    line(buffer, lines.left_wall_x, 0, lines.left_wall_x, SCREEN_H, makecol(255, 255, 255));
    line(buffer, lines.right_wall_x, 0, lines.right_wall_x, SCREEN_H, makecol(255, 255, 255));
}

void show_frame(BITMAP *buffer) {
    blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    clear_to_color(buffer, makecol(0, 0, 0));
}

//------------------------------------------------------------------------------
// Outcome screens
//------------------------------------------------------------------------------
const char *outcome_message(Outcome outcome) {
    switch (outcome) {
        case Outcome::Wall: return WALL_MESSAGE;
        case Outcome::TooFast: return TOO_FAST_MESSAGE;
        case Outcome::NotUpright: return NOT_UPRIGHT_MESSAGE;
        case Outcome::Landed: return LANDED_MESSAGE;
        case Outcome::None: break;
    }
    return nullptr;
}

// Straight onto the screen, over the last frame; too long a message is
// clipped at both sides, not wrapped.
void draw_message(const char *message) {
    textout_centre_ex(screen, font, message, SCREEN_W / 2, SCREEN_H / 2, makecol(255, 0, 0),
                      TRANSPARENT);
}

// Only a key typed after the pause dismisses the message, so that a key
// still being hammered at the crash does not skip it unseen.
static void show_outcome(const char *message) {
    draw_message(message);
    while (keypressed()) readkey();
    rest(PAUSE_MS);
    clear_keybuf();
    // readkey() waits for a key, but not for a close: poll for both. Like
    // readkey(), return at once when there is no keyboard at all.
    while (keyboard_driver && !keypressed()) {
        if (close_requested) return;
        rest(KEY_POLL_MS);
        readPads(0, 0);
    }
    readkey();
}

void walldie() { show_outcome(WALL_MESSAGE); }
void hittoohard() { show_outcome(TOO_FAST_MESSAGE); }
void notflatenough() { show_outcome(NOT_UPRIGHT_MESSAGE); }
void win() { show_outcome(LANDED_MESSAGE); }

void announce(Outcome outcome) {
    switch (outcome) {
        case Outcome::Wall: walldie(); break;
        case Outcome::TooFast: hittoohard(); break;
        case Outcome::NotUpright: notflatenough(); break;
        case Outcome::Landed: win(); break;
        case Outcome::None: break;
    }
}

//------------------------------------------------------------------------------
// Flight loop
//------------------------------------------------------------------------------

// Every due tick runs before the frame, so the game keeps its pace however
// slowly frames are drawn; the loop never sleeps.
bool frame_pass(BITMAP *buffer, dude &craft, const Lines &lines, Outcome &outcome) {
    readPads(int(craft.x), int(craft.y));
    if (key[KEY_ESC] || close_requested) return false;
    while (logic_time > 0) {
        outcome = logic_tick(craft, lines);
        if (outcome != Outcome::None) return true;
    }
    draw_frame(buffer, craft, lines);
    show_frame(buffer);
    return true;
}

void run_flights(BITMAP *buffer) {
    dude craft;
    Lines lines;
    for (;;) {
        start_flight(craft, lines);
        Outcome outcome = Outcome::None;
        while (outcome == Outcome::None) {
            if (!frame_pass(buffer, craft, lines, outcome)) return;
        }
        announce(outcome);
        if (close_requested) return;
    }
}

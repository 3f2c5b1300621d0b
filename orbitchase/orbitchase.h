// orbitchase: eighteen bodies pull on one another; the player steers one of
// them towards the pointer and scores by staying close to the goal, a body of
// negative mass that pushes it away. One game lasts 900 ticks.
#pragma once
#include <allegro.h>

#include <atomic>
#include <list>

// Window and pacing, used by the start-up in main.cpp.
constexpr int WINDOW_W = 640;
constexpr int WINDOW_H = 480;
constexpr int COLOUR_DEPTH = 32;
constexpr int TICKS_PER_SECOND = 30;
constexpr int GAME_TICKS = 900;        // timeleft at the start
constexpr int FINAL_PAUSE_MS = 4000;   // the last frame stays this long
// The score box in the top left corner, its corners included: 55 x 23 pixels.
constexpr int SCORE_BOX_RIGHT = 54;
constexpr int SCORE_BOX_BOTTOM = 22;

// One body. x/y in pixels, velocities in pixels per tick; ax/ay hold the sum
// of every pull received since the last bounce in that axis.
struct object {
    float x, y;
    float vx, vy;
    float ax, ay;
    float mass;   // negative for the goal
    int color;    // made with makecol at creation
};

// World state. The list never moves its elements, so player and goal stay
// valid for as long as it lives.
extern std::list<object> objects;
extern object *player;   // the 17th body
extern object *goal;     // the 18th and last
extern float score;
extern int timeleft;     // ticks left; the game ends once it is below 0

// Frame state of the main loop.
extern BITMAP *buffer;
extern std::atomic<int> timer;   // ticks due, counted by the timer thread
// Set by the window's close button (on the library's own thread); the loop
// tests it beside ESC.
extern std::atomic<bool> close_requested;

// How one pass of the main loop ended.
enum class Pass { Next, Quit, ClockOut };

// A random float from 0 to 1, both ends included.
float frand();
// Fills the empty list with the 16 bodies, the player and the goal. Needs
// the random generator seeded and a non-zero screen size.
void init_objects();
// One simulation tick: moves, bounces and pulls every body, steers the
// player towards the pointer, adds to the score and counts the clock down.
void logic();
// Draws one frame of the current state into bmp.
void draw(BITMAP *bmp);
// Timer callback: counts one tick due, nothing else.
void tick();
// Close-button and end-signal callback: only sets a lock-free flag, as it
// also runs in a signal handler.
void requestClose();
// One pass of the main loop: Quit at once on ESC or a close; otherwise
// sleeps until a tick is due, runs exactly that one tick, draws and shows
// its frame, and says ClockOut once the tick took the clock below 0.
Pass loop_pass();
// Passes until the game ends; after the clock's end (only then) the last
// frame is held for FINAL_PAUSE_MS, or until a close asks the game to go.
void run_game();

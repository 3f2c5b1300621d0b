// gravwing: a shooter in a 1600x1200 arena seen through an 800x600 window
// that follows the player's ship. Sixteen gravity wells pull the ship and
// capture it, seven pursuers chase it and fire volleys that make it heavier,
// and the player's bullets knock pursuers out of the arena.
//
// The game state, the logic tick, the drawing and the pass of the main loop
// live here; start-up is in main.cpp, so that tests run a tick, draw a frame
// or run a pass headless.
#pragma once
#include <allegro.h>

#include <atomic>

//------------------------------------------------------------------------------
// Constants
//------------------------------------------------------------------------------
constexpr int WINDOW_W = 800;
constexpr int WINDOW_H = 600;
constexpr int COLOUR_DEPTH = 32;
constexpr int TICK_MS = 33;  // one logic tick every 33 ms

constexpr int MAX_OBJS = 16;      // gravity wells
constexpr int MAX_SHIPS = 8;      // ships[0] is the player, 1..7 the pursuers
constexpr int MAX_BULLETS = 4096;  // bullet pool shared by every ship

// The arena, in world units (one unit is one pixel on screen).
// Drawing: a shape whose centre lies this far off the screen cannot reach it
// (nothing drawn is 102 pixels across) and is left out, so that positions
// beyond int's range never meet the conversion to screen pixels.
constexpr double DRAW_REACH = 16384.0;

constexpr double ARENA_W = 1600.0;
constexpr double ARENA_H = 1200.0;

//------------------------------------------------------------------------------
// Types
//------------------------------------------------------------------------------
struct Ship {
    double x = 0.0, y = 0.0;    // centre, world units
    double vx = 0.0, vy = 0.0;  // units per tick
    double mass = 0.0;          // how hard the wells pull it
    int color = 0;              // makecol32 colour
    bool alive = false;
};

struct Bullet {
    double x = 0.0, y = 0.0;
    double vx = 0.0, vy = 0.0;
    double push_x = 0.0, push_y = 0.0;  // knock-back given to a pursuer it hits
    int life = 0;                       // ticks left
    int owner = 0;                      // index in ships of the shooter
    bool alive = false;                 // false: the slot is free
};

struct GravObj {
    double x = 0.0, y = 0.0;
    double mass = 1.0;
    double radius = 0.0;  // drawn radius; the player's ship is lost inside it
    bool alive = false;
};

//------------------------------------------------------------------------------
// Globals
//------------------------------------------------------------------------------
extern GravObj objs[MAX_OBJS];
extern Ship ships[MAX_SHIPS];
extern Bullet buls[MAX_BULLETS];
extern double camera_x, camera_y;  // world point at the screen's top-left corner
extern double G;                   // gravitational constant
extern std::atomic<int> logic;     // ticks due and not yet run
extern int volley_timer;           // ticks until the pursuers' next volley
extern BITMAP *buffer;             // off-screen frame, the screen's size
// Set by the window's close button (on the library's own thread); the loop
// tests it beside ESC.
extern std::atomic<bool> close_requested;

//------------------------------------------------------------------------------
// Functions
//------------------------------------------------------------------------------
// Timer callback: counts a tick due, nothing else.
void Inc_logic();

// Places the ships and the wells and resets the camera and the volley
// countdown. Needs SCREEN_W and SCREEN_H above zero (the wells are placed
// around the screen's size) and makecol32 ready.
void InitGame();

// One logic tick: thrust, the player's shot, the player's ship's move and
// the wells' pull, the pursuers, their volleys, the bullets, the camera.
// Reads key[], mouse_b, mouse_x, mouse_y.
void UpdateGame();

// Draws the world through the camera into buffer.
void DrawGame();

// Copies buffer to the screen.
void ShowFrame();

// Close-button and end-signal callback: only sets a lock-free flag, as it
// also runs in a signal handler.
void requestClose();

// One pass of the main loop: false at once on ESC or a close; otherwise at
// most one due tick, with its frame, then the frame shown, on every pass.
bool LoopPass();

// planetshot: a gun in the middle of the window fires shots that four
// planets pull off course. Each hit on the target adds time to a clock that
// runs down; the game ends when the clock falls below zero.
//
// State, logic, drawing and the pass of the main loop live here; start-up
// and the exit are in main.cpp, so that a step, a frame or a whole pass can
// run without a window.
#pragma once

#include <allegro.h>

#include <atomic>
#include <list>

//----------------------------------------------------------------------------
// Constants
//----------------------------------------------------------------------------

// The window and the fixed play field (not derived from the screen size).
constexpr int WINDOW_W = 800;
constexpr int WINDOW_H = 600;
constexpr float FIELD_WIDTH = 800;
constexpr float FIELD_HEIGHT = 600;

// Timing: steps per second when the display reports no refresh rate.
constexpr int FALLBACK_RATE = 100;

// Random numbers: the generator's values are taken as 0 .. RANDOM_MAX.
constexpr int RANDOM_MAX = 32767;

// Planets.
constexpr int MAX_PLANETS = 10;
constexpr int START_PLANETS = 4;
constexpr int PLANET_MIN_RADIUS = 30;
constexpr int PLANET_MAX_RADIUS = 60;
constexpr int HIGHLIGHT_OFFSET = 4;  // highlight centre up and left of the planet's
constexpr int HIGHLIGHT_SHRINK = 8;  // highlight radius below the planet's
constexpr double GRAVITY = 130000.0; // pull per pixel of planet radius, over distance squared

// Targets: centres are placed inside this margin of the field.
constexpr float TARGET_MARGIN = 20;
constexpr int FIRST_TARGET_RADIUS = 10;
constexpr int RING_WIDTH = 2;
constexpr float START_DIFFICULTY = 10.8f;
constexpr double DIFFICULTY_STEP = 0.3;
constexpr double MIN_DIFFICULTY = 5.0;

// The clock.
constexpr float START_TIME = 30.0f;
constexpr double HIT_BONUS = 5.0;
constexpr int CLOCK_X = 6;
constexpr int CLOCK_Y = 6;

// The pause after each frame, the loop's only sleep.
constexpr unsigned FRAME_PAUSE_MS = 1;

// The gun.
constexpr float GUN_X = 400;
constexpr float GUN_Y = 300;
constexpr int GUN_SIZE = 32;           // sprite is GUN_SIZE x GUN_SIZE
constexpr int GUN_HALF = GUN_SIZE / 2; // sprite centre, and muzzle distance
constexpr int GUN_RIM_RADIUS = 14;
constexpr int GUN_BODY_RADIUS = 12;
constexpr int BARREL_HALF_WIDTH = 4;   // black barrel, 9 px wide
constexpr int BARREL_INSET = 2;        // white core inside the barrel
constexpr double CHARGE_RATE = 700.0;  // power gained per second held
constexpr double MAX_POWER = 500.0;
constexpr int BAR_OFFSET = 20;         // charge bar height above the gun's centre
constexpr int BAR_SCALE = 20;          // power per pixel of half bar
constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;
constexpr double FIXED_HALF_TURN = 128.0; // the library's angle units in half a turn
constexpr double FIXED_QUARTER_TURN = 64.0;

// Shots and particles.
constexpr float SHOT_LIFE = 7.0f;
constexpr float PARTICLE_LIFE = 8.0f;
constexpr double PARTICLE_FULL_LIFE = 8.0; // life at full brightness
constexpr double PARTICLE_BRIGHTNESS = 255.0;
constexpr int HIT_PARTICLES = 70;
constexpr float PARTICLE_SPEED = 100;      // each velocity component within +-this
constexpr int SHOT_RADIUS = 2;
constexpr int SHOT_CORE_RADIUS = 1;

//----------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------

// Everything in play. Velocities are pixels per second and are used by
// shots and particles only.
class Thing {
public:
    float x, y;
    float vx, vy;
    bool alive;

    Thing();
    virtual void draw();
    virtual void update();
    virtual bool isAlive();
    // Objects are deleted when taken out of the world.
    virtual ~Thing() = default;
};

class Planet : public Thing {
public:
    float r;

    Planet(float x, float y, int r);
    void draw() override;
    // Strictly inside: a point on the rim is outside.
    bool inside(float px, float py);
};

class Target : public Thing {
public:
    int r;
    BITMAP *image;

    Target(float x, float y, int r);
    ~Target() override;
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;
    void draw() override;
    void update() override;
    // Strictly inside; a hit also marks the target dead.
    bool inside(float px, float py);
};

class Gun : public Thing {
public:
    BITMAP *sprite;
    float angle;    // aim in radians; 0 points straight down
    float power;    // speed of the next shot
    bool charging;

    Gun(float x, float y);
    ~Gun() override;
    Gun(const Gun &) = delete;
    Gun &operator=(const Gun &) = delete;
    void draw() override;
    void update() override;
};

class Shot : public Thing {
public:
    float life;

    Shot(float x, float y, float vx, float vy);
    void draw() override;
    void update() override;
};

class Particle : public Thing {
public:
    float life;

    Particle(float x, float y, float vx, float vy);
    void draw() override;
    void update() override;
};

//----------------------------------------------------------------------------
// Globals
//----------------------------------------------------------------------------

extern BITMAP *buffer;             // back buffer; every frame is drawn here first
extern std::atomic<int> ticks;     // logic steps due and not yet run
extern double dt;                  // game seconds per logic step
extern std::list<Thing *> world;   // update and drawing order
extern Target *theTarget;          // the target in play (also in world)
extern Planet **planets;           // room for MAX_PLANETS; planets also in world
extern int planetCount;
extern float timeLeft;             // seconds on the clock
extern float difficulty;           // the next target's radius, truncated
extern std::atomic<bool> closeRequested;  // the window's close button was pressed

//----------------------------------------------------------------------------
// Functions
//----------------------------------------------------------------------------

// Timer callback: one more logic step is due.
void bumpTicks();

// Close-button callback (on the library's own thread) and end-signal
// callback (in a signal handler): only sets a lock-free flag, and the next
// logic step ends the game as ESC does.
void requestClose();

void initRandom();
// An integer from a to b, both included (a <= b).
int randomInt(long a, long b);
// A value from a to b, both included.
float randomFloat(float a, float b);

// Steps per second for a display refresh rate (0 when unknown).
int stepRate(int refreshRate);

// Places a new target of the given radius away from the planets and makes it
// theTarget; the caller puts it into the world.
Target *placeTarget(int radius);

// Set-up of a game: drops the ticks counted during start-up, then places
// the planets, the first target and the gun.
void setupGame();

// One logic step. The end flag is only ever set; the new-target flag carries
// a hit from the update pass to the placement of the next target.
void logicStep(bool &gameOver, bool &newTarget);

// Draws the world into buffer, copies it to screen and prints the clock
// over the copy.
void drawFrame();

// At 8 bits makecol takes the nearest palette entry: this palette holds every
// colour the game draws, as near as its 6-bit entries allow, and the
// particles' fade. Entry 0 is the sprite mask; black is repeated after it.
void makePalette(PALETTE pal);

// One pass of the main loop. False, at once and without waiting, when the
// end flag is set; otherwise waits (busy) for a due tick, runs every step
// due, then draws and shows one frame and pauses briefly.
bool mainLoopPass(bool &gameOver, bool &newTarget);

// Releases every object of the world and the planet array.
void unloadGame();

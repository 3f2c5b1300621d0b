// softland: set a falling lander down between two walls, upright and gently.
// State, logic, drawing and the flight loop; start-up is in main.cpp.
#pragma once
#include <allegro.h>

#include <atomic>

//------------------------------------------------------------------------------
// Constants
//------------------------------------------------------------------------------
constexpr int WINDOW_W = 640;
constexpr int WINDOW_H = 480;
constexpr int COLOUR_DEPTH = 16;
constexpr int LOGIC_RATE = 30;  // logic ticks per second
constexpr int SCORE_RATE = 10;  // clock counts per second
// The text at the top, in the library's font: the instructions, then the
// clock under them.
constexpr int TEXT_X = 20;
constexpr int INSTRUCTIONS_Y = 20;
constexpr int CLOCK_Y = 40;
// A craft this far off the screen cannot reach it and is not drawn, so that
// a position beyond int's range never meets the conversion to pixels.
constexpr float DRAW_REACH = 16384.0f;

//------------------------------------------------------------------------------
// Types
//------------------------------------------------------------------------------

// The craft.
class dude {
public:
    float x;
    float y;
    float angle;  // heading in radians, never wrapped; -pi/2 is straight up
    float vx;
    float vy;     // positive downward
    int radius;   // contact distance is radius - 2

    dude() {}
    void init();
    void draw(BITMAP *bmp) const;
};

// The ground line and the two walls, placed from the screen size.
struct Lines {
    int ground_y;
    int left_wall_x;
    int right_wall_x;
};

// How a logic tick ended.
enum class Outcome { None, Wall, TooFast, NotUpright, Landed };

//------------------------------------------------------------------------------
// Globals
//------------------------------------------------------------------------------
extern std::atomic<int> logic_time;  // logic ticks due and not yet run
extern std::atomic<int> score_time;  // tenths of a second since the flight began
extern std::atomic<bool> close_requested;  // the window's close button was pressed

extern const char *const INSTRUCTIONS;
extern const char *const WALL_MESSAGE;
extern const char *const TOO_FAST_MESSAGE;
extern const char *const NOT_UPRIGHT_MESSAGE;
extern const char *const LANDED_MESSAGE;

//------------------------------------------------------------------------------
// Timers (run on the library's timer thread: they only count)
//------------------------------------------------------------------------------
void logic_timer();
void score_timer();
// Close-button callback (runs on the library's own thread) and end-signal
// callback (in a signal handler): only sets a lock-free flag.
void requestClose();

//------------------------------------------------------------------------------
// Init / Update
//------------------------------------------------------------------------------
Lines place_lines();
// New craft, counters dropped, lines recomputed.
void start_flight(dude &craft, Lines &lines);
// One logic tick: contact tests, controls, physics. An outcome leaves the
// tick before it moves the craft or consumes the due tick.
Outcome logic_tick(dude &craft, const Lines &lines);
// The verdict on a ground contact.
Outcome landing_verdict(const dude &craft);

//------------------------------------------------------------------------------
// Draw
//------------------------------------------------------------------------------
// Text, craft and lines into the back buffer.
void draw_frame(BITMAP *buffer, const dude &craft, const Lines &lines);
// Copies the back buffer to the screen and clears it for the next frame.
void show_frame(BITMAP *buffer);

//------------------------------------------------------------------------------
// Outcome screens: message over the last frame, then wait for a key
//------------------------------------------------------------------------------
const char *outcome_message(Outcome outcome);
// Draws an outcome message onto the screen, centred, in red.
void draw_message(const char *message);
void walldie();
void hittoohard();
void notflatenough();
void win();
// Calls the outcome screen that matches a tick's outcome. Each returns on a
// key press, or at once when the window is asked to close.
void announce(Outcome outcome);

//------------------------------------------------------------------------------
// Flight loop
//------------------------------------------------------------------------------
// One pass: false at once on ESC or a close. Otherwise every due tick runs;
// a tick that ends in an outcome leaves the pass at once, with `outcome` set
// and no frame drawn; else one frame is drawn and shown.
bool frame_pass(BITMAP *buffer, dude &craft, const Lines &lines, Outcome &outcome);
// Flights one after another, each outcome announced, until ESC or a close.
void run_flights(BITMAP *buffer);

// A pad's reading made into the keys, the pointer and the left button that
// a player's hands give a game, as the game's table maps them (its
// "gamepad" part, which cmake makes into table::PAD of GAME_pad.h). The
// same on every platform: each reads its pads into a PadState and hands it
// to a PadFeed, on the game's own thread (pads.h).
#pragma once

#include <allegro.h>

// The standard layout, in the order of SDL's game controllers.
enum class PadButton : int {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

constexpr int PAD_BUTTONS = int(PadButton::Count);
constexpr int PAD_AXES = int(PadAxis::Count);

// One reading of the pads: every connected pad's together (a button held on
// any, each axis as the pad that pushes it furthest has it).
struct PadState {
    bool connected = false;
    // Sticks -1..1, right and down positive; triggers 0..1.
    float axis[PAD_AXES] = {};
    bool button[PAD_BUTTONS] = {};
};

// What a mapping binds: a button (in PadButton's order), a trigger pulled
// past PAD_PRESS, or a stick pushed past PAD_PRESS one way.
enum class PadControl : int {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    LeftTrigger, RightTrigger,
    LeftStickUp, LeftStickDown, LeftStickLeft, LeftStickRight,
    RightStickUp, RightStickDown, RightStickLeft, RightStickRight,
    Count
};

// A binding's target: one of the library's KEY_*, or the mouse's left
// button.
constexpr int PAD_LEFT_BUTTON = -1;
struct PadBinding {
    PadControl control;
    int target;
};

// How a stick moves the pointer: not at all; placed `reach` pixels from the
// point the game gives (its player) in the stick's direction; or steered,
// moved at up to `speed` pixels a second as far as the stick is pushed.
enum class PadAim { None, Around, Steered };
// Which stick aims: either is the one pushed further.
enum class PadStick { Left, Right, Either };
struct PadPointer {
    PadAim aim;
    PadStick stick;
    int reach;
    int speed;
};

struct PadMapping {
    const PadBinding *bindings;
    int count;
    PadPointer pointer;
};

// Of a stick's full push: below this it gives nothing.
constexpr float PAD_DEAD_ZONE = 0.25f;
// A trigger pulled, or a stick pushed one way, past this far is a press.
constexpr float PAD_PRESS = 0.5f;

// What one reading asks of the game.
struct PadAsk {
    bool key[KEY_MAX] = {};
    bool leftButton = false;
    bool placePointer = false;  // x, y: where the pointer goes
    int x = 0;
    int y = 0;
};

// The ask of `state` under `mapping`. (aroundX, aroundY): the point an
// Around aim is placed about; (pointerX, pointerY): the pointer now, which a
// Steered aim moves on from over `seconds` since the last reading.
PadAsk padAsk(const PadMapping &mapping, const PadState &state, int aroundX, int aroundY,
              int pointerX, int pointerY, double seconds);

// Hands a pad's asks to the library as a keyboard and a mouse would: a key
// goes down in key[] and into the key buffer when its ask starts and up when
// it ends; the left button is held in mouse_b while asked (the mouse then
// read by poll_mouse, so that only this thread writes mouse_b); the pointer
// placed by position_mouse. Only what a pad pressed is let go, so keys and
// the mouse work beside it.
class PadFeed {
public:
    explicit PadFeed(const PadMapping &mapping) : mapping(mapping) {}
    // One reading: `seconds` since the last, (aroundX, aroundY) as for
    // padAsk.
    void feed(const PadState &state, int aroundX, int aroundY, double seconds);
    // Everything a pad holds let go: a pad unplugged, the focus lost.
    void letGo();

private:
    void apply(const PadAsk &ask);
    const PadMapping &mapping;
    PadAsk held;
    // The keys the pad put down itself, which only it lets go.
    bool owned[KEY_MAX] = {};
    // Whether the mouse is read here (poll_mouse), once the pad held its
    // button: the library then reads it nowhere else.
    bool polling = false;
};

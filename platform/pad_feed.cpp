// A pad's reading to the library's input (pad_feed.h).
#include "pad_feed.h"

#include <cmath>

namespace {

// Whether `control` is pressed in `state`.
bool pressed(PadControl control, const PadState &state) {
    const int c = int(control);
    if (c < PAD_BUTTONS) return state.button[c];
    const float *a = state.axis;
    switch (control) {
        case PadControl::LeftTrigger: return a[int(PadAxis::LeftTrigger)] > PAD_PRESS;
        case PadControl::RightTrigger: return a[int(PadAxis::RightTrigger)] > PAD_PRESS;
        case PadControl::LeftStickUp: return a[int(PadAxis::LeftY)] < -PAD_PRESS;
        case PadControl::LeftStickDown: return a[int(PadAxis::LeftY)] > PAD_PRESS;
        case PadControl::LeftStickLeft: return a[int(PadAxis::LeftX)] < -PAD_PRESS;
        case PadControl::LeftStickRight: return a[int(PadAxis::LeftX)] > PAD_PRESS;
        case PadControl::RightStickUp: return a[int(PadAxis::RightY)] < -PAD_PRESS;
        case PadControl::RightStickDown: return a[int(PadAxis::RightY)] > PAD_PRESS;
        case PadControl::RightStickLeft: return a[int(PadAxis::RightX)] < -PAD_PRESS;
        case PadControl::RightStickRight: return a[int(PadAxis::RightX)] > PAD_PRESS;
        default: return false;
    }
}

// The aiming stick's push (x, y) and its length.
struct Push {
    float x, y, length;
};

Push stickPush(const PadState &state, PadAxis x, PadAxis y) {
    const float px = state.axis[int(x)];
    const float py = state.axis[int(y)];
    return {px, py, std::hypot(px, py)};
}

Push aimPush(PadStick stick, const PadState &state) {
    const Push left = stickPush(state, PadAxis::LeftX, PadAxis::LeftY);
    const Push right = stickPush(state, PadAxis::RightX, PadAxis::RightY);
    switch (stick) {
        case PadStick::Left: return left;
        case PadStick::Right: return right;
        case PadStick::Either: return right.length > left.length ? right : left;
    }
    return left;
}

}  // namespace

PadAsk padAsk(const PadMapping &mapping, const PadState &state, int aroundX, int aroundY,
              int pointerX, int pointerY, double seconds) {
    PadAsk ask;
    if (!state.connected) return ask;
    for (int i = 0; i < mapping.count; i++) {
        const PadBinding &b = mapping.bindings[i];
        if (!pressed(b.control, state)) continue;
        if (b.target == PAD_LEFT_BUTTON)
            ask.leftButton = true;
        else if (b.target > 0 && b.target < KEY_MAX)
            ask.key[b.target] = true;
    }

    const PadPointer &p = mapping.pointer;
    if (p.aim == PadAim::None) return ask;
    const Push push = aimPush(p.stick, state);
    // A stick at rest, or barely off it, leaves the pointer where it is.
    if (push.length < PAD_DEAD_ZONE) return ask;
    ask.placePointer = true;
    if (p.aim == PadAim::Around) {
        // Only the direction counts: the pointer on a circle about the player.
        ask.x = aroundX + int(std::lround(p.reach * push.x / push.length));
        ask.y = aroundY + int(std::lround(p.reach * push.y / push.length));
    } else {
        // As fast as the stick is pushed past its dead zone, at most `speed`.
        const float past = (std::fmin(push.length, 1.0f) - PAD_DEAD_ZONE) / (1 - PAD_DEAD_ZONE);
        const double step = p.speed * seconds * past / push.length;
        ask.x = pointerX + int(std::lround(push.x * step));
        ask.y = pointerY + int(std::lround(push.y * step));
    }
    return ask;
}

void PadFeed::feed(const PadState &state, int aroundX, int aroundY, double seconds) {
    apply(padAsk(mapping, state, aroundX, aroundY, mouse_x, mouse_y, seconds));
}

void PadFeed::letGo() { apply(PadAsk{}); }

void PadFeed::apply(const PadAsk &ask) {
    // Keys: a pad's press goes down and into the key buffer as a keyboard's
    // does; its release lets go only of a key the pad put down, not one a
    // keyboard holds too.
    for (int k = 1; k < KEY_MAX; k++) {
        if (ask.key[k] && !held.key[k]) {
            owned[k] = !key[k];
            key[k] = 1;
            if (keyboard_driver) simulate_keypress((k << 8) | scancode_to_ascii(k));
        } else if (!ask.key[k] && held.key[k] && owned[k]) {
            key[k] = 0;
            owned[k] = false;
        }
        held.key[k] = ask.key[k];
    }

    // The pointer first: placing it reads the mouse afresh.
    if (ask.placePointer && (!held.placePointer || ask.x != held.x || ask.y != held.y))
        position_mouse(ask.x, ask.y);
    held.placePointer = ask.placePointer;
    held.x = ask.x;
    held.y = ask.y;

    // The left button: the mouse read here, on the game's thread, from the
    // pad's first use of it on, so that the library's input thread cannot
    // write mouse_b between this read and the game's.
    if (ask.leftButton) polling = true;
    if (polling) {
        // With no mouse to read, only the pad's own press is taken back.
        if (poll_mouse() != 0 && held.leftButton && !ask.leftButton) mouse_b &= ~1;
        if (ask.leftButton) mouse_b |= 1;
    }
    held.leftButton = ask.leftButton;
}

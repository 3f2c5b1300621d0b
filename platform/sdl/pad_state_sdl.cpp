#include "pad_state_sdl.h"

#include <algorithm>
#include <cmath>

namespace {

// SDL's buttons and axes in the standard layout's order, which PadButton
// and PadAxis share.
static_assert(int(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "button order");
static_assert(int(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "axis order");

// Of two pads' values, the one pushed further.
float further(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// -32768..32767 as -1..1 (a trigger's 0..32767 as 0..1).
float axisOf(SDL_GameController *pad, int axis) {
    const float v = float(SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(axis)));
    return std::max(-1.0f, v / SDL_JOYSTICK_AXIS_MAX);
}

}  // namespace

PadState readControllers(SDL_GameController *const *pads, int count) {
    PadState state;
    for (int i = 0; i < count; i++) {
        SDL_GameController *pad = pads[i];
        state.connected = true;
        for (int b = 0; b < PAD_BUTTONS; b++)
            state.button[b] =
                state.button[b] ||
                SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b)) == SDL_PRESSED;
        for (int a = 0; a < PAD_AXES; a++) state.axis[a] = further(state.axis[a], axisOf(pad, a));
    }
    return state;
}

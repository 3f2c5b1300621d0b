// Pads in a page, through the Gamepad API (pads.h): every pad the browser
// lists, read once a display frame. The page bumps a frame count in
// requestAnimationFrame (and when it is hidden or loses the focus, or a pad
// comes or goes, so that the next pass reads at once); readPads reads only
// when it has moved, however often the game's pass runs.
#include <emscripten.h>

#include "pads.h"

namespace {

// The Gamepad API's standard layout: its buttons' numbers, in PadButton's
// order, and its triggers (buttons with a value); axes 0 to 3 are the
// sticks, as PadAxis has them.
constexpr int STANDARD_BUTTON[PAD_BUTTONS] = {
    0,   // A
    1,   // B
    2,   // X
    3,   // Y
    8,   // Back
    16,  // Guide
    9,   // Start
    10,  // LeftStick
    11,  // RightStick
    4,   // LeftShoulder
    5,   // RightShoulder
    12,  // DpadUp
    13,  // DpadDown
    14,  // DpadLeft
    15,  // DpadRight
};
constexpr int STANDARD_LEFT_TRIGGER = 6;
constexpr int STANDARD_RIGHT_TRIGGER = 7;
constexpr int STICK_AXES = 4;
// A pad of another mapping with the standard's counts is read as standard.
constexpr int STANDARD_BUTTONS = 17;

// Counts display frames from a requestAnimationFrame of its own until
// padsUnwatch(): writes the count to *frames. A pad connected, the page
// hidden or the focus lost bump it too.
EM_JS(void, padsWatch, (int *frames), {
    const watch = Module.arcadePadWatch = { on: true };
    const bump = () => { HEAP32[frames >> 2]++; };
    const frame = () => {
        if (!watch.on) return;
        bump();
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    watch.bump = bump;
    document.addEventListener('visibilitychange', bump);
    for (const type of ['blur', 'gamepadconnected', 'gamepaddisconnected']) window.addEventListener(type, bump);
});

EM_JS(void, padsUnwatch, (), {
    const watch = Module.arcadePadWatch;
    if (!watch) return;
    watch.on = false;
    document.removeEventListener('visibilitychange', watch.bump);
    for (const type of ['blur', 'gamepadconnected', 'gamepaddisconnected']) window.removeEventListener(type, watch.bump);
});

// Every standard pad (or one with the standard's counts) merged into
// axes[STICK_AXES + 2] (the sticks, then the triggers) and
// buttons[STANDARD_BUTTONS]: a button held on any, each axis as the pad
// that pushes it furthest has it. Returns how many pads were read: none
// while the page is hidden or lacks the focus, where the API is missing or
// refused (an insecure page, a frame not allowed it).
EM_JS(int, padsRead, (float *axes, char *buttons, int stickAxes, int standardButtons, int leftTrigger,
                      int rightTrigger), {
    if (document.hidden || !document.hasFocus() || !navigator.getGamepads) return 0;
    let pads;
    try {
        pads = navigator.getGamepads();
    } catch (e) {
        return 0;
    }
    const axis = (i, v) => {
        const at = (axes >> 2) + i;
        if (Math.abs(v) > Math.abs(HEAPF32[at])) HEAPF32[at] = v;
    };
    let read = 0;
    for (const pad of pads || []) {
        if (!pad || !pad.connected) continue;
        if (pad.mapping !== 'standard' &&
            (pad.buttons.length !== standardButtons || pad.axes.length !== stickAxes))
            continue;
        read++;
        for (let i = 0; i < stickAxes && i < pad.axes.length; i++) axis(i, pad.axes[i]);
        for (let i = 0; i < standardButtons && i < pad.buttons.length; i++)
            if (pad.buttons[i].pressed) HEAPU8[buttons + i] = 1;
        const value = i => pad.buttons[i] ? pad.buttons[i].value : 0;
        axis(stickAxes, value(leftTrigger));
        axis(stickAxes + 1, value(rightTrigger));
    }
    return read;
});

EM_JS(int, inFullscreen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(void, leaveFullscreen, (), { document.exitFullscreen().catch(() => {}); });

// Tells the page a pad is there: its bar shows the pad's controls.
EM_JS(void, tellPadSeen, (), {
    if (typeof GamePage !== 'undefined' && GamePage.padSeen) GamePage.padSeen();
});

PadFeed *feed = nullptr;
int frames = 0;
int framesRead = 0;
double lastReadMs = 0;
bool seenTold = false;
// Start or Back held; and whether their press left fullscreen, so that
// they give the game nothing until both are let go.
bool menuHeld = false;
bool menuLeftFullscreen = false;

// Start or Back pressed in fullscreen leaves it, as Esc does there, and
// does not reach the game.
void menuInFullscreen(PadState &state) {
    bool &start = state.button[int(PadButton::Start)];
    bool &back = state.button[int(PadButton::Back)];
    const bool menu = start || back;
    if (menu && !menuHeld && inFullscreen()) {
        leaveFullscreen();
        menuLeftFullscreen = true;
    }
    menuHeld = menu;
    if (!menu) menuLeftFullscreen = false;
    if (menuLeftFullscreen) start = back = false;
}

}  // namespace

void startPads(const PadMapping &mapping) {
    static PadFeed pageFeed(mapping);
    feed = &pageFeed;
    framesRead = frames;
    lastReadMs = emscripten_get_now();
    padsWatch(&frames);
}

void readPads(int aroundX, int aroundY) {
    if (!feed || frames == framesRead) return;
    framesRead = frames;
    float axes[STICK_AXES + 2] = {};
    char buttons[STANDARD_BUTTONS] = {};
    const int read = padsRead(axes, buttons, STICK_AXES, STANDARD_BUTTONS, STANDARD_LEFT_TRIGGER,
                              STANDARD_RIGHT_TRIGGER);
    const double now = emscripten_get_now();
    const double seconds = (now - lastReadMs) / 1000;
    lastReadMs = now;
    if (read == 0) {
        feed->letGo();
        menuHeld = menuLeftFullscreen = false;
        return;
    }
    if (!seenTold) {
        tellPadSeen();
        seenTold = true;
    }
    PadState state;
    state.connected = true;
    for (int i = 0; i < STICK_AXES; i++) state.axis[i] = axes[i];
    state.axis[int(PadAxis::LeftTrigger)] = axes[STICK_AXES];
    state.axis[int(PadAxis::RightTrigger)] = axes[STICK_AXES + 1];
    for (int b = 0; b < PAD_BUTTONS; b++) state.button[b] = buttons[STANDARD_BUTTON[b]] != 0;
    menuInFullscreen(state);
    feed->feed(state, aroundX, aroundY, seconds);
}

void stopPads() {
    if (!feed) return;
    feed->letGo();
    padsUnwatch();
    feed = nullptr;
}

// Pads: each game played with a gamepad alone. Each platform reads its pads
// (SDL's game controllers on the desktops, the Gamepad API in a page) and
// hands every reading to a PadFeed (pad_feed.h), on the game's own thread.
#pragma once

#include "pad_feed.h"

// Call once the window is open and the keyboard, mouse and timer are
// installed. Where the platform's pads cannot start the game plays without
// them and nothing is said.
void startPads(const PadMapping &mapping);

// Call once a pass of the game's loop, and in any wait for a key: reads the
// pads when a new reading is due (at most PAD_READS_PER_SECOND times a
// second on a desktop, once a display frame in a page) and feeds it.
// (aroundX, aroundY): where the player is on screen, the point an Around
// aim is placed about. While the window or page lacks the focus, or no pad
// is connected, whatever a pad held is let go.
void readPads(int aroundX, int aroundY);

// Lets go of what a pad holds and stops reading pads; call before the game
// undoes its start. Harmless without startPads.
void stopPads();

constexpr int PAD_READS_PER_SECOND = 250;

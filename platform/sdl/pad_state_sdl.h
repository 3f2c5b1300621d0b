// SDL's open game controllers read as one PadState (pad_feed.h): a button
// held on any, each axis as the pad that pushes it furthest has it.
#pragma once

#include <SDL.h>

#include "pad_feed.h"

// Reads the controllers as SDL last updated them (SDL_GameControllerUpdate).
PadState readControllers(SDL_GameController *const *pads, int count);

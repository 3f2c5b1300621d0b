// The game's window keeps the game's size on desktops that would stretch it.
#pragma once

// Call once before install_allegro. Once the game's window is open, a
// window manager that makes it fullscreen or maximised (which some do even
// though its size hints forbid growing) has that state taken back, so the
// window returns to the game's size rather than showing the picture in a
// corner of black. Does nothing where the library does not draw into X11
// windows.
void keepWindowSize();

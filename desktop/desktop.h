// What every game's window needs on a desktop besides its play: its own
// name and icon, an orderly end when the display goes away, and start-up
// failures that a player sees.
#pragma once

// Call before install_allegro, which opens the window. Gives the window the
// class and name `program` and the game's icon, and makes the loss of the
// display end the program at once with status 1 and one line on stderr
// naming `program`. Does nothing where the library does not draw into X11
// windows.
void setUpDesktop(const char *program);

// Opens the game's window: set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0,
// 0), and on Windows, when DirectDraw cannot open it, the library's GDI
// driver before giving up. Returns set_gfx_mode's result; on Windows a
// failure's allegro_error gives both drivers' reasons.
int openGameWindow(int w, int h);

// Shows the finished one-line start-up failure report `line` in a message
// box titled `program` on Windows, where a program started from Explorer has
// no stderr to read. Does nothing elsewhere (the line on stderr is the
// report there).
void showStartFailure(const char *program, const char *line);

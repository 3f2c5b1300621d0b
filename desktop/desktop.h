// What every game's window needs on a desktop besides its play: its own
// name and icon, and an orderly end when the display goes away.
#pragma once

// Call before install_allegro, which opens the window. Gives the window the
// class and name `program` and the game's icon, and makes the loss of the
// display end the program at once with status 1 and one line on stderr
// naming `program`. Does nothing where the library does not draw into X11
// windows.
void setUpDesktop(const char *program);

/* The game's window icon: its SVG drawn at build time as XPM data
   (window_icon.xpm, in the game's build folder). */
#include "window_icon.xpm"

char **window_icon = window_icon_xpm;

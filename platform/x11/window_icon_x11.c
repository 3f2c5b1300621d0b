/* The game's window icon: its SVG drawn at build time as XPM data
   (window_icon.xpm, in the game's build folder), and its title, the menu
   entry's name (WINDOW_TITLE, from data/GAME.desktop). */
#include "window_icon.xpm"

char **window_icon = window_icon_xpm;
const char window_title[] = WINDOW_TITLE;

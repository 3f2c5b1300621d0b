/* The game library's web platform: what its drivers share. The page's
 * JavaScript (allegro-web.js) shows the screen on a canvas and puts the
 * browser's key and pointer events in a queue that the input thread reads.
 */
#ifndef AINTWEB_H
#define AINTWEB_H

#include "allegro.h"
#include "allegro/internal/aintern.h"

#define SYSTEM_WEB        AL_ID('W','E','B',' ')
#define GFX_WEB           AL_ID('W','E','B','G')
#define KEYBOARD_WEB      AL_ID('W','E','B','K')
#define MOUSE_WEB         AL_ID('W','E','B','M')
#define TIMER_WEB         AL_ID('W','E','B','T')

extern SYSTEM_DRIVER system_web;
extern GFX_DRIVER gfx_web;
extern KEYBOARD_DRIVER keyboard_web;
extern MOUSE_DRIVER mouse_web;
extern TIMER_DRIVER timer_web;

/* The input queue: started with the system, read every few milliseconds. */
int _web_input_start(void);
void _web_input_stop(void);
void _web_rest(unsigned int ms, void (*callback)(void));
/* The program rests: the screen holds a whole frame. */
void _web_screen_rests(void);

#endif

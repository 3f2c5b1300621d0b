/* The game library's web platform: what its drivers share. The game runs
 * on the page's own thread; the page's JavaScript (allegro-web.js) shows
 * the screen on a canvas and hands the browser's key and pointer events to
 * the input drivers while the game waits.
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

/* The page hands its events to the input drivers from the system's start
 * to its end (webinput.c). */
void _web_input_start(void);
void _web_input_stop(void);
/* The waits (webtimer.c): rest(), which the library's rest_callback calls
 * by name; until the next timer is due; after a display frame's time
 * without a wait, one turn of the page. */
/* Within a timer callback or a page event: no wait (webtimer.c). */
extern int _web_nested;
void _web_rest(unsigned int ms, void (*callback)(void));
void _web_wait_for_timer(void);
void _web_frame_turn(void);
/* A copy from a memory bitmap to the screen's kind, which blit() calls by
 * name (webgfx.c). */
void _web_blit_from_memory(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height);
/* Test probes of the screen's copies, for the page's tests (webprobe.c):
 * a new screen, a copy to it (`changed`: a new picture), its end. */
void _web_probe_screen(void);
void _web_probe_copy(int changed);
void _web_probe_closed(void);

#endif

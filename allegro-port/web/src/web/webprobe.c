/* Test probes: what the web tests and tools/ read of the game's frames
 * (allegro-web.js's probe section hands them to the page as
 * AllegroWeb.stats.game and AllegroWeb.changes()); nothing in the game or
 * the library reads them. Every copy to the screen is noted: when the first
 * and the last were made and how many there were, and the times of the last
 * CHANGES_KEPT copies that changed the screen's picture and how many there
 * were. A game draws a new picture for each of its ticks and copies the
 * same one again in between, so these count its ticks from outside (the
 * pacing tests). Times are the page's clock as it runs (ms,
 * performance.now()), which goes on while the game's stands still.
 */
#include <emscripten.h>

#include "allegro/platform/aintweb.h"

#define CHANGES_KEPT 4096
static double first_frame = -1, last_frame = -1;
static int frames;
static double change_times[CHANGES_KEPT];
static int changes;

/* A new screen: the record starts again, and the page is told where it is. */
void _web_probe_screen(void)
{
   first_frame = last_frame = -1;
   frames = changes = 0;
   EM_ASM({ AllegroWeb.probe.record(HEAPU8.buffer, $0, $1, $2); }, change_times, CHANGES_KEPT,
          &changes);
}

/* A copy to the screen; `changed`: it changed the picture. */
void _web_probe_copy(int changed)
{
   double now = emscripten_get_now();
   last_frame = now;
   if (first_frame < 0)
      first_frame = now;
   frames++;
   if (changed)
      change_times[changes++ % CHANGES_KEPT] = now;
}

/* The screen is about to go: the game's frames and its end, for the page. */
void _web_probe_closed(void)
{
   EM_ASM({ AllegroWeb.probe.closed($0, $1, $2, $3); }, first_frame, last_frame,
          emscripten_get_now(), frames);
}

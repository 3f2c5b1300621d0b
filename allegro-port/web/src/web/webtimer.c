/* The game library's timer driver for a browser page, and its waits. The
 * game runs on the page's own thread, so nothing runs beside it: the
 * installed timers (install_int and the like) are run by the library's own
 * timer loop (_handle_timer_tick), handed all the time that has passed on
 * the game's clock since it last ran, whenever the game waits or shows a
 * frame. Each second thus holds as many ticks as on a desktop, however late
 * the browser gives the thread back. Every wait gives the thread to the
 * browser (Asyncify: emscripten_sleep), which meanwhile shows the screen
 * and hands the game its input.
 *
 * The game's clock is the page's (AllegroWeb.clock()), which stands still
 * while the page is hidden or frozen, less every turn that came back later
 * than LONGEST_LATE_MS after its wait was over: the browser did not run the
 * page then, as when it freezes it without a word. Shown again, a game goes
 * on from where it stood, at its own pace, with no time to catch up on.
 * rest() waits on the same clock.
 */
#include <emscripten.h>
#include <limits.h>
#include <math.h>

#include "allegro/platform/aintweb.h"

/* The most time handed to the library's timer loop at once: its counters
 * are ints. */
#define LONGEST_RUN TIMERS_PER_SECOND
/* A display frame (ms): the longest the game runs without a wait before
 * the page gets a turn, and the longest wait for a timer when none is
 * installed. */
#define FRAME_MS (1000.0 / 60.0)
/* A turn that comes back later than this (ms) after its wait was over
 * counts as a page the browser stopped: its lateness is not on the game's
 * clock. Shorter delays (a busy page, a busy machine) are caught up on. */
#define LONGEST_LATE_MS 250.0

/* A timer callback or a page event (webinput.c) is running: it was not
 * called through calls that can unwind, so nothing waits, and the timers
 * do not run within it. */
int _web_nested;

static int timers_on;
/* The game's clock (ms) when the timers were installed, the time handed to
 * the library's timer loop since (in its units), the time the page was
 * stopped without a word (late turns, ms), and when the page last had its
 * thread back (on the page's clock as it runs, ms). */
static double started_ms;
static long long handed_units;
static double skipped_ms;
static double last_turn_ms;

EM_JS(double, page_clock, (void), { return AllegroWeb.clock(); });

static double game_now(void)
{
   return page_clock() - skipped_ms;
}

static long long clock_units(void)
{
   return (long long)((game_now() - started_ms) * (TIMERS_PER_SECOND / 1000.0));
}

/* The time until the first installed timer is due, in the library's units
 * from what it was last handed; LONG_MAX when none is installed. */
static long first_due(void)
{
   long first = LONG_MAX;
   int i;
   for (i = 0; i < MAX_TIMERS; i++) {
      const TIMER_QUEUE *t = &_timer_queue[i];
      if ((t->proc || t->param_proc) && (t->speed > 0) && (t->counter < first))
         first = t->counter;
   }
   return first;
}

/* Runs every timer callback due by now, as often as each fell due; TRUE
 * when one ran. */
static int run_timers(void)
{
   long long now, step;
   int ran;
   if (!timers_on || _web_nested)
      return FALSE;
   now = clock_units();
   ran = now - handed_units >= first_due();
   _web_nested++;
   while (now > handed_units) {
      step = now - handed_units < LONGEST_RUN ? now - handed_units : LONGEST_RUN;
      _handle_timer_tick((int)step);
      handed_units += step;
   }
   _web_nested--;
   return ran;
}

/* The time until the first installed timer is due (ms on the game's
 * clock; at or below 0 when it is due already); HUGE_VAL when none is
 * installed. */
static double until_due(void)
{
   long due = first_due();
   if (!timers_on || (due == LONG_MAX))
      return HUGE_VAL;
   return (handed_units + due) * (1000.0 / TIMERS_PER_SECOND) - (game_now() - started_ms);
}

/* Gives the page its thread for `ms` (at the least for one turn of its
 * event loop), then runs the timers that fell due meanwhile. A turn back
 * far later than asked leaves its lateness off the game's clock. */
static void give_back(double ms)
{
   unsigned int wait = ms > 0 ? (unsigned int)ceil(ms) : 0;
   double from, late;
   if (_web_nested)
      return;
   from = game_now();
   emscripten_sleep(wait);
   late = game_now() - from - wait;
   if (late > LONGEST_LATE_MS)
      skipped_ms += late;
   last_turn_ms = emscripten_get_now();
   run_timers();
}

/* rest(0), the platform's wait for a tick, and a copy to the screen of the
 * picture it shows already: nothing new can happen before a timer is due,
 * so the page has its thread until then (for a display frame when no timer
 * is installed). A timer due already runs at once and no time is lost. */
void _web_wait_for_timer(void)
{
   double due;
   if (run_timers())
      return;
   due = until_due();
   give_back(due == HUGE_VAL ? FRAME_MS : due);
}

/* Before a new picture reaches the screen: a game that has run for a
 * display frame without a wait (catching up on ticks) gives the page a
 * turn, so that it still shows a picture a frame and takes its input. */
void _web_frame_turn(void)
{
   if (emscripten_get_now() - last_turn_ms >= FRAME_MS)
      give_back(0);
   else
      run_timers();
}

static int web_timer_init(void)
{
   started_ms = game_now();
   last_turn_ms = emscripten_get_now();
   handed_units = 0;
   timers_on = TRUE;
   return 0;
}

static void web_timer_exit(void)
{
   timers_on = FALSE;
}

/* rest(), called by name from the library's rest_callback: the page has
 * its thread until the time is up on the game's clock, or, with a
 * callback, the callback is called at each of the page's turns until then.
 * rest(0) gives up the rest of the game's time slice, which here lasts
 * until the next timer is due. A rest with no callback that would be over
 * before the next timer is due lasts until it is: nothing a game looks at
 * changes before then but its input, which the page takes meanwhile and
 * the game sees at most a tick later. A game that waits for a tick in
 * rest(1) (or pauses so between frames) then costs the page one turn a
 * tick, not one each few milliseconds. */
void _web_rest(unsigned int ms, void (*callback)(void))
{
   double end = game_now() + ms, left, due;
   if (_web_nested)
      return;
   if (!ms) {
      _web_wait_for_timer();
      return;
   }
   due = callback ? 0 : until_due();
   if ((due > ms) && (due != HUGE_VAL))
      end += due - ms;
   while ((left = end - game_now()) > 0) {
      if (callback)
         callback();
      give_back(callback ? 0 : left);
   }
}

TIMER_DRIVER timer_web = {
   TIMER_WEB,
   empty_string,
   empty_string,
   "Web timers",
   web_timer_init,
   web_timer_exit,
   NULL, NULL,    /* install_int, remove_int: the library's own list */
   NULL, NULL,    /* install_param_int, remove_param_int */
   NULL, NULL,    /* can_simulate_retrace, simulate_retrace */
   NULL           /* rest: _web_rest, called by name */
};

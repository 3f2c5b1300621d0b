/* The game library's system and timer drivers for a browser page. The game
 * runs in a worker thread (PROXY_TO_PTHREAD), so it may wait and spin as on
 * a desktop; the page's own thread shows its screen and takes the input.
 */
#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <time.h>

#include "allegro/platform/aintweb.h"
#include "allegro/platform/aintunix.h"

static _DRIVER_INFO gfx_list[] = {
   { GFX_WEB, &gfx_web, TRUE },
   { 0, NULL, 0 }
};

static _DRIVER_INFO keyboard_list[] = {
   { KEYBOARD_WEB, &keyboard_web, TRUE },
   { 0, NULL, 0 }
};

static _DRIVER_INFO mouse_list[] = {
   { MOUSE_WEB, &mouse_web, TRUE },
   { 0, NULL, 0 }
};

static _DRIVER_INFO timer_list[] = {
   { TIMER_WEB, &timer_web, TRUE },
   { 0, NULL, 0 }
};

static _DRIVER_INFO *web_gfx_drivers(void) { return gfx_list; }
static _DRIVER_INFO *web_keyboard_drivers(void) { return keyboard_list; }
static _DRIVER_INFO *web_mouse_drivers(void) { return mouse_list; }
static _DRIVER_INFO *web_timer_drivers(void) { return timer_list; }

static int web_init(void)
{
   os_type = OSTYPE_UNIX;
   return _web_input_start();
}

static void web_exit(void)
{
   _web_input_stop();
}

static void web_get_executable_name(char *output, int size)
{
   do_uconvert("game", U_ASCII, output, U_CURRENT, size);
}

/* A page's canvas shows the screen at 32 bits a pixel. */
static int web_desktop_color_depth(void) { return 32; }

static void web_yield_timeslice(void) { sched_yield(); }

/* Nothing closes a page's game but the game itself. */
static int web_set_close_button_callback(void (*proc)(void))
{
   (void)proc;
   return 0;
}

SYSTEM_DRIVER system_web = {
   SYSTEM_WEB,
   empty_string,
   empty_string,
   "Web page",
   web_init,
   web_exit,
   web_get_executable_name,
   NULL,                         /* find_resource */
   NULL,                         /* set_window_title */
   web_set_close_button_callback,
   NULL,                         /* message */
   NULL,                         /* assert */
   NULL, NULL,                   /* save/restore_console_state */
   NULL, NULL, NULL, NULL, NULL, /* bitmaps */
   NULL, NULL,                   /* palette */
   NULL,                         /* get_vtable */
   NULL, NULL,                   /* display switching */
   web_desktop_color_depth,
   NULL,                         /* get_desktop_resolution */
   NULL,                         /* get_gfx_safe_mode */
   web_yield_timeslice,
   _unix_create_mutex,
   _unix_destroy_mutex,
   _unix_lock_mutex,
   _unix_unlock_mutex,
   web_gfx_drivers,
   NULL, NULL,                   /* no sound */
   web_keyboard_drivers,
   web_mouse_drivers,
   NULL,                         /* no joystick */
   web_timer_drivers
};

/* ------------------------------------------------------------------------
 * Timers: a thread that sleeps between ticks. The library's unix timer
 * thread sleeps with select(), whose timeout the web's libc ignores.
 * ------------------------------------------------------------------------ */

#define TIMER_TO_NSEC(x)  ((long long)((x) * (1000000000.0 / TIMERS_PER_SECOND)))
#define NSEC_TO_TIMER(x)  ((long)((x) * (TIMERS_PER_SECOND / 1000000000.0)))

static pthread_t timer_thread;
static volatile int timer_alive;

static long long now_ns(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleep_ns(long long ns)
{
   struct timespec t;
   if (ns <= 0)
      return;
   t.tv_sec = ns / 1000000000LL;
   t.tv_nsec = ns % 1000000000LL;
   nanosleep(&t, NULL);
}

static void *timer_thread_func(void *unused)
{
   long interval = 0x8000;
   long long before = now_ns();
   (void)unused;
   while (timer_alive) {
      long long after;
      sleep_ns(TIMER_TO_NSEC(interval));
      after = now_ns();
      interval = _handle_timer_tick(NSEC_TO_TIMER(after - before));
      before = after;
   }
   return NULL;
}

static int web_timer_init(void)
{
   timer_alive = 1;
   if (pthread_create(&timer_thread, NULL, timer_thread_func, NULL) != 0) {
      timer_alive = 0;
      return -1;
   }
   return 0;
}

static void web_timer_exit(void)
{
   if (timer_alive) {
      timer_alive = 0;
      pthread_join(timer_thread, NULL);
   }
}

/* rest(): a real sleep, or the callback called until the time is up. The
 * screen's frame is handed to the page first, within the rest's time. */
void _web_rest(unsigned int ms, void (*callback)(void))
{
   long long end = now_ns() + (long long)ms * 1000000LL;
   _web_screen_rests();
   if (!callback) {
      sleep_ns(end - now_ns());
      return;
   }
   while (now_ns() < end)
      callback();
}

TIMER_DRIVER timer_web = {
   TIMER_WEB,
   empty_string,
   empty_string,
   "Web timers",
   web_timer_init,
   web_timer_exit,
   NULL, NULL,    /* install_int, remove_int */
   NULL, NULL,    /* install_param_int, remove_param_int */
   NULL, NULL,    /* can_simulate_retrace, simulate_retrace */
   _web_rest
};

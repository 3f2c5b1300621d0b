/* The game library's system driver for a browser page: it names the web's
 * drivers (webgfx.c, webinput.c, webtimer.c). The game runs on the page's
 * own thread, with no thread beside it: nothing needs a lock.
 */
#include "allegro/platform/aintweb.h"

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
   _web_input_start();
   return 0;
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

/* One thread: the library's locks have nothing to keep apart. */
static void *web_create_mutex(void)
{
   static int the_mutex;
   return &the_mutex;
}

static void web_mutex(void *mutex) { (void)mutex; }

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
   NULL,                         /* yield_timeslice: _web_rest(0), by name */
   web_create_mutex,
   web_mutex,                    /* destroy_mutex */
   web_mutex,                    /* lock_mutex */
   web_mutex,                    /* unlock_mutex */
   web_gfx_drivers,
   NULL, NULL,                   /* no sound */
   web_keyboard_drivers,
   web_mouse_drivers,
   NULL,                         /* no joystick */
   web_timer_drivers
};

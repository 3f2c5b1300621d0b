/* The game library's keyboard and mouse drivers for a browser page. The
 * game runs on the page's own thread and waits between its frames: the
 * browser's key and pointer events, which reach the page meanwhile, are
 * handed to the library as they arrive (allegro-web.js calls the functions
 * at the end), which sets key[], the keyboard buffer and the mouse's state
 * as its X11 driver does with the X server's events.
 */
#include <emscripten.h>
#include <stdio.h>

#include "allegro/platform/aintweb.h"

static int keyboard_on, mouse_on;

/* ------------------------------------------------------------------------
 * The mouse
 * ------------------------------------------------------------------------ */

static int range_x1, range_y1, range_x2 = 319, range_y2 = 199;
/* Movement gathered since the game last asked for it or the pointer was last placed. */
static int mickey_x, mickey_y;

static int clamp(int v, int lo, int hi)
{
   return v < lo ? lo : (v > hi ? hi : v);
}

/* The position is clamped before the difference is taken, so mickeys count only movement inside
   the range. With x at 310 and a range ending at 319, an event at 400 adds 9 and leaves x at 319;
   a second event at 400 adds nothing. */
static void mouse_moved(int x, int y)
{
   x = clamp(x, range_x1, range_x2);
   y = clamp(y, range_y1, range_y2);
   mickey_x += x - _mouse_x;
   mickey_y += y - _mouse_y;
   _mouse_x = x;
   _mouse_y = y;
   _handle_mouse_input();
}

static void button(int which, int down)
{
   /* One bit of _mouse_b per button, so left and middle held together give 1 + 4 = 5. */
   static const int BITS[] = { 1, 2, 4 };
   /* Keeps the index inside BITS; events for further buttons are ignored. */
   if ((which < 0) || (which > 2))
      return;
   if (down)
      _mouse_b |= BITS[which];
   else
      _mouse_b &= ~BITS[which];
   _handle_mouse_input();
}

static int web_mouse_init(void)
{
   mouse_on = TRUE;
   /* The library takes this result as the number of buttons. */
   return 3;
}

static void web_mouse_exit(void)
{
   mouse_on = FALSE;
}

/* Placing the pointer is not movement: the mickeys start again from zero, so the jump is not
   reported as motion. */
static void web_mouse_position(int x, int y)
{
   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   mickey_x = mickey_y = 0;
}

static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   range_x1 = x1;
   range_y1 = y1;
   range_x2 = x2;
   range_y2 = y2;
   /* Brings the present position into the new range: a pointer at x 400 moves to 319 when the
      range shrinks to 0..319. This also clears the mickeys. */
   web_mouse_position(_mouse_x, _mouse_y);
}

static void web_mouse_get_mickeys(int *mx, int *my)
{
   *mx = mickey_x;
   *my = mickey_y;
   /* Reading uses the movement up, so the next call reports only what came after this one. */
   mickey_x = mickey_y = 0;
}

MOUSE_DRIVER mouse_web = {
   MOUSE_WEB,
   empty_string,
   empty_string,
   "Web pointer",
   web_mouse_init,
   web_mouse_exit,
   NULL,          /* poll */
   NULL,          /* timer_poll */
   web_mouse_position,
   web_mouse_set_range,
   NULL,          /* set_speed */
   web_mouse_get_mickeys,
   NULL,          /* analyse_data */
   NULL,          /* enable_hardware_cursor */
   NULL           /* select_system_cursor */
};

/* ------------------------------------------------------------------------
 * The keyboard: the browser's physical key codes (KeyboardEvent.code), so
 * that a key is found where it is whatever the layout.
 * ------------------------------------------------------------------------ */

static const struct { const char *code; int scancode; } KEYS[] = {
   { "KeyA", KEY_A }, { "KeyB", KEY_B }, { "KeyC", KEY_C }, { "KeyD", KEY_D },
   { "KeyE", KEY_E }, { "KeyF", KEY_F }, { "KeyG", KEY_G }, { "KeyH", KEY_H },
   { "KeyI", KEY_I }, { "KeyJ", KEY_J }, { "KeyK", KEY_K }, { "KeyL", KEY_L },
   { "KeyM", KEY_M }, { "KeyN", KEY_N }, { "KeyO", KEY_O }, { "KeyP", KEY_P },
   { "KeyQ", KEY_Q }, { "KeyR", KEY_R }, { "KeyS", KEY_S }, { "KeyT", KEY_T },
   { "KeyU", KEY_U }, { "KeyV", KEY_V }, { "KeyW", KEY_W }, { "KeyX", KEY_X },
   { "KeyY", KEY_Y }, { "KeyZ", KEY_Z },
   { "Digit0", KEY_0 }, { "Digit1", KEY_1 }, { "Digit2", KEY_2 }, { "Digit3", KEY_3 },
   { "Digit4", KEY_4 }, { "Digit5", KEY_5 }, { "Digit6", KEY_6 }, { "Digit7", KEY_7 },
   { "Digit8", KEY_8 }, { "Digit9", KEY_9 },
   { "Numpad0", KEY_0_PAD }, { "Numpad1", KEY_1_PAD }, { "Numpad2", KEY_2_PAD },
   { "Numpad3", KEY_3_PAD }, { "Numpad4", KEY_4_PAD }, { "Numpad5", KEY_5_PAD },
   { "Numpad6", KEY_6_PAD }, { "Numpad7", KEY_7_PAD }, { "Numpad8", KEY_8_PAD },
   { "Numpad9", KEY_9_PAD },
   { "F1", KEY_F1 }, { "F2", KEY_F2 }, { "F3", KEY_F3 }, { "F4", KEY_F4 },
   { "F5", KEY_F5 }, { "F6", KEY_F6 }, { "F7", KEY_F7 }, { "F8", KEY_F8 },
   { "F9", KEY_F9 }, { "F10", KEY_F10 }, { "F11", KEY_F11 }, { "F12", KEY_F12 },
   { "Escape", KEY_ESC }, { "Backquote", KEY_TILDE }, { "Minus", KEY_MINUS },
   { "Equal", KEY_EQUALS }, { "Backspace", KEY_BACKSPACE }, { "Tab", KEY_TAB },
   { "BracketLeft", KEY_OPENBRACE }, { "BracketRight", KEY_CLOSEBRACE },
   { "Enter", KEY_ENTER }, { "Semicolon", KEY_COLON }, { "Quote", KEY_QUOTE },
   { "Backslash", KEY_BACKSLASH }, { "IntlBackslash", KEY_BACKSLASH2 },
   { "Comma", KEY_COMMA }, { "Period", KEY_STOP }, { "Slash", KEY_SLASH },
   { "Space", KEY_SPACE }, { "Insert", KEY_INSERT }, { "Delete", KEY_DEL },
   { "Home", KEY_HOME }, { "End", KEY_END }, { "PageUp", KEY_PGUP },
   { "PageDown", KEY_PGDN }, { "ArrowLeft", KEY_LEFT }, { "ArrowRight", KEY_RIGHT },
   { "ArrowUp", KEY_UP }, { "ArrowDown", KEY_DOWN }, { "NumpadDivide", KEY_SLASH_PAD },
   { "NumpadMultiply", KEY_ASTERISK }, { "NumpadSubtract", KEY_MINUS_PAD },
   { "NumpadAdd", KEY_PLUS_PAD }, { "NumpadDecimal", KEY_DEL_PAD },
   { "NumpadEnter", KEY_ENTER_PAD }, { "PrintScreen", KEY_PRTSCR }, { "Pause", KEY_PAUSE },
   { "IntlYen", KEY_YEN }, { "KanaMode", KEY_KANA }, { "Convert", KEY_CONVERT },
   { "NonConvert", KEY_NOCONVERT }, { "NumpadEqual", KEY_EQUALS_PAD },
   { "ShiftLeft", KEY_LSHIFT }, { "ShiftRight", KEY_RSHIFT },
   { "ControlLeft", KEY_LCONTROL }, { "ControlRight", KEY_RCONTROL },
   { "AltLeft", KEY_ALT }, { "AltRight", KEY_ALTGR }, { "MetaLeft", KEY_LWIN },
   { "MetaRight", KEY_RWIN }, { "ContextMenu", KEY_MENU }, { "ScrollLock", KEY_SCRLOCK },
   { "NumLock", KEY_NUMLOCK }, { "CapsLock", KEY_CAPSLOCK },
};

/* The modifier each modifier key holds. */
static int modifier_of(int scancode)
{
   /* The result serves both as a mask for _key_shifts and as a test: 0 means an ordinary key. The
      lock keys also give 0, so their state is not kept here. */
   switch (scancode) {
      case KEY_LSHIFT: case KEY_RSHIFT: return KB_SHIFT_FLAG;
      case KEY_LCONTROL: case KEY_RCONTROL: return KB_CTRL_FLAG;
      case KEY_ALT: return KB_ALT_FLAG;
      case KEY_ALTGR: return KB_ALT_FLAG;
      case KEY_LWIN: return KB_LWIN_FLAG;
      case KEY_RWIN: return KB_RWIN_FLAG;
      case KEY_MENU: return KB_MENU_FLAG;
      default: return 0;
   }
}

static void key_down(int scancode, int character)
{
   /* The scancode comes from the queue, so it is checked before the library uses it: 0 is no key,
      and KEY_MAX is one past the last. */
   if ((scancode <= 0) || (scancode >= KEY_MAX))
      return;
   _key_shifts |= modifier_of(scancode);
   /* A modifier passes -1 instead of a character, so its key counts as held but puts no character
      in the key buffer. */
   _handle_key_press(modifier_of(scancode) ? -1 : character, scancode);
}

static void key_up(int scancode)
{
   if ((scancode <= 0) || (scancode >= KEY_MAX))
      return;
   _key_shifts &= ~modifier_of(scancode);
   _handle_key_release(scancode);
}

static int web_keyboard_init(void)
{
   /* The table as "code=scancode;..." for the page. */
   static char table[sizeof KEYS / sizeof KEYS[0] * 24];
   size_t i, used = 0;
   for (i = 0; i < sizeof KEYS / sizeof KEYS[0]; i++)
      used += (size_t)snprintf(table + used, sizeof table - used, "%s=%d;", KEYS[i].code,
                               KEYS[i].scancode);
   EM_ASM({ AllegroWeb.keys(UTF8ToString($0)); }, table);
   keyboard_on = TRUE;
   return 0;
}

static void web_keyboard_exit(void)
{
   keyboard_on = FALSE;
}

KEYBOARD_DRIVER keyboard_web = {
   KEYBOARD_WEB,
   empty_string,
   empty_string,
   "Web keyboard",
   TRUE,          /* the browser repeats held keys */
   web_keyboard_init,
   web_keyboard_exit,
   NULL,          /* poll */
   NULL,          /* set_leds */
   NULL,          /* set_rate */
   NULL, NULL,    /* wait_for_input, stop_waiting_for_input */
   NULL,          /* scancode_to_ascii */
   NULL           /* scancode_to_name */
};

/* ------------------------------------------------------------------------
 * The page's events, called from allegro-web.js while the game waits
 * ------------------------------------------------------------------------ */

/* Each is a page event, within which nothing waits (the game's keyboard
 * and mouse callbacks run in it). */
EMSCRIPTEN_KEEPALIVE void allegro_web_key(int scancode, int character, int down)
{
   if (!keyboard_on)
      return;
   _web_nested++;
   if (down)
      key_down(scancode, character);
   else
      key_up(scancode);
   _web_nested--;
}

/* The pointer, in the screen's pixels. */
EMSCRIPTEN_KEEPALIVE void allegro_web_pointer(int x, int y)
{
   if (!mouse_on)
      return;
   _web_nested++;
   mouse_moved(x, y);
   _web_nested--;
}

/* A button (0 left, 1 right, 2 middle) pressed or let go. */
EMSCRIPTEN_KEEPALIVE void allegro_web_button(int which, int down)
{
   if (!mouse_on)
      return;
   _web_nested++;
   button(which, down);
   _web_nested--;
}

/* The wheel turned by `steps`, up positive. */
EMSCRIPTEN_KEEPALIVE void allegro_web_wheel(int steps)
{
   if (!mouse_on)
      return;
   _web_nested++;
   _mouse_z += steps;
   _handle_mouse_input();
   _web_nested--;
}

/* With the system: the page hands its events over from now on. */
void _web_input_start(void)
{
   EM_ASM({ AllegroWeb.input(true); });
}

void _web_input_stop(void)
{
   EM_ASM({ AllegroWeb.input(false); });
}

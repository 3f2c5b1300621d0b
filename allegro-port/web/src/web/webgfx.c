/* The game library's graphics driver for a browser page: the screen is a
 * plain bitmap in the program's memory, which the page copies to its canvas
 * once per browser frame (allegro-web.js). A program that rests between
 * frames is shown each frame whole, as it was when the program rested: one
 * that copies its frame and then draws over it (a clock, say) is never
 * shown the copy alone. The pointer is the browser's own: shown as an
 * arrow when the game asks for a hardware cursor, hidden otherwise, as on
 * a desktop.
 */
#include <emscripten.h>
#include <stdlib.h>
#include <string.h>

#include "allegro/platform/aintweb.h"

static void *screen_memory;
static BITMAP *screen_bitmap;

/* The screen as the program last rested, which the page shows while the
 * program rests between frames; drawn: whether anything was drawn on the
 * screen since. On the page's side the program does not rest between
 * frames once it has copied to the screen twice since its last rest (or
 * once, a second ago): then the page shows the screen itself. Shared with
 * the page: [PRESENT_COPIES] the copies to the screen so far,
 * [PRESENT_COPIES_AT_REST] how many there were at the last rest. The page
 * reads either picture while this thread may be writing it: each write is
 * counted twice, odd while it lasts ([PRESENT_SCREEN_WRITES] for copies
 * that change the screen, [PRESENT_SHOWN_WRITES] for the shown picture),
 * and a picture read between two equal even counts is whole.
 * [PRESENT_SHOWN_CHANGES]: the picture changes (below) the shown picture
 * has. */
static void *shown_memory;
static size_t screen_bytes;
static int drawn;
enum {
   PRESENT_COPIES, PRESENT_COPIES_AT_REST, PRESENT_SCREEN_WRITES, PRESENT_SHOWN_WRITES,
   PRESENT_SHOWN_CHANGES, PRESENT_INTS
};
static int present[PRESENT_INTS];

static void count_write(int which)
{
   __atomic_store_n(&present[which], present[which] + 1, __ATOMIC_SEQ_CST);
}

/* When the game's frames reached the screen, on the game's own thread (its
 * clock, which a busy page does not delay): the first, the last, and how
 * many. The page gets them when the screen closes (AllegroWeb.stats.game). */
static double first_frame = -1, last_frame = -1;
static int frames;
static void (*memory_blit)(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height);

/* When a copy to the screen changed its picture, on the game's thread: the
 * times of the last CHANGES_KEPT such copies and how many there were. A game
 * draws a new picture for each of its ticks and copies the same one again
 * in between, so these count its ticks from outside (the pacing tests).
 * The page reads them while the game runs (AllegroWeb.changes()). */
#define CHANGES_KEPT 4096
static double change_times[CHANGES_KEPT];
static int changes;

static int picture_changes(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height)
{
   int bytes = width * BYTES_PER_PIXEL(bitmap_color_depth(dest));
   int y;
   for (y = 0; y < height; y++) {
      if (memcmp(source->line[source_y + y] + source_x * BYTES_PER_PIXEL(bitmap_color_depth(source)),
                 dest->line[dest_y + y] + dest_x * BYTES_PER_PIXEL(bitmap_color_depth(dest)), bytes))
         return TRUE;
   }
   return FALSE;
}

static void web_blit_from_memory(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                                 int dest_x, int dest_y, int width, int height)
{
   int to_screen = dest == screen_bitmap;
   int same_depth = bitmap_color_depth(source) == bitmap_color_depth(dest);
   int changed = to_screen && same_depth &&
                 picture_changes(source, dest, source_x, source_y, dest_x, dest_y, width, height);
   /* A copy of the same picture again leaves every pixel as it was. */
   int writes = to_screen && (changed || !same_depth);
   if (writes)
      count_write(PRESENT_SCREEN_WRITES);
   memory_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
   if (changed) {
      change_times[changes % CHANGES_KEPT] = emscripten_get_now();
      __atomic_store_n(&changes, changes + 1, __ATOMIC_RELEASE);
   }
   if (writes)
      count_write(PRESENT_SCREEN_WRITES);
   if (!to_screen)
      return;
   __atomic_store_n(&present[PRESENT_COPIES], present[PRESENT_COPIES] + 1, __ATOMIC_RELEASE);
   last_frame = emscripten_get_now();
   if (first_frame < 0)
      first_frame = last_frame;
   frames++;
}

/* Every drawing call reaches the screen's lines through here. */
static uintptr_t web_write_bank(BITMAP *b, int line)
{
   drawn = TRUE;
   return (uintptr_t)b->line[line];
}

/* From rest(), on the game's thread: what was drawn since the last rest is
 * a whole frame, and the page may show it. */
void _web_screen_rests(void)
{
   if (!screen_bitmap)
      return;
   if (drawn) {
      count_write(PRESENT_SHOWN_WRITES);
      memcpy(shown_memory, screen_memory, screen_bytes);
      present[PRESENT_SHOWN_CHANGES] = changes;
      count_write(PRESENT_SHOWN_WRITES);
      drawn = FALSE;
   }
   __atomic_store_n(&present[PRESENT_COPIES_AT_REST], present[PRESENT_COPIES], __ATOMIC_RELEASE);
}

static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   BITMAP *b;
   int pitch;

   if ((v_w > w) || (v_h > h)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Virtual screens not supported"));
      return NULL;
   }
   /* The depths the page knows how to show. */
   if ((color_depth != 16) && (color_depth != 32)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   if ((w <= 0) || (h <= 0)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported screen size"));
      return NULL;
   }
   /* The pixel layouts the page reads: 0xXXRRGGBB and RGB 565. */
   _rgb_r_shift_32 = 16;
   _rgb_g_shift_32 = 8;
   _rgb_b_shift_32 = 0;
   _rgb_a_shift_32 = 24;
   _rgb_r_shift_16 = 11;
   _rgb_g_shift_16 = 5;
   _rgb_b_shift_16 = 0;
   pitch = w * BYTES_PER_PIXEL(color_depth);
   screen_bytes = (size_t)pitch * (size_t)h;
   screen_memory = calloc(1, screen_bytes);
   shown_memory = calloc(1, screen_bytes);
   b = screen_memory && shown_memory
      ? _make_bitmap(w, h, (uintptr_t)screen_memory, &gfx_web, color_depth, pitch) : NULL;
   if (!b) {
      free(screen_memory);
      free(shown_memory);
      screen_memory = shown_memory = NULL;
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b->write_bank = web_write_bank;
   drawn = FALSE;
   memset(present, 0, sizeof present);
   screen_bitmap = b;
   changes = 0;
   memory_blit = b->vtable->blit_from_memory;
   b->vtable->blit_from_memory = web_blit_from_memory;
   first_frame = last_frame = -1;
   frames = 0;
   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = (long)pitch * h;
   MAIN_THREAD_EM_ASM({ AllegroWeb.screen(HEAPU8.buffer, $0, $1, $2, $3, $4, $5, $6, $7, $8, $9); },
                      screen_memory, w, h, color_depth, pitch, change_times, CHANGES_KEPT, &changes,
                      shown_memory, present);
   return b;
}

/* The page keeps the last frame on its canvas: the game's end stays shown. */
static void web_gfx_exit(BITMAP *b)
{
   (void)b;
   MAIN_THREAD_EM_ASM({ AllegroWeb.screenClosed($0, $1, $2, $3); },
                      first_frame, last_frame, emscripten_get_now(), frames);
   screen_bitmap = NULL;
   free(screen_memory);
   free(shown_memory);
   screen_memory = shown_memory = NULL;
}

static int web_set_mouse_sprite(BITMAP *sprite, int xfocus, int yfocus)
{
   (void)sprite;
   (void)xfocus;
   (void)yfocus;
   return 0;
}

static int web_show_mouse(BITMAP *bmp, int x, int y)
{
   (void)bmp;
   (void)x;
   (void)y;
   MAIN_THREAD_ASYNC_EM_ASM({ AllegroWeb.pointer(true); });
   return 0;
}

static void web_hide_mouse(void)
{
   MAIN_THREAD_ASYNC_EM_ASM({ AllegroWeb.pointer(false); });
}

/* The browser moves its pointer itself; the library asks all the same. */
static void web_move_mouse(int x, int y)
{
   (void)x;
   (void)y;
}

GFX_DRIVER gfx_web = {
   GFX_WEB,
   empty_string,
   empty_string,
   "Web canvas",
   web_gfx_init,
   web_gfx_exit,
   NULL,                         /* scroll */
   NULL,                         /* vsync */
   NULL,                         /* set_palette: no 8-bit screen */
   NULL, NULL, NULL,             /* request_scroll, poll_scroll, triple buffer */
   NULL, NULL, NULL, NULL,       /* video bitmaps */
   NULL, NULL,                   /* system bitmaps */
   web_set_mouse_sprite,
   web_show_mouse,
   web_hide_mouse,
   web_move_mouse,
   NULL,                         /* drawing_mode */
   NULL, NULL,                   /* save/restore_video_state */
   NULL,                         /* set_blender_mode */
   NULL,                         /* fetch_mode_list */
   0, 0,                         /* w, h */
   TRUE,                         /* linear */
   0, 0, 0, 0,                   /* bank_size, bank_gran, vid_mem, vid_phys_base */
   TRUE                          /* windowed */
};

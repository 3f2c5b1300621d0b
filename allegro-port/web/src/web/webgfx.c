/* The game library's graphics driver for a browser page: the screen is a
 * plain bitmap in the program's memory, which the page copies to its canvas
 * once per display frame when anything was drawn on it (allegro-web.js).
 * The game runs on the page's own thread, so the page shows the screen only
 * while the game waits: in rest(), in a wait for a tick, or here, before a
 * new picture is copied to the screen, never in the middle of a frame. A
 * game whose loop never waits is paced here: a copy that brings nothing new
 * waits for the next timer, and after a display frame's time without a wait
 * the page gets a turn before the copy. The pointer is the browser's own:
 * shown as an arrow when the game asks for a hardware cursor, hidden
 * otherwise, as on a desktop.
 */
#include <emscripten.h>
#include <stdlib.h>
#include <string.h>

#include "allegro/platform/aintweb.h"

static void *screen_memory;
static BITMAP *screen_bitmap;
/* Lines of the screen written so far: the page copies the screen to its
 * canvas when this has changed. */
static int screen_writes;
/* The screen's own copy from a memory bitmap. */
static void (*memory_blit)(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height);

/* Whether copying `source` onto `dest` would change any pixel of it. */
static int picture_changes(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height)
{
   int bytes = width * BYTES_PER_PIXEL(bitmap_color_depth(dest));
   int y;
   if (bitmap_color_depth(source) != bitmap_color_depth(dest))
      return TRUE;
   for (y = 0; y < height; y++) {
      if (memcmp(source->line[source_y + y] + source_x * BYTES_PER_PIXEL(bitmap_color_depth(source)),
                 dest->line[dest_y + y] + dest_x * BYTES_PER_PIXEL(bitmap_color_depth(dest)), bytes))
         return TRUE;
   }
   return FALSE;
}

/* The copy to the screen (`dest`): whole lines of a memory bitmap laid out
 * as the screen is (a full-screen back buffer) go in one copy; anything
 * else line by line, as the library does. */
static void copy_to_screen(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height)
{
   int pitch = width * BYTES_PER_PIXEL(bitmap_color_depth(dest));
   int whole = (source_x == 0) && (dest_x == 0) && (width == source->w) && (width == dest->w)
      && (height > 0) && (bitmap_color_depth(source) == bitmap_color_depth(dest))
      && (source->line[source_y + height - 1] - source->line[source_y] == (long)pitch * (height - 1))
      && (dest->line[dest_y + height - 1] - dest->line[dest_y] == (long)pitch * (height - 1));

   if (whole) {
      /* The browser's own copy: several times the speed of the C library's
       * loop, which a full screen a frame makes the page's main cost. */
      EM_ASM({ HEAPU8.copyWithin($0, $1, $1 + $2); }, dest->line[dest_y], source->line[source_y],
             pitch * height);
      /* As the library's own copy would have counted them (web_write_bank). */
      screen_writes += height;
   }
   else
      memory_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
}

/* blit() from a memory bitmap to the screen (or to another of the screen's
 * kind) calls this by name (patches/01-web-platform.patch). */
void _web_blit_from_memory(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                           int dest_x, int dest_y, int width, int height)
{
   if (dest != screen_bitmap) {
      memory_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
      return;
   }
   if (picture_changes(source, dest, source_x, source_y, dest_x, dest_y, width, height)) {
      /* The screen still holds the last whole frame: the page may show it. */
      _web_frame_turn();
      copy_to_screen(source, dest, source_x, source_y, dest_x, dest_y, width, height);
      _web_probe_copy(TRUE);
   }
   else {
      /* The same picture again would leave every pixel as it is, and
       * nothing new comes before a timer is due. */
      _web_probe_copy(FALSE);
      _web_wait_for_timer();
   }
}

/* Every drawing call reaches the screen's lines through here. */
static uintptr_t web_write_bank(BITMAP *b, int line)
{
   screen_writes++;
   return (uintptr_t)b->line[line];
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
   screen_memory = calloc(1, (size_t)pitch * (size_t)h);
   b = screen_memory
      ? _make_bitmap(w, h, (uintptr_t)screen_memory, &gfx_web, color_depth, pitch) : NULL;
   if (!b) {
      free(screen_memory);
      screen_memory = NULL;
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b->write_bank = web_write_bank;
   screen_bitmap = b;
   screen_writes = 0;
   memory_blit = b->vtable->blit_from_memory;
   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = (long)pitch * h;
   EM_ASM({ AllegroWeb.screen(HEAPU8.buffer, $0, $1, $2, $3, $4, $5); },
          screen_memory, w, h, color_depth, pitch, &screen_writes);
   _web_probe_screen();
   return b;
}

/* The page keeps the last frame on its canvas: the game's end stays shown. */
static void web_gfx_exit(BITMAP *b)
{
   (void)b;
   _web_probe_closed();
   EM_ASM({ AllegroWeb.screenClosed(); });
   screen_bitmap = NULL;
   free(screen_memory);
   screen_memory = NULL;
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
   EM_ASM({ AllegroWeb.pointer(true); });
   return 0;
}

static void web_hide_mouse(void)
{
   EM_ASM({ AllegroWeb.pointer(false); });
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

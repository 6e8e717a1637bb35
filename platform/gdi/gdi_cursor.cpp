// Mouse cursors: images built from a monochrome mask and a colour image,
// shown through the video system's cursors when it runs.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"

// One cursor's state: hot spot, size, and argb, which holds width * height pixels row by row where
// alpha 0 lets the screen show and alpha 0xFF is an opaque colour.
struct gdi_cursor {
  int hot_x, hot_y;
  int width, height;
  std::vector<uint32_t> argb;
  gdi_bitmap* mask;   // own copies, handed out again by gdi_get_cursor_info
  gdi_bitmap* color;
  SDL_Cursor* sdl;    // made when the video system runs
  // Set only on the arrow from make_arrow; it makes gdi_destroy_cursor refuse the cursor and
  // make_sdl_cursor use the video system's own arrow instead of argb.
  bool shared;        // the system cursors are never destroyed
};

namespace {

// The cursor last given to gdi_set_cursor; gdi_destroy_cursor clears it when it destroys that
// cursor.
gdi_cursor* g_current;

// Copies each row's stride bytes into a new bitmap of the same size and depth, then marks the
// whole area written; a null bitmap gives null.
gdi_bitmap* copy_bitmap(const gdi_bitmap* b) {
  if (!b) return nullptr;
  gdi_bitmap* c = gdi_bitmap_new(b->width, b->height, b->bits_per_pixel);
  if (!c) return nullptr;
  for (int y = 0; y < b->height; ++y) memcpy(gdi_row8(c, y), gdi_row8(b, y), size_t(b->stride));
  gdi_bitmap_end_pixels(c, 0, 0, c->width, c->height);
  return c;
}

void make_sdl_cursor(gdi_cursor* c) {
  // Does nothing when the cursor has one already or video is not running; gdi_set_cursor calls
  // this again, so a cursor made before video starts gets its SDL cursor later.
  if (c->sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (c->shared) {
    c->sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return;
  }
  // The surface wraps argb in place with four bytes per pixel and is freed as soon as the cursor
  // is made from it.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(c->argb.data(), c->width, c->height, 32,
                                                      c->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  c->sdl = SDL_CreateColorCursor(s, c->hot_x, c->hot_y);
  SDL_FreeSurface(s);
}

// The pointer arrow: a silhouette with a black rim and a white inside.
gdi_cursor* make_arrow() {
  const int side = gdi_get_system_metric(GDI_SM_CXCURSOR);
  static const gdi_point outline[] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
  gdi_region* shape = gdi_create_polygon_region(outline, 7, GDI_WINDING);
  gdi_bitmap* mask = gdi_bitmap_new(side, side, 1);
  gdi_bitmap* color = gdi_bitmap_new(side, side, 32);
  if (!shape || !mask || !color) {
    gdi_delete_object(shape);
    gdi_bitmap_free(mask);
    gdi_bitmap_free(color);
    return nullptr;
  }
  auto inside = [&](int x, int y) { return gdi_region_contains(shape, x, y); };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool in = inside(x, y);
      // Inside the arrow the mask is 0 so the colour image shows; outside it is set, and the black
      // colour there turns into a transparent pixel in gdi_create_cursor.
      gdi_row8(mask, y)[x] = in ? 0x00 : 0xFF;
      // An inside pixel with any of its four neighbours outside is rim and stays black; only
      // pixels whose whole neighbourhood is inside turn white.
      const bool rim = in && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1));
      gdi_row32(color, y)[x] = in && !rim ? 0xFFFFFF : 0;
    }
  gdi_delete_object(shape);
  // gdi_create_cursor keeps copies, so the local bitmaps are freed right away; shared is set only
  // after creation succeeds.
  gdi_cursor* c = gdi_create_cursor(0, 0, mask, color);
  gdi_bitmap_free(mask);
  gdi_bitmap_free(color);
  if (c) c->shared = true;
  return c;
}

}  // namespace

gdi_cursor* gdi_load_system_cursor(gdi_system_cursor which) {
  // Only the arrow exists. It is made on the first request and the same pointer is returned after
  // that; if making it fails, null comes back and the next call tries again.
  static gdi_cursor* arrow;
  if (which != GDI_CURSOR_ARROW) return nullptr;
  if (!arrow) arrow = make_arrow();
  return arrow;
}

bool gdi_get_cursor_info(gdi_cursor* cursor, int* hot_x, int* hot_y, gdi_bitmap** mask,
                         gdi_bitmap** color) {
  if (!cursor) return false;
  if (hot_x) *hot_x = cursor->hot_x;
  if (hot_y) *hot_y = cursor->hot_y;
  // Every call hands out new copies for the caller to delete; a cursor made without a colour image
  // gives a null colour.
  if (mask) *mask = copy_bitmap(cursor->mask);
  if (color) *color = copy_bitmap(cursor->color);
  return true;
}

gdi_cursor* gdi_create_cursor(int hot_x, int hot_y, gdi_bitmap* mask, gdi_bitmap* color) {
  // The mask must be a one-bit bitmap; the colour image is optional and may be of any depth.
  if (!mask || mask->kind != GDI_BITMAP || mask->bits_per_pixel != 1) return nullptr;
  if (color && color->kind != GDI_BITMAP) return nullptr;
  gdi_bitmap_ready(color);
  // Without a colour image the mask is twice as high: AND rows over XOR rows.
  const int w = mask->width, h = color ? mask->height : mask->height / 2;
  // Refuses an empty cursor, e.g. a one-row mask without colour gives h = 0; a colour image larger
  // than w x h is accepted and only its top-left part is read.
  if (h <= 0 || (color && (color->width < w || color->height < h))) return nullptr;
  auto* c = new gdi_cursor{};
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  c->width = w;
  c->height = h;
  c->argb.resize(size_t(w) * size_t(h));
  gdi_bitmap_begin_pixels(mask);
  if (color) gdi_bitmap_begin_pixels(color);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Mask rows hold one byte per pixel, and any nonzero byte is a set AND bit.
      const bool and_bit = gdi_row8(mask, y)[x] != 0;
      // Without colour, the XOR row lies h rows below; e.g. in an 8 x 16 mask, pixel (0,0) takes
      // its colour from row 8.
      uint32_t rgb;
      if (!color)
        rgb = gdi_row8(mask, y + h)[x] ? 0xFFFFFF : 0;
      else if (color->bits_per_pixel == 1)
        rgb = gdi_row8(color, y)[x] ? 0xFFFFFF : 0;
      else
        rgb = gdi_row32(color, y)[x] & 0xFFFFFF;
      // A set mask bit over black shows the screen. Over another colour the
      // screen would be inverted, which the video system's cursors cannot
      // do; such pixels are shown in their colour.
      c->argb[size_t(y) * w + x] = and_bit && rgb == 0 ? 0 : 0xFF000000u | rgb;
    }
  // The caller keeps ownership of its own bitmaps; the cursor frees only these copies.
  c->mask = copy_bitmap(mask);
  c->color = copy_bitmap(color);
  // Leaves sdl null when video is not running; the image in argb is complete anyway.
  make_sdl_cursor(c);
  return c;
}

// The cursor is stored even without video and the previous one is returned; with video, null hides
// the pointer, and a cursor without an SDL cursor is shown with SDL's current image.
gdi_cursor* gdi_set_cursor(gdi_cursor* cursor) {
  gdi_cursor* previous = g_current;
  g_current = cursor;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (cursor) {
      make_sdl_cursor(cursor);
      if (cursor->sdl) SDL_SetCursor(cursor->sdl);
      SDL_ShowCursor(SDL_ENABLE);
    } else {
      SDL_ShowCursor(SDL_DISABLE);
    }
  }
  return previous;
}

gdi_cursor* gdi_get_cursor() { return g_current; }

bool gdi_destroy_cursor(gdi_cursor* cursor) {
  // Null and shared cursors return false and change nothing; clearing g_current first keeps
  // gdi_get_cursor from returning freed memory.
  if (!cursor || cursor->shared) return false;
  if (g_current == cursor) g_current = nullptr;
  if (cursor->sdl) SDL_FreeCursor(cursor->sdl);
  gdi_bitmap_free(cursor->mask);
  gdi_bitmap_free(cursor->color);
  delete cursor;
  return true;
}

// Points into the cursor's own argb, width * height pixels, usable until the cursor is destroyed.
const uint32_t* gdi_cursor_image(const gdi_cursor* cursor, int* width, int* height) {
  if (!cursor) return nullptr;
  if (width) *width = cursor->width;
  if (height) *height = cursor->height;
  return cursor->argb.data();
}

// True only when this cursor's SDL cursor is SDL's current one and the pointer is shown; without
// video or an SDL cursor it is false.
bool gdi_cursor_on_screen(const gdi_cursor* cursor) {
  return cursor && cursor->sdl && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCursor() == cursor->sdl &&
         SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

// WinGDI surfaces: how each kind is made, resized and destroyed, how clipping
// and palettes reach the device context, clearing, copying with layer
// transparency through one-bit masks, and saving the back buffer as BMP.
#include "graphics/kxgl/wingdi/dc_surface.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "platform/os/byte_order.h"
#include "platform/win/window.h"
#include "support/osi/osi.h"
#include "support/util/start_file.h"

namespace {

// Passed to gdi_set_text_align by set_modes for every surface kind up to the mask.
constexpr uint32_t kTextAlignBaseline = 24;
// The largest width or height, in pixels, that a scaled save may produce; any larger and the save
// deletes the file and returns 0.
constexpr int32_t kMaxSavedSide = 32767;

// The window handle kept in the driver's settings, or null when there is no driver or no settings;
// front surfaces take their device context from it and give it back to it, and palette realisation
// focuses it.
void* window_of(Kxgl_Driver* driver) {
  Kxgl_Settings* settings = driver ? driver->settings : nullptr;
  return settings ? reinterpret_cast<void*>(settings->get(settings, KXGL_KEY_WINDOW_HANDLE)) : nullptr;
}

// A bitmap of the surface's kind and size, selected into its context.
void make_bitmap(Dc_Surface* s, int32_t width, int32_t height) {
  // Without a context nothing is made, so the surface keeps whatever own_bitmap it had (null after
  // drop_bitmap).
  if (!s->dc) return;
  gdi_bitmap* bitmap = nullptr;
  // The back buffer lies over the window's own memory when the window lends
  // it, so that showing it copies nothing.
  if (s->kind == KXGL_SURFACE_BACK) bitmap = gdi_create_window_bitmap(dc_front_dc(s->driver), width, height);
  // Masks get a one-plane, one-bit bitmap, the other kinds a bitmap compatible with the front
  // context, as does the back buffer when the window lends none.
  if (!bitmap)
    bitmap = s->kind == KXGL_SURFACE_MASK ? gdi_create_bitmap(width, height, 1, nullptr)
                                          : gdi_create_compatible_bitmap(dc_front_dc(s->driver), width, height);
  if (!bitmap) return;
  // If selecting fails, the new bitmap belongs to nobody and is deleted at once.
  gdi_bitmap* previous = gdi_select(s->dc, bitmap);
  if (!previous) {
    gdi_delete_object(bitmap);
    return;
  }
  // Only the first displaced bitmap is kept; drop_bitmap reselects it before each remake, so it is
  // always the context's original bitmap that destroy puts back.
  if (!s->previous_bitmap) s->previous_bitmap = previous;
  s->own_bitmap = bitmap;
}

// The original bitmap goes back into the context first, so the surface's own bitmap is no longer
// selected when it is deleted.
void drop_bitmap(Dc_Surface* s) {
  if (s->dc && s->previous_bitmap) gdi_select(s->dc, s->previous_bitmap);
  gdi_delete_object(s->own_bitmap);
  s->own_bitmap = nullptr;
}

// Called at creation and again after the back buffer is resized.
void set_modes(Dc_Surface* s) {
  gdi_set_bk_mode(s->dc, GDI_TRANSPARENT);
  gdi_set_text_align(s->dc, kTextAlignBaseline);
}

// The damage's rectangles as a region. Clips are set many times under one
// damage, so the region is kept until the damage changes.
struct kept_damage {
  // A single cache shared by every surface; its destructor deletes the region at exit.
  int32_t count = 0;
  Kxgl_Rect rects[KXGL_DAMAGE_RECTS] = {};
  gdi_region* region = nullptr;
  ~kept_damage() { gdi_delete_object(region); }
};
kept_damage kept;

bool same_rect(const Kxgl_Rect& a, const Kxgl_Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

gdi_region* damage_region(const Kxgl_Damage* damage) {
  // The count is held to 0..KXGL_DAMAGE_RECTS, and the cached region is reused only when the count
  // and every rectangle's four edges match (the valid flag is not compared).
  const int32_t count = std::clamp<int32_t>(damage->count, 0, KXGL_DAMAGE_RECTS);
  if (kept.region && kept.count == count &&
      std::equal(damage->rects, damage->rects + count, kept.rects, same_rect)) {
    return kept.region;
  }
  gdi_delete_object(kept.region);
  // Starts from an empty region; if it cannot be made, null is returned and the next call
  // rebuilds, since the test above needs a region.
  kept.region = gdi_create_rect_region(0, 0, 0, 0);
  kept.count = count;
  for (int32_t i = 0; kept.region && i < count; i++) {
    const Kxgl_Rect& r = damage->rects[i];
    kept.rects[i] = r;
    // Damage rectangles are inclusive and regions are not, hence the +1: {17, 9, 43, 37} becomes
    // the region 17..44 by 9..38, 27 x 29 pixels. A part that cannot be made is left out.
    if (gdi_region* part = gdi_create_rect_region(r.left, r.top, r.right + 1, r.bottom + 1)) {
      gdi_combine_region(kept.region, kept.region, part, GDI_RGN_OR);
      gdi_delete_object(part);
    }
  }
  return kept.region;
}

// A surface of the given kind, the same size as s and at the origin, made through the driver's
// make_surface slot; null when the driver has none.
Kxgl_Surface* make_companion(Dc_Surface* s, uint8_t kind) {
  Kxgl_Driver* d = s->driver;
  if (!d || !d->make_surface) return nullptr;
  return d->make_surface(d, s->display_colors, kind, 0, 0, s->width, s->height, 0, 0);
}

// Fits dc_surface_resize to the resize slot, dropping its result.
void resize_slot(Kxgl_Surface* s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flag) {
  dc_surface_resize(s, x, y, w, h, flag);
}

// The 40-byte information header, written field by field in little-endian order so the host's
// layout and byte order do not matter.
void write_info_header(FILE* f, const gdi_dib_header& h) {
  fwrite_le32(f, h.size);
  fwrite_le32(f, uint32_t(h.width));
  fwrite_le32(f, uint32_t(h.height));
  fwrite_le16(f, h.planes);
  fwrite_le16(f, h.bit_count);
  fwrite_le32(f, h.compression);
  fwrite_le32(f, h.size_image);
  fwrite_le32(f, uint32_t(h.x_pels_per_meter));
  fwrite_le32(f, uint32_t(h.y_pels_per_meter));
  fwrite_le32(f, h.clr_used);
  fwrite_le32(f, h.clr_important);
}

}  // namespace

// Null when there is no driver or its front surface gives no WinGDI surface.
gdi_dc* dc_front_dc(Kxgl_Driver* driver) {
  Dc_Surface* front = driver ? dc_surface_of(driver->front) : nullptr;
  return front ? front->dc : nullptr;
}

Kxgl_Surface* dc_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                             int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare) {
  // Kinds outside the range from front to pattern mask are refused before anything is made.
  if (kind < KXGL_SURFACE_FRONT || kind > KXGL_SURFACE_PATTERN_MASK) return nullptr;
  auto* s = static_cast<Dc_Surface*>(
      kxgl_surface_new(sizeof(Dc_Surface), driver, colors, kind, x, y, width, height, plane_mask, spare));
  if (!s) return nullptr;
  s->type_tag = KXGL_TAG_WINGDI_SURFACE;
  // The front surface borrows the window's context; back, renderer, layer and mask surfaces get a
  // memory context with their own bitmap; pattern surfaces get a context only; pattern masks get
  // neither here.
  switch (kind) {
    case KXGL_SURFACE_FRONT:
      s->dc = gdi_get_dc(window_of(driver));
      break;
    case KXGL_SURFACE_BACK:
    case KXGL_SURFACE_RENDERER:
    case KXGL_SURFACE_LAYER:
    case KXGL_SURFACE_MASK:
      s->dc = gdi_create_compatible_dc(dc_front_dc(driver));
      make_bitmap(s, width, height);
      break;
    case KXGL_SURFACE_PATTERN:
      s->dc = gdi_create_compatible_dc(dc_front_dc(driver));
      break;
    default:
      break;
  }
  // This depends on the order of the kind values: every kind up to the mask gets transparent
  // background and baseline text.
  if (kind <= KXGL_SURFACE_MASK) set_modes(s);
  // Renderer and layer surfaces carry a mask companion recording which pixels they drew; copy_area
  // uses it to let lower layers show through.
  if (kind == KXGL_SURFACE_RENDERER || kind == KXGL_SURFACE_LAYER) {
    s->full_refresh = 1;
    s->mask_tracking = 1;
    kxgl_assign(s->companion, make_companion(s, KXGL_SURFACE_MASK));
  }
  if (kind == KXGL_SURFACE_MASK) s->one_bit = 1;
  if (kind == KXGL_SURFACE_PATTERN) kxgl_assign(s->companion, make_companion(s, KXGL_SURFACE_PATTERN_MASK));
  s->destroy = dc_surface_destroy;
  s->resize = resize_slot;
  s->set_clip_region = dc_surface_set_clip_region;
  // The palette slot is picked once, by whether the colours had a palette when the surface was
  // made.
  s->realize_palette = colors && colors->palette ? dc_surface_realize_palette : dc_surface_no_palette;
  s->clear = dc_surface_clear;
  s->copy_to = dc_surface_copy_to;
  s->copy_area = dc_surface_copy_area;
  s->save_image = dc_surface_save_image;
  s->save_image_scaled = dc_surface_save_image_scaled;
  return s;
}

// Returns 1 only when a bitmap was remade; sizes of zero or less, an unchanged size, or a move
// alone return 0, and a move alone updates only x and y.
int32_t dc_surface_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  auto* s = dc_surface_of(surface);
  if (!s || width <= 0 || height <= 0) return 0;
  if (x == s->x && y == s->y && width == s->width && height == s->height) return 0;
  s->x = x;
  s->y = y;
  if (width == s->width && height == s->height) return 0;
  switch (s->kind) {
    // The window owns the front surface's pixels, so only the size is recorded.
    case KXGL_SURFACE_FRONT:
      s->width = width;
      s->height = height;
      return 0;
    case KXGL_SURFACE_BACK:
    case KXGL_SURFACE_RENDERER:
    case KXGL_SURFACE_LAYER:
    case KXGL_SURFACE_MASK:
      drop_bitmap(s);
      make_bitmap(s, width, height);
      s->width = width;
      s->height = height;
      // The back buffer keeps its dirty rectangle and has no companion to resize.
      if (s->kind == KXGL_SURFACE_BACK) {
        set_modes(s);
        return 1;
      }
      s->clear_dirty(s);
      // The mask companion is kept the same size as the surface it records.
      if (s->companion && s->companion->resize) s->companion->resize(s->companion, 0, 0, width, height, 0);
      return 1;
    default:
      // Pattern surfaces keep their old size even when x and y were updated above.
      return 0;  // pattern surfaces follow their pattern
  }
}

// Stock objects are selected first so that no brush, pen or palette set by drawing is still
// selected when the context goes; then the original bitmap returns and the own bitmap, clip region
// and companion are let go.
void dc_surface_destroy(Kxgl_Object* object) {
  auto* s = static_cast<Dc_Surface*>(object);
  if (!s) return;
  if (s->dc) {
    gdi_select_object(s->dc, gdi_get_stock_object(GDI_NULL_BRUSH));
    gdi_select_object(s->dc, gdi_get_stock_object(GDI_NULL_PEN));
    gdi_select_object(s->dc, gdi_get_stock_object(GDI_DEFAULT_PALETTE));
    if (s->previous_bitmap) gdi_select(s->dc, s->previous_bitmap);
  }
  gdi_delete_object(s->own_bitmap);
  s->own_bitmap = nullptr;
  gdi_delete_object(s->clip);
  s->clip = nullptr;
  kxgl_release(s->companion);
  if (s->dc) {
    // A borrowed window context is released to its window; memory contexts are deleted.
    if (s->kind == KXGL_SURFACE_FRONT)
      gdi_release_dc(window_of(s->driver), s->dc);
    else
      gdi_delete_dc(s->dc);
    s->dc = nullptr;
  }
  kxgl_surface_destroy(s);
}

// y counts from the bottom and the region from the top, so the top edge is height - y - h: on a
// surface 30 high, y 5 and h 10 give rows 15 up to, not including, 25.
void dc_surface_set_clip_region(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* s = dc_surface_of(surface);
  if (!s) return;
  gdi_delete_object(s->clip);
  s->clip = nullptr;
  // A rectangle that covers the whole surface needs no clipping.
  const bool covers = x <= s->x && y <= s->y && int64_t(x) + width >= int64_t(s->x) + s->width &&
                      int64_t(y) + height >= int64_t(s->y) + s->height;
  // Front surfaces ignore the damage.
  const Kxgl_Damage* damage = s->kind == KXGL_SURFACE_FRONT ? nullptr : kxgl_damage();
  // Worked out in 64 bits: the region holds its edges to its own range.
  auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int64_t top = int64_t(s->height) - y - height;
  const gdi_rect whole{x, held(top), held(int64_t(x) + width), held(top + height)};
  // With no region, selecting null below removes all clipping; this happens only when the
  // rectangle covers the surface and there is no damage.
  if (!covers || damage) {
    s->clip = gdi_create_rect_region(whole.left, whole.top, whole.right, whole.bottom);
  }
  if (damage && s->clip) {
    // Drawing reaches the damage alone.
    if (gdi_region* reach = damage_region(damage)) gdi_combine_region(s->clip, s->clip, reach, GDI_RGN_AND);
  }
  if (s->dc) gdi_select_clip_region(s->dc, s->clip);
  // Under damage the drawing layer is also told the rectangle, or null when it covers the whole
  // surface.
  if (s->dc && damage) {
    gdi_clip_to_part(s->dc, covers ? nullptr : &whole);
  }
  // The mask of a full-refresh surface gets the same clip, so it records exactly the pixels drawn.
  if (s->full_refresh && s->companion && s->companion->set_clip_region)
    s->companion->set_clip_region(s->companion, x, y, width, height);
}

int32_t dc_surface_no_palette(Kxgl_Surface*, uint8_t) { return 0; }

// The front surface acts only in the foreground: it focuses the window, writes the logical entries
// into the palette, records how many were written and realises it as the foreground palette; the
// other kinds select it as a background palette.
int32_t dc_surface_realize_palette(Kxgl_Surface* surface, uint8_t foreground) {
  auto* s = dc_surface_of(surface);
  if (!s || !s->display_colors) return 0;
  Kxgl_Display_Colors* colors = s->display_colors;
  gdi_palette* palette = colors->palette;
  int32_t result = 0;
  switch (s->kind) {
    case KXGL_SURFACE_FRONT:
      if (!foreground) break;
      win_set_focus(static_cast<win_window*>(window_of(s->driver)));
      if (s->dc && palette && colors->log_palette) {
        colors->palette_entries_written =
            uint32_t(gdi_set_palette_entries(palette, 0, colors->color_count, colors->log_palette->entries));
        gdi_select_palette(s->dc, palette, !foreground);
        result = gdi_realize_palette(s->dc);
      }
      break;
    case KXGL_SURFACE_BACK:
    case KXGL_SURFACE_RENDERER:
    case KXGL_SURFACE_LAYER:
    case KXGL_SURFACE_MASK:
    case KXGL_SURFACE_PATTERN:
      if (s->dc && palette) {
        gdi_select_palette(s->dc, palette, true);
        result = gdi_realize_palette(s->dc);
      }
      // Pattern surfaces realise the palette but always report 0.
      if (s->kind == KXGL_SURFACE_PATTERN) result = 0;
      break;
    default:
      break;
  }
  // The companion realises with the same foreground flag; its result is not added in.
  if (s->companion && s->companion->realize_palette) s->companion->realize_palette(s->companion, foreground);
  return result;
}

void dc_surface_clear(Kxgl_Surface* surface, Kxgl_Renderer* renderer) {
  auto* s = dc_surface_of(surface);
  if (!s || !renderer || !s->dc) return;
  // Renderer and layer surfaces are blacked out over their clipped bounds, inclusive of the right
  // and bottom edges.
  if (s->full_refresh) {
    Kxgl_Rect r;
    s->clip_to_bounds(s, &r);
    if (r.valid && r.left <= r.right && r.top <= r.bottom)
      gdi_pat_blt(s->dc, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, GDI_BLACKNESS);
    s->clear_dirty(s);
    if (auto* mask = dc_surface_of(s->companion)) {
      Kxgl_Display_Colors* colors = s->display_colors;
      // Clearing the mask leaves the renderer's current colour at the device colour of index
      // color_count - reserved_count, which also becomes the mask's background colour; the mask is
      // then cleared by this same function, taking the branch its own full_refresh picks.
      if (renderer->state && colors)
        renderer->state->color = colors->device_color(colors, colors->color_count - colors->reserved_count);
      if (renderer->state) gdi_set_bk_color(mask->dc, renderer->state->color);
      dc_surface_clear(mask, renderer);
    }
  } else {
    dc_select_brush(s, renderer);
    // Most of it is usually covered by the first pictures shown.
    gdi_pat_blt_later(s->dc, 0, 0, s->width, s->height);
    s->clear_dirty(s);
    Kxgl_Rect whole{0, 0, s->width - 1, s->height - 1, 1};
    // The clip keeps the fill inside the damage: so does what is dirty.
    if (const Kxgl_Damage* d = kxgl_damage()) {
      const Kxgl_Rect& b = d->bounds;
      // Under damage the dirty area is the surface clipped to the damage's bounds: on a 40 x 30
      // surface, bounds {17, 9, 101, 89} give {17, 9, 39, 29}; bounds wholly off the surface leave
      // nothing dirty.
      whole = {std::max(0, b.left), std::max(0, b.top), std::min(whole.right, b.right), std::min(whole.bottom, b.bottom),
               b.valid};
      if (whole.left > whole.right || whole.top > whole.bottom) whole.valid = 0;
    }
    if (whole.valid) s->add_dirty_rect(s, &whole);
  }
  s->stamp = kxgl_next_stamp();
}

// Copies the source's clipped bounds to the same position on the destination; copy_area checks
// whether that rectangle is valid.
void dc_surface_copy_to(Kxgl_Surface* destination, Kxgl_Surface* source, Kxgl_Renderer* renderer) {
  if (!destination || !source || destination == source) return;
  Kxgl_Rect r;
  source->clip_to_bounds(source, &r);
  destination->copy_area(destination, r.left, r.top, renderer, source, &r);
}

void dc_surface_copy_area(Kxgl_Surface* destination, int32_t x, int32_t y, Kxgl_Renderer* renderer,
                          Kxgl_Surface* source, const Kxgl_Rect* rect) {
  auto* d = dc_surface_of(destination);
  if (!d || !source || !rect || destination == source) return;
  // A hidden source draws nothing and marks nothing dirty; only when it is the renderer's base
  // layer is the back buffer cleared, which also leaves the current colour at 0.
  if (!source->visible) {
    // A hidden base layer leaves the back buffer cleared in colour 0.
    if (renderer && renderer->layers[0] == source) {
      kxgl_set_color(0);
      kxgl_clear_back_buffer();
    }
    return;
  }
  auto* s = dc_surface_of(source);
  // The rectangle is inclusive: a single row or column is copied too.
  if (rect->valid && rect->left <= rect->right && rect->top <= rect->bottom && s && s->dc && d->dc) {
    const int32_t w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
    auto* mask = dc_surface_of(s->companion);
    switch (s->kind) {
      case KXGL_SURFACE_FRONT:
      case KXGL_SURFACE_BACK:
      case KXGL_SURFACE_RENDERER:
      case KXGL_SURFACE_LAYER:
        // A full-refresh source with a mask bitmap paints only the pixels its mask marks, leaving
        // the rest of the destination as it was; any other source is copied whole.
        if (s->full_refresh && mask && mask->own_bitmap)
          gdi_mask_blt(d->dc, x, y, w, h, s->dc, rect->left, rect->top, mask->own_bitmap, rect->left, rect->top,
                       GDI_MASK_COPY_OR_PAINT);
        else
          gdi_bit_blt(d->dc, x, y, w, h, s->dc, rect->left, rect->top, GDI_SRCCOPY);
        break;
      case KXGL_SURFACE_PATTERN:
        // Pattern copies need their mask. The three points are the top-left, top-right and
        // bottom-left corners, offset by width - 1 and height - 1 because the rectangle is
        // inclusive.
        if (mask) {
          const gdi_point p[3] = {{x, y}, {x + rect->right - rect->left, y}, {x, y + rect->bottom - rect->top}};
          gdi_plg_blt(d->dc, p, s->dc, rect->left, rect->top, w, h, mask->own_bitmap, rect->left, rect->top);
        }
        break;
      default:
        break;
    }
  }
  // The destination is marked dirty and stamped even when the drawing-layer call was skipped.
  d->add_dirty_rect(d, rect);
  d->stamp = kxgl_next_stamp();
}

void dc_surface_set_mask_tracking(Kxgl_Surface* surface, int32_t on) {
  auto* s = dc_surface_of(surface);
  if (!s) return;
  // Tracking stays off for a surface without a companion, whatever is asked.
  s->mask_tracking = on && s->companion ? 1 : 0;
}

// Returns a 24-bit copy of the bitmap's pixels, or null on failure; the caller frees it with
// dc_free_dib.
Dc_Dib* dc_bitmap_to_dib(gdi_bitmap* bitmap, gdi_palette* palette) {
  int width, height;
  if (!gdi_get_bitmap_size(bitmap, &width, &height, nullptr)) return nullptr;
  auto* dib = new Dc_Dib{};
  dib->header = {40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
  gdi_dc* screen = gdi_get_dc(nullptr);
  gdi_palette* used = palette ? palette : static_cast<gdi_palette*>(gdi_get_stock_object(GDI_DEFAULT_PALETTE));
  // The screen context converts the pixels through the given palette, or the default one when none
  // is given; the old palette is put back afterwards.
  gdi_palette* old = gdi_select_palette(screen, used, false);
  gdi_realize_palette(screen);
  // The first call has no buffer and only fills in the header, which tells how many bytes the
  // pixels need.
  bool ok = gdi_get_dib_bits(screen, bitmap, 0, height, nullptr, 0, &dib->header, nullptr) != 0;
  if (ok && dib->header.size_image == 0)
    dib->header.size_image = uint32_t(((width * 24 + 31) >> 5 << 2) * height);
  if (ok) {
    dib->size = dib->header.size_image;
    dib->pixels = static_cast<uint8_t*>(malloc(dib->size));
    // Success needs every row: the call must report exactly height rows.
    ok = dib->pixels &&
         gdi_get_dib_bits(screen, bitmap, 0, height, dib->pixels, dib->size, &dib->header, nullptr) == height;
    gdi_flush();
  }
  if (old) gdi_select_palette(screen, old, false);
  gdi_release_dc(nullptr, screen);
  if (!ok) {
    dc_free_dib(dib);
    return nullptr;
  }
  return dib;
}

void dc_free_dib(Dc_Dib* dib) {
  if (!dib) return;
  free(dib->pixels);
  delete dib;
}

int32_t dc_surface_save_image(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name) {
  return dc_surface_save_image_scaled(surface, renderer, file_name, 1.0f, 1.0f);
}

// Always saves the driver's back buffer; the surface passed in serves only to reach the driver.
int32_t dc_surface_save_image_scaled(Kxgl_Surface* surface, Kxgl_Renderer*, const char* file_name,
                                     float x_scale, float y_scale) {
  if (!surface || !file_name) return 0;
  // Scales that give no picture, or one too large to be a bitmap, are refused.
  if (!(x_scale > 0.0f) || !(y_scale > 0.0f) || !std::isfinite(x_scale) || !std::isfinite(y_scale)) return 0;
  FILE* f = kx_open_output_stream(file_name, "w");
  if (!f) return 0;
  Dc_Surface* back = surface->driver ? dc_surface_of(surface->driver->back) : nullptr;
  Dc_Dib* dib = back && back->own_bitmap ? dc_bitmap_to_dib(back->own_bitmap, nullptr) : nullptr;
  const int32_t width = dib ? dib->header.width : 0, height = dib ? dib->header.height : 0;
  const double new_w = double(x_scale) * width, new_h = double(y_scale) * height;
  // On any failure the file just opened is closed and deleted, so no partial file is left behind.
  if (!dib || new_w < 1 || new_h < 1 || new_w > kMaxSavedSide || new_h > kMaxSavedSide) {
    fclose(f);
    osi_delete_file(file_name);
    dc_free_dib(dib);
    return 0;
  }
  const auto nw = int32_t(new_w), nh = int32_t(new_h);
  // Rows are padded to whole 32-bit words: 101 pixels give 303 bytes, written as 304.
  const uint32_t row = uint32_t((nw * 24 + 31) / 32 * 4);
  // The 14-byte file header: the file size, two reserved zeros, then the pixels' offset, 54 = 14 +
  // 40.
  fwrite("BM", 1, 2, f);
  fwrite_le32(f, 54 + uint32_t(nh) * row);
  fwrite_le16(f, 0);
  fwrite_le16(f, 0);
  fwrite_le32(f, 54);
  // At scale 1 nw equals width, so the captured header and rows are written as they are.
  if (x_scale == 1.0f && y_scale == 1.0f) {
    write_info_header(f, dib->header);
    fwrite(dib->pixels, 1, size_t(row) * size_t(height), f);
  } else {
    gdi_dib_header h = dib->header;
    h.width = nw;
    h.height = nh;
    h.size_image = 0;
    h.x_pels_per_meter = h.y_pels_per_meter = 2925;
    h.clr_used = h.clr_important = 0;
    write_info_header(f, h);
    // The source stride is taken from the captured size, so it matches the padding the capture
    // used.
    const size_t src_row = dib->header.size_image / uint32_t(height);
    std::vector<uint8_t> line(row, 0);
    for (int32_t y = 0; y < nh; ++y) {
      // Nearest-neighbour sampling with stored rows kept in order: at x_scale 2.5 a 10-pixel row
      // becomes 25, and x 24 reads 24 * 0.4, which truncates to column 9; the min keeps rounding
      // from reading past the last row or column.
      const int32_t sy = std::min(int32_t(y * (1.0 / y_scale)), height - 1);
      for (int32_t x = 0; x < nw; ++x) {
        const int32_t sx = std::min(int32_t(x * (1.0 / x_scale)), width - 1);
        memcpy(&line[size_t(x) * 3], dib->pixels + size_t(sy) * src_row + size_t(sx) * 3, 3);
      }
      // Only the first nw * 3 bytes of the line are ever written, so its padding stays zero.
      fwrite(line.data(), 1, row, f);
    }
  }
  fclose(f);
  dc_free_dib(dib);
  return 1;
}

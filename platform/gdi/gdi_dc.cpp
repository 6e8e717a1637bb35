// Device contexts: what they hold, what they draw into (a memory bitmap or a
// window's buffer), their attributes, selection and clipping.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/gdi_internal.h"

struct gdi_window_buffer {
  void* window;
  gdi_bitmap* pixels;  // null until the window reports a size
  int users;
  gdi_window_buffer* next;
  bool over_window;  // `pixels` lies over the window's own memory
  gdi_bitmap* lent;  // a memory context's bitmap over the same memory
};

extern const gdi_window_hooks gdi_win_hooks;

namespace {

const gdi_window_hooks* g_hooks = &gdi_win_hooks;
gdi_window_buffer* g_buffers;

gdi_window_buffer* find_buffer(void* window) {
  for (gdi_window_buffer* b = g_buffers; b; b = b->next)
    if (b->window == window) return b;
  return nullptr;
}

// The buffer's pixels, made to follow the window first: over the window's
// own memory when it lends it (found again each time, as a resize replaces
// it), else a bitmap of the client size.
gdi_bitmap* buffer_pixels(gdi_window_buffer* b) {
  uint8_t* data = nullptr;
  int w = 0, h = 0, stride = 0;
  if (g_hooks && g_hooks->memory && g_hooks->memory(b->window, &data, &w, &h, &stride)) {
    gdi_bitmap* p = b->pixels;
    if (b->over_window && p && p->data == data && p->width == w && p->height == h && p->stride == stride) return p;
    if (gdi_bitmap* over = gdi_bitmap_over(data, w, h, stride)) {
      // Pixels of an own buffer are carried over; the window's former
      // memory may be gone already and is not read.
      if (p && !b->over_window) {
        gdi_copy_top_left(over->data, over->stride, w, h, p);
        gdi_bitmap_end_pixels(over, 0, 0, w, h);
      }
      gdi_bitmap_free(p);
      b->pixels = over;
      b->over_window = true;
      return over;
    }
  }
  if (b->over_window) {
    // The window took its memory back.
    gdi_bitmap_free(b->pixels);
    b->pixels = nullptr;
    b->over_window = false;
  }
  if (!g_hooks || !g_hooks->client_size || !g_hooks->client_size(b->window, &w, &h)) return b->pixels;
  if (w <= 0 || h <= 0) return b->pixels;
  if (!b->pixels)
    b->pixels = gdi_bitmap_new(w, h, 32);
  else
    gdi_bitmap_resize(b->pixels, w, h);
  return b->pixels;
}

// The bitmap over the window's memory lets it go for memory of its own,
// with its pixels when `keep` and there is memory for them; it never stays
// over memory the window may free.
void let_go(gdi_bitmap* bitmap, bool keep) {
  if (!bitmap->window_buffer || gdi_window_bitmap_unlend(bitmap, keep) || gdi_window_bitmap_unlend(bitmap, false))
    return;
  gdi_bitmap_rebase(bitmap, nullptr, 1, 1, 0, false);
  gdi_window_bitmap_freed(bitmap);
}

void release_buffer(gdi_window_buffer* buffer) {
  if (--buffer->users > 0) return;
  if (gdi_bitmap* lent = buffer->lent) {
    gdi_bitmap_ready(lent);
    let_go(lent, true);
  }
  for (gdi_window_buffer** p = &g_buffers; *p; p = &(*p)->next)
    if (*p == buffer) {
      *p = buffer->next;
      break;
    }
  gdi_bitmap_free(buffer->pixels);
  delete buffer;
}

gdi_dc* new_dc(gdi_dc_kind kind) {
  auto* dc = new gdi_dc{};
  dc->kind = kind;
  dc->pen = static_cast<gdi_pen*>(gdi_get_stock_object(GDI_BLACK_PEN));
  dc->brush = static_cast<gdi_brush*>(gdi_get_stock_object(GDI_WHITE_BRUSH));
  dc->palette = static_cast<gdi_palette*>(gdi_get_stock_object(GDI_DEFAULT_PALETTE));
  gdi_object_hold(dc->pen);
  gdi_object_hold(dc->brush);
  gdi_object_hold(dc->palette);
  dc->bk_mode = GDI_OPAQUE;
  dc->stretch_mode = GDI_BLACKONWHITE;
  dc->poly_fill_mode = GDI_ALTERNATE;
  dc->map_mode = GDI_MM_TEXT;
  dc->text_color = 0;
  dc->bk_color = gdi_rgb(255, 255, 255);
  dc->path_state = gdi_dc::PATH_NONE;
  return dc;
}

void free_dc(gdi_dc* dc) {
  gdi_select_clip_region(dc, nullptr);
  if (dc->bitmap) dc->bitmap->selected_in = nullptr;
  gdi_object_drop(dc->bitmap);
  gdi_object_drop(dc->pen);
  gdi_object_drop(dc->brush);
  gdi_object_drop(dc->palette);
  if (dc->buffer) release_buffer(dc->buffer);
  delete dc;
}

// The slot of a context that holds objects of the given kind.
gdi_object** slot_for(gdi_dc* dc, gdi_kind kind) {
  switch (kind) {
    case GDI_PEN: return reinterpret_cast<gdi_object**>(&dc->pen);
    case GDI_BRUSH: return reinterpret_cast<gdi_object**>(&dc->brush);
    case GDI_PALETTE: return reinterpret_cast<gdi_object**>(&dc->palette);
    case GDI_BITMAP: return reinterpret_cast<gdi_object**>(&dc->bitmap);
    default: return nullptr;
  }
}

// Indexed by gdi_kind.
constexpr gdi_stock stock_default[] = {GDI_BLACK_PEN, GDI_BLACK_PEN, GDI_WHITE_BRUSH,
                                       GDI_DEFAULT_BITMAP, GDI_DEFAULT_PALETTE, GDI_BLACK_PEN};

}  // namespace

void gdi_set_window_hooks(const gdi_window_hooks* hooks) { g_hooks = hooks ? hooks : &gdi_win_hooks; }

const gdi_bitmap* gdi_window_pixels(void* window) {
  gdi_window_buffer* b = window ? find_buffer(window) : nullptr;
  return b ? buffer_pixels(b) : nullptr;
}

gdi_dc* gdi_get_dc(void* window) {
  if (!window) return new_dc(GDI_DC_SCREEN);
  gdi_dc* dc = new_dc(GDI_DC_WINDOW);
  dc->window = window;
  gdi_window_buffer* b = find_buffer(window);
  if (!b) {
    b = new gdi_window_buffer{window, nullptr, 0, g_buffers, false, nullptr};
    g_buffers = b;
  }
  ++b->users;
  dc->buffer = b;
  return dc;
}

bool gdi_release_dc(void* window, gdi_dc* dc) {
  if (!dc || dc->kind == GDI_DC_MEMORY || dc->window != window) return false;
  free_dc(dc);
  return true;
}

gdi_dc* gdi_create_compatible_dc(gdi_dc*) {
  gdi_dc* dc = new_dc(GDI_DC_MEMORY);
  dc->bitmap = static_cast<gdi_bitmap*>(gdi_get_stock_object(GDI_DEFAULT_BITMAP));
  gdi_object_hold(dc->bitmap);
  return dc;
}

bool gdi_delete_dc(gdi_dc* dc) {
  if (!dc) return false;
  free_dc(dc);
  return true;
}

gdi_bitmap* gdi_dc_target(gdi_dc* dc) {
  if (!dc) return nullptr;
  if (dc->kind == GDI_DC_MEMORY) {
    gdi_bitmap_ready(dc->bitmap);
    return dc->bitmap;
  }
  if (dc->kind != GDI_DC_WINDOW) return nullptr;
  if (gdi_bitmap* lent = dc->buffer->lent) {
    // The window's context draws (or reads) on its own from now on: what the
    // bitmap holds must not change with it.
    gdi_bitmap_ready(lent);
    let_go(lent, true);
  }
  return buffer_pixels(dc->buffer);
}

bool gdi_window_bitmap_unlend(gdi_bitmap* bitmap, bool keep) {
  if (!gdi_bitmap_rebase(bitmap, nullptr, 0, 0, 0, keep)) return false;
  gdi_window_bitmap_freed(bitmap);
  return true;
}

gdi_bitmap* gdi_create_window_bitmap(gdi_dc* window_dc, int width, int height) {
  if (!window_dc || window_dc->kind != GDI_DC_WINDOW || !g_hooks || !g_hooks->memory || !g_hooks->memory_epoch)
    return nullptr;
  gdi_window_buffer* b = window_dc->buffer;
  uint8_t* data = nullptr;
  int w = 0, h = 0, stride = 0;
  if (b->lent || !g_hooks->memory(b->window, &data, &w, &h, &stride) || w != width || h != height) return nullptr;
  gdi_bitmap* bitmap = gdi_bitmap_over(data, w, h, stride);
  if (!bitmap) return nullptr;
  bitmap->window_buffer = b;
  bitmap->window_epoch = g_hooks->memory_epoch();
  b->lent = bitmap;
  return bitmap;
}

void gdi_window_bitmap_follow(gdi_bitmap* bitmap) {
  gdi_window_buffer* b = bitmap->window_buffer;
  if (!b) return;
  const uint32_t epoch = g_hooks && g_hooks->memory_epoch ? g_hooks->memory_epoch() : bitmap->window_epoch + 1;
  if (epoch == bitmap->window_epoch) return;
  bitmap->window_epoch = epoch;
  uint8_t* data = nullptr;
  int w = 0, h = 0, stride = 0;
  if (g_hooks->memory && g_hooks->memory(b->window, &data, &w, &h, &stride)) {
    if (data == bitmap->data && w == bitmap->width && h == bitmap->height && stride == bitmap->stride) return;
    // Moved (a resize): the former memory may be gone and is not read. The
    // window is drawn again in full at its new size.
    if (gdi_bitmap_rebase(bitmap, data, w, h, stride, false)) return;
  }
  // The window took its memory back, which may be gone already.
  let_go(bitmap, false);
}

void gdi_window_bitmap_freed(gdi_bitmap* bitmap) {
  if (bitmap->window_buffer) bitmap->window_buffer->lent = nullptr;
  bitmap->window_buffer = nullptr;
}

bool gdi_show_window_bitmap(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy) {
  if (!dst || !src || dst->kind != GDI_DC_WINDOW || src->kind != GDI_DC_MEMORY || x != sx || y != sy) return false;
  gdi_bitmap* bitmap = src->bitmap;
  if (!bitmap || !bitmap->window_buffer || bitmap->window_buffer != dst->buffer || width <= 0 || height <= 0)
    return false;
  const gdi_bitmap* p = buffer_pixels(dst->buffer);
  gdi_bitmap_ready(bitmap);
  if (!p || bitmap->window_buffer != dst->buffer || p->data != bitmap->data) return false;
  gdi_dc_changed(dst, gdi_rect_of(x, y, width, height));
  return true;
}

void gdi_dc_changed(gdi_dc* dc, gdi_rect r) {
  if (!dc || dc->kind != GDI_DC_WINDOW || !dc->buffer->pixels || !g_hooks || !g_hooks->present) return;
  const gdi_bitmap* p = dc->buffer->pixels;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > p->width) r.right = p->width;
  if (r.bottom > p->height) r.bottom = p->height;
  if (r.left >= r.right || r.top >= r.bottom) return;
  g_hooks->present(dc->window, p, &r);
}

gdi_object* gdi_select_object(gdi_dc* dc, gdi_object* object) {
  if (!dc || !object || object->deleted) return nullptr;
  gdi_object** slot = slot_for(dc, object->kind);
  if (!slot) return nullptr;
  gdi_object* previous = *slot;
  if (object->kind == GDI_BITMAP) {
    auto* bitmap = static_cast<gdi_bitmap*>(object);
    if (dc->kind != GDI_DC_MEMORY) return nullptr;
    if (!bitmap->stock && bitmap->selected_in && bitmap->selected_in != dc) return nullptr;
    if (previous) static_cast<gdi_bitmap*>(previous)->selected_in = nullptr;
    if (!bitmap->stock) bitmap->selected_in = dc;
  }
  if (previous == object) return previous;
  gdi_object_hold(object);
  *slot = object;
  // An object whose deletion waited for this context is gone now; the caller
  // gets the stock object of its kind, which is safe to select back.
  if (previous && previous->deleted && previous->selected == 1) {
    gdi_object_drop(previous);
    return gdi_get_stock_object(stock_default[object->kind]);
  }
  gdi_object_drop(previous);
  return previous;
}

gdi_bitmap* gdi_current_bitmap(gdi_dc* dc) { return gdi_dc_target(dc); }

int gdi_set_bk_mode(gdi_dc* dc, int mode) {
  if (!dc || (mode != GDI_TRANSPARENT && mode != GDI_OPAQUE)) return 0;
  return std::exchange(dc->bk_mode, mode);
}

gdi_color gdi_set_text_color(gdi_dc* dc, gdi_color color) {
  if (!dc) return GDI_CLR_INVALID;
  return std::exchange(dc->text_color, color);
}

gdi_color gdi_set_bk_color(gdi_dc* dc, gdi_color color) {
  if (!dc) return GDI_CLR_INVALID;
  return std::exchange(dc->bk_color, color);
}

gdi_color gdi_get_text_color(gdi_dc* dc) { return dc ? dc->text_color : GDI_CLR_INVALID; }
gdi_color gdi_get_bk_color(gdi_dc* dc) { return dc ? dc->bk_color : GDI_CLR_INVALID; }

int gdi_set_stretch_mode(gdi_dc* dc, int mode) {
  if (!dc || mode < GDI_BLACKONWHITE || mode > GDI_HALFTONE) return 0;
  return std::exchange(dc->stretch_mode, mode);
}

int gdi_set_poly_fill_mode(gdi_dc* dc, int mode) {
  if (!dc || (mode != GDI_ALTERNATE && mode != GDI_WINDING)) return 0;
  return std::exchange(dc->poly_fill_mode, mode);
}

uint32_t gdi_set_text_align(gdi_dc* dc, uint32_t align) {
  if (!dc) return 0;
  return std::exchange(dc->text_align, align);
}

bool gdi_flush() { return true; }  // every call has drawn and shown its pixels already

// --- clipping and the drawing library -------------------------------------

void gdi_clip_begin(gdi_dc* dc, const gdi_bitmap* target, gdi_rect a, gdi_clip_rects* out) {
  if (a.left < 0) a.left = 0;
  if (a.top < 0) a.top = 0;
  if (a.right > target->width) a.right = target->width;
  if (a.bottom > target->height) a.bottom = target->height;
  if (a.left < a.right && a.top < a.bottom)
    pixman_region32_init_rect(&out->region, a.left, a.top, unsigned(a.right - a.left),
                              unsigned(a.bottom - a.top));
  else
    pixman_region32_init(&out->region);
  if (dc->clip) pixman_region32_intersect(&out->region, &out->region, gdi_region_data(dc->clip));
  out->boxes = pixman_region32_rectangles(&out->region, &out->count);
}

void gdi_clip_end(gdi_clip_rects* clip) { pixman_region32_fini(&clip->region); }

bool gdi_dc_clip_contains(const gdi_dc* dc, int x, int y) {
  return !dc->clip || pixman_region32_contains_point(gdi_region_data(dc->clip), x, y, nullptr);
}

cairo_t* gdi_cairo_for(gdi_dc* dc, gdi_bitmap* target, const pixman_box32_t* reach) {
  if (!target) return nullptr;
  gdi_bitmap_cairo_ready(target);
  auto* cr = static_cast<cairo_t*>(target->context);
  if (!cr) {
    cr = cairo_create(static_cast<cairo_surface_t*>(target->surface));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(cr);
      return nullptr;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Colours are opaque, so drawing over equals replacing on colour
    // bitmaps; a monochrome bitmap must be able to take black (alpha 0).
    cairo_set_operator(cr, target->bits_per_pixel == 1 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    target->context = cr;
    target->context_clip = 0;
    target->context_part = false;
  }
  // A shape gets the same pixels under the rectangles of the clip it can
  // meet as under all of them, and the rasteriser sets up a clip of a few
  // rectangles for far less than one of many.
  int n = 0;
  const pixman_box32_t* boxes = dc->clip ? pixman_region32_rectangles(gdi_region_data(dc->clip), &n) : nullptr;
  constexpr int kMaxPart = int(sizeof target->context_part_rects / sizeof target->context_part_rects[0]);
  gdi_rect part[kMaxPart];
  int meeting = 0;
  if (reach && n > 1) {
    for (int i = gdi_first_box_reaching(boxes, n, reach->y1); i < n && boxes[i].y1 < reach->y2 && meeting <= kMaxPart;
         ++i) {
      const pixman_box32_t& b = boxes[i];
      if (!gdi_box_meets(b, *reach)) continue;
      if (meeting < kMaxPart) part[meeting] = {b.x1, b.y1, b.x2, b.y2};
      ++meeting;
    }
  }
  auto same_part = [&] {
    if (!target->context_part || target->context_part_count != meeting) return false;
    for (int i = 0; i < meeting; ++i) {
      const gdi_rect &a = part[i], &b = target->context_part_rects[i];
      if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
  };
  if (meeting > 0 && meeting <= kMaxPart && meeting < n) {
    if (target->context_clip != dc->clip_serial || !same_part()) {
      cairo_reset_clip(cr);
      for (int i = 0; i < meeting; ++i) {
        const gdi_rect& r = part[i];
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        target->context_part_rects[i] = r;
      }
      cairo_clip(cr);
      target->context_clip = dc->clip_serial;
      target->context_part = true;
      target->context_part_count = meeting;
    }
  } else if (target->context_clip != dc->clip_serial || target->context_part) {
    cairo_reset_clip(cr);
    if (dc->clip) {
      for (int i = 0; i < n; ++i)
        cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
      cairo_clip(cr);
    }
    target->context_clip = dc->clip_serial;
    target->context_part = false;
  }
  cairo_new_path(cr);
  return cr;
}

void gdi_cairo_set_color(cairo_t* cr, const gdi_dc* dc, const gdi_bitmap* target, gdi_color color) {
  const uint32_t p = gdi_pixel_for(dc, target, color);
  if (target->bits_per_pixel == 1)
    cairo_set_source_rgba(cr, 0, 0, 0, p ? 1.0 : 0.0);
  else
    cairo_set_source_rgb(cr, (p >> 16 & 0xFF) / 255.0, (p >> 8 & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

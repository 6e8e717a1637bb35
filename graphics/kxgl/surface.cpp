/*
 * Supplies the base behaviour each surface kind starts from: a constructor that fills the
 * operation table with defaults, and a dirty rectangle that clearing, refresh-mode changes and
 * added rectangles grow and that clip_to_bounds clamps to the surface. Beside it, module-wide
 * state holds one stored damage list with its bounding box, which kxgl_damage_touches tests
 * against and kxgl_rect_within_damage clamps to. It also holds one optional box that each dirty
 * rectangle is merged into while kxgl_track_boxes has one installed.
 */
#include "graphics/kxgl/surface.h"

#include <algorithm>

#include "graphics/kxgl/display_colors.h"

Kxgl_Surface* kxgl_surface_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind,
                               int32_t x, int32_t y, int32_t width, int32_t height, uint32_t plane_mask,
                               intptr_t) {
  auto* surface = kxgl_new<Kxgl_Surface>(size);
  if (!surface) return nullptr;
  surface->destroy = kxgl_surface_destroy;
  // resize, copy_to and copy_area stay empty: every surface kind fills them.
  surface->select = kxgl_surface_select;
  surface->make_current = kxgl_surface_make_current;
  surface->set_clip_region = kxgl_surface_set_clip_region;
  surface->realize_palette = kxgl_surface_realize_palette;
  surface->clear = kxgl_surface_clear;
  surface->save_image = kxgl_surface_save_image;
  surface->save_image_scaled = kxgl_surface_save_image_scaled;
  surface->clear_dirty = kxgl_surface_clear_dirty;
  surface->clip_to_bounds = kxgl_surface_clip_to_bounds;
  surface->add_dirty_rect = kxgl_surface_add_dirty_rect;
  surface->set_refresh_mode = kxgl_surface_set_refresh_mode;
  surface->query = kxgl_surface_query;
  surface->end_page = kxgl_surface_end_page;
  surface->kind = kind;
  surface->plane_mask = plane_mask;
  surface->x = x;
  surface->y = y;
  surface->width = width;
  surface->height = height;
  surface->driver = driver;
  surface->visible = 1;
  // dirty_ref starts out pointing at the surface's own dirty rectangle.
  surface->dirty_ref = &surface->dirty;
  kxgl_assign(surface->display_colors, colors);
  return surface;
}

void kxgl_surface_destroy(Kxgl_Object* object) {
  auto* surface = static_cast<Kxgl_Surface*>(object);
  if (!surface) return;
  // The display colors taken in by kxgl_assign are released before the object's memory is freed.
  kxgl_release(surface->display_colors);
  kxgl_object_free(surface);
}

void kxgl_surface_select(Kxgl_Surface*) {}
void kxgl_surface_make_current(Kxgl_Surface*) {}
void kxgl_surface_set_clip_region(Kxgl_Surface*, int32_t, int32_t, int32_t, int32_t) {}
int32_t kxgl_surface_realize_palette(Kxgl_Surface*, uint8_t) { return 0; }

void kxgl_surface_clear(Kxgl_Surface* surface, Kxgl_Renderer* renderer) {
  if (!surface || !renderer) return;
  // In full-refresh mode the dirty area is emptied; otherwise the whole surface is marked dirty in
  // inclusive coordinates, so x 10 and width 100 give left 10, right 109. Either way the surface
  // takes a new stamp.
  if (surface->full_refresh) {
    surface->clear_dirty(surface);
  } else {
    Kxgl_Rect whole = {surface->x, surface->y, surface->x + surface->width - 1,
                       surface->y + surface->height - 1, 1};
    surface->add_dirty_rect(surface, &whole);
  }
  surface->stamp = kxgl_next_stamp();
}

int32_t kxgl_surface_save_image(Kxgl_Surface*, Kxgl_Renderer*, const char*) { return 0; }
int32_t kxgl_surface_save_image_scaled(Kxgl_Surface*, Kxgl_Renderer*, const char*, float, float) { return 0; }

void kxgl_surface_clear_dirty(Kxgl_Surface* surface) {
  if (surface) surface->dirty = Kxgl_Rect{};
}

void kxgl_surface_clip_to_bounds(Kxgl_Surface* surface, Kxgl_Rect* out) {
  if (!surface || !out) return;
  const Kxgl_Rect& d = surface->dirty;
  // Clamps the dirty rectangle to 0..width-1 and 0..height-1, so a dirty right of 300 on a
  // 200-wide surface becomes 199. The valid flag is copied as is, so an empty dirty area stays
  // invalid.
  out->left = std::max(d.left, 0);
  out->top = std::max(d.top, 0);
  out->right = std::min(d.right, surface->width - 1);
  out->bottom = std::min(d.bottom, surface->height - 1);
  out->valid = d.valid;
}

namespace {

Kxgl_Damage damage{};
bool damage_set = false;
Kxgl_Rect* tracker = nullptr;

}  // namespace

void kxgl_rect_union(Kxgl_Rect* into, const Kxgl_Rect* rect) {
  // An invalid rect is ignored, and the first valid one is copied whole, so the union never grows
  // from leftover coordinates.
  if (!into || !rect || !rect->valid) return;
  if (into->valid) {
    into->top = std::min(into->top, rect->top);
    into->left = std::min(into->left, rect->left);
    into->right = std::max(into->right, rect->right);
    into->bottom = std::max(into->bottom, rect->bottom);
  } else {
    into->left = rect->left;
    into->top = rect->top;
    into->right = rect->right;
    into->bottom = rect->bottom;
    into->valid = 1;
  }
}

const Kxgl_Damage* kxgl_damage() { return damage_set ? &damage : nullptr; }

void kxgl_store_damage(const Kxgl_Damage* d) {
  // A null argument clears the stored damage and makes kxgl_damage return null. Otherwise invalid
  // entries are dropped, at most KXGL_DAMAGE_RECTS are kept, and bounds becomes their union.
  damage_set = d != nullptr;
  damage = Kxgl_Damage{};
  if (!d) return;
  for (int32_t i = 0; i < d->count && i < KXGL_DAMAGE_RECTS; i++) {
    if (!d->rects[i].valid) continue;
    damage.rects[damage.count++] = d->rects[i];
    kxgl_rect_union(&damage.bounds, &d->rects[i]);
  }
}

bool kxgl_damage_touches(const Kxgl_Damage* d, const Kxgl_Rect* r, int32_t margin) {
  if (!d || !r) return false;
  // Asked of every side at once: one branch the processor can guess, not
  // five it mostly cannot.
  auto meets = [&](const Kxgl_Rect& a) {
    return (a.valid != 0) & (r->right + margin >= a.left) & (r->left - margin <= a.right) &
           (r->bottom + margin >= a.top) & (r->top - margin <= a.bottom);
  };
  // The bounds test rejects rectangles far from all damage before the per-rect loop. Margin widens
  // r on each side, so r's right of 10 with margin 2 meets a rect whose left is 12.
  if (!meets(d->bounds)) return false;
  for (int32_t i = 0; i < d->count; i++)
    if (meets(d->rects[i])) return true;
  return false;
}

void kxgl_rect_within_damage(Kxgl_Rect* rect, const Kxgl_Damage* d) {
  if (!rect || !d) return;
  // Grows rect by KXGL_DAMAGE_MARGIN on each side, then clamps it to the damage bounds.
  rect->left = std::max(rect->left - KXGL_DAMAGE_MARGIN, d->bounds.left);
  rect->right = std::min(rect->right + KXGL_DAMAGE_MARGIN, d->bounds.right);
  rect->top = std::max(rect->top - KXGL_DAMAGE_MARGIN, d->bounds.top);
  rect->bottom = std::min(rect->bottom + KXGL_DAMAGE_MARGIN, d->bounds.bottom);
}

Kxgl_Rect* kxgl_track_boxes(Kxgl_Rect* box) {
  // Returns the box it replaces so nested tracking can put it back; passing null stops tracking.
  Kxgl_Rect* previous = tracker;
  tracker = box;
  return previous;
}

void kxgl_track_rect(const Kxgl_Rect* rect) {
  if (tracker) kxgl_rect_union(tracker, rect);
}

void kxgl_surface_add_dirty_rect(Kxgl_Surface* surface, const Kxgl_Rect* rect) {
  if (!surface || !rect) return;
  // Each dirty rectangle is also merged into the tracked box. Unlike kxgl_rect_union, the merge
  // below does not look at rect->valid.
  kxgl_track_rect(rect);
  Kxgl_Rect& d = surface->dirty;
  if (d.valid) {
    d.top = std::min(d.top, rect->top);
    d.left = std::min(d.left, rect->left);
    d.right = std::max(d.right, rect->right);
    d.bottom = std::max(d.bottom, rect->bottom);
  } else {
    d.left = rect->left;
    d.top = rect->top;
    d.right = rect->right;
    d.bottom = rect->bottom;
    d.valid = 1;
  }
}

void kxgl_surface_set_refresh_mode(Kxgl_Surface* surface, uint8_t flag) {
  if (!surface) return;
  if (flag) {
    // Only what a renderer draws into can skip whole-surface copies.
    if (surface->kind != KXGL_SURFACE_RENDERER && surface->kind != KXGL_SURFACE_LAYER &&
        surface->kind != KXGL_SURFACE_PATTERN)
      return;
    // Other kinds return above and keep their current mode.
    surface->full_refresh = 1;
    surface->clear_dirty(surface);
  } else {
    // Leaving full refresh empties the dirty area and then marks the whole surface, from 0,0 to
    // width,height, dirty.
    surface->full_refresh = 0;
    surface->clear_dirty(surface);
    Kxgl_Rect whole = {0, 0, surface->width, surface->height, 1};
    surface->add_dirty_rect(surface, &whole);
  }
}

int32_t kxgl_surface_query(Kxgl_Surface*) { return -1; }
void kxgl_surface_end_page(Kxgl_Surface*) {}

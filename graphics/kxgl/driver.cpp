/*
 * Drives one display: a front surface and a back surface, renderers in slots by level, and an
 * optional direct renderer that draws onto the front. kxgl_driver_new fills the slots and keeps a
 * clone of the settings. kxgl_driver_open then needs make_surface set; it makes the surfaces, the
 * level 0 renderer and the palette. create_renderer needs make_renderer set and the back surface
 * that open makes. update_screen composes each renderer's layers and refreshes the back buffer
 * when a renderer's surface is newer. It then shows the back buffer on the front, one damage
 * rectangle at a time when damage is known. current_renderer and previous_renderer point into the
 * slots and are cleared whenever their renderer goes.
 */
#include "graphics/kxgl/driver.h"

#include <algorithm>
#include <cstring>

#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"

// Level 0 falls in slot 7. Levels outside -7..7 share the end slots: -9 maps to 0 and 10 maps to
// 14.
int32_t kxgl_renderer_level_index(int32_t level) { return std::clamp(level + 7, 0, 14); }

Kxgl_Renderer* kxgl_driver_level_zero(Kxgl_Driver* driver) {
  return driver ? driver->renderers[KXGL_LEVEL_ZERO_INDEX] : nullptr;
}

Kxgl_Driver* kxgl_driver_new(Kxgl_Driver_List* list, uint32_t size, Kxgl_Display_Colors* colors,
                             Kxgl_Settings* settings) {
  if (!colors || !settings) return nullptr;
  auto* driver = kxgl_new<Kxgl_Driver>(size);
  if (!driver) return nullptr;
  driver->destroy = kxgl_driver_destroy;
  driver->realize_palette = kxgl_driver_realize_palette;
  driver->resize = kxgl_driver_resize;
  driver->update_screen = kxgl_driver_update_screen;
  driver->show_back_buffer = kxgl_driver_show_back_buffer;
  driver->create_renderer = kxgl_driver_create_renderer;
  driver->destroy_renderer = kxgl_driver_destroy_renderer;
  driver->select_renderer = kxgl_driver_select_renderer;
  driver->create_direct_renderer = kxgl_driver_create_direct_renderer;
  driver->set_cursor = kxgl_driver_set_cursor;
  // The driver works on its own clone of the settings, so later changes to the caller's settings
  // do not reach it.
  driver->settings = settings->clone(settings);
  if (!driver->settings) {
    kxgl_object_free(driver);
    return nullptr;
  }
  kxgl_ref(driver->settings);
  kxgl_assign(driver->display_colors, colors);
  // The list holds the driver's first reference.
  if (list) list->add(list, driver);
  return driver;
}

void kxgl_driver_open(Kxgl_Driver* driver) {
  if (!driver || !driver->settings || !driver->display_colors || !driver->make_surface) return;
  Kxgl_Settings* settings = driver->settings;
  Kxgl_Display_Colors* colors = driver->display_colors;
  auto x = static_cast<int32_t>(settings->get(settings, KXGL_KEY_X));
  auto y = static_cast<int32_t>(settings->get(settings, KXGL_KEY_Y));
  auto width = static_cast<int32_t>(settings->get(settings, KXGL_KEY_WIDTH));
  auto height = static_cast<int32_t>(settings->get(settings, KXGL_KEY_HEIGHT));
  // The depth test avoids a 32-bit shift; a depth of 12 gives the mask 0xFFF.
  uint32_t mask = colors->depth >= 32 ? 0xFFFFFFFFu : (1u << colors->depth) - 1;

  kxgl_assign(driver->front, driver->make_surface(driver, colors, KXGL_SURFACE_FRONT, x, y, width, height, mask, 0));
  if (driver->front && settings->get(settings, KXGL_KEY_DOUBLE_BUFFER) != 0) {
    Kxgl_Surface* front = driver->front;
    // The back buffer takes the front's actual position and size, not the values from the
    // settings.
    kxgl_assign(driver->back, driver->make_surface(driver, colors, KXGL_SURFACE_BACK, front->x, front->y,
                                                   front->width, front->height, mask, 0));
  }
  // Without double buffering, back and front are the same surface; create_direct_renderer refuses
  // that case.
  if (!driver->back && driver->front) kxgl_assign(driver->back, driver->front);
  // The level 0 renderer starts as both the current and the previous renderer.
  driver->current_renderer = driver->create_renderer(driver, colors, 0, mask);
  driver->previous_renderer = driver->current_renderer;
  driver->realize_palette(driver, 1);
}

void kxgl_driver_destroy(Kxgl_Object* object) {
  auto* driver = static_cast<Kxgl_Driver*>(object);
  if (!driver) return;
  // These two point into the slots and are not released on their own, so they are cleared before
  // the slots are released.
  driver->current_renderer = driver->previous_renderer = nullptr;
  kxgl_release(driver->front);
  kxgl_release(driver->back);
  for (Kxgl_Renderer*& renderer : driver->renderers) kxgl_release(renderer);
  kxgl_release(driver->direct_renderer);
  kxgl_release(driver->settings);
  kxgl_release(driver->display_colors);
  kxgl_object_free(driver);
  kxgl_clear_current_driver();
}

int32_t kxgl_driver_realize_palette(Kxgl_Driver* driver, uint8_t flag) {
  if (!driver) return 0;
  // The result is the front surface's alone; the back surface and the renderers are realized but
  // their results are ignored.
  int32_t result = driver->front ? driver->front->realize_palette(driver->front, flag) : 0;
  if (driver->back) driver->back->realize_palette(driver->back, flag);
  for (Kxgl_Renderer* renderer : driver->renderers)
    if (renderer) renderer->ops->realize_palette(renderer, flag);
  if (driver->direct_renderer) driver->direct_renderer->ops->realize_palette(driver->direct_renderer, flag);
  return result;
}

void kxgl_driver_resize(Kxgl_Driver* driver, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!driver) return;
  for (Kxgl_Renderer* renderer : driver->renderers)
    if (renderer) renderer->ops->resize(renderer, width, height, driver);
  if (driver->direct_renderer) driver->direct_renderer->ops->resize(driver->direct_renderer, width, height, driver);
  // The back buffer stays at the origin while the front takes the window position; the renderers
  // are resized first, and the palette is realized last.
  if (driver->back && driver->back->resize) driver->back->resize(driver->back, 0, 0, width, height, 0);
  if (driver->front && driver->front->resize) driver->front->resize(driver->front, x, y, width, height, 0);
  driver->realize_palette(driver, 1);
}

uint32_t kxgl_driver_surfaces_stamp(Kxgl_Driver* driver) {
  uint32_t stamp = 0;
  if (!driver) return stamp;
  // The last slot is left out of the newest-stamp search.
  for (int32_t i = 0; i < KXGL_RENDERER_LEVELS - 1; i++) {
    Kxgl_Renderer* renderer = driver->renderers[i];
    if (renderer && renderer->surface) stamp = std::max(stamp, renderer->surface->stamp);
  }
  return stamp;
}

void kxgl_driver_update_screen(Kxgl_Driver* driver) {
  if (!driver || !driver->front || !driver->back) return;
  Kxgl_Renderer* direct = driver->direct_renderer;
  // While the direct renderer is current, nothing is composed or copied into the back buffer; only
  // the direct renderer's surface is copied with copy_to.
  if (direct && direct == driver->current_renderer) {
    if (driver->front->copy_to) driver->front->copy_to(driver->front, direct->surface, direct);
    return;
  }
  for (Kxgl_Renderer* renderer : driver->renderers)
    if (renderer) renderer->ops->compose_layers(renderer, renderer->surface);
  Kxgl_Surface* back = driver->back;
  // Renderer surfaces are copied into the back buffer only when one of them is newer than it, and
  // only if the back surface can copy.
  if (back->stamp < kxgl_driver_surfaces_stamp(driver) && back->copy_to) {
    for (Kxgl_Renderer* renderer : driver->renderers)
      if (renderer) back->copy_to(back, renderer->surface, renderer);
  }
  driver->show_back_buffer(driver);
  // The back buffer's dirty area is cleared only after it has been shown.
  back->clear_dirty(back);
}

void kxgl_driver_show_back_buffer(Kxgl_Driver* driver) {
  if (!driver || !driver->front || !driver->back || !driver->front->copy_to) return;
  const Kxgl_Damage* damage = kxgl_damage();
  // Without damage, or without copy_area on the front, the whole back buffer is copied at once.
  if (!damage || !driver->front->copy_area) {
    driver->front->copy_to(driver->front, driver->back, kxgl_driver_level_zero(driver));
    return;
  }
  // Only the damage changed (a clear within it forgets what was dirty
  // before): each of its rectangles is shown on its own.
  Kxgl_Surface* back = driver->back;
  for (int32_t i = 0; i < damage->count; i++) {
    const Kxgl_Rect& d = damage->rects[i];
    // Each rectangle is clipped to the back buffer: damage (-5, 10, 2000, 20) on a 1024-wide back
    // becomes (0, 10, 1023, 20); a rectangle left empty is skipped.
    const Kxgl_Rect r{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, back->width - 1),
                      std::min(d.bottom, back->height - 1), 1};
    if (r.left > r.right || r.top > r.bottom) continue;
    driver->front->copy_area(driver->front, r.left, r.top, kxgl_driver_level_zero(driver), back, &r);
  }
}

Kxgl_Renderer* kxgl_driver_create_renderer(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                           uint32_t plane_mask) {
  if (!driver || !driver->back || !driver->make_renderer) return nullptr;
  int32_t index = kxgl_renderer_level_index(level);
  // An occupied slot is never replaced: the call returns null, and the level's renderer must be
  // destroyed first.
  if (driver->renderers[index]) return nullptr;
  Kxgl_Renderer* renderer = driver->make_renderer(driver, colors, level, plane_mask);
  if (!renderer) return nullptr;
  kxgl_assign(driver->renderers[index], renderer);
  driver->renderer_count++;
  return renderer;
}

bool kxgl_driver_destroy_renderer(Kxgl_Driver* driver, int32_t level) {
  if (!driver) return false;
  int32_t index = kxgl_renderer_level_index(level);
  Kxgl_Renderer* renderer = driver->renderers[index];
  if (!renderer) return false;
  // Clearing these first keeps the current and previous pointers from outliving the renderer.
  if (driver->current_renderer == renderer) driver->current_renderer = nullptr;
  if (driver->previous_renderer == renderer) driver->previous_renderer = nullptr;
  kxgl_release(driver->renderers[index]);
  driver->renderer_count--;
  return true;
}

void kxgl_driver_select_renderer(Kxgl_Driver* driver, Kxgl_Renderer* renderer) {
  // Selecting the current renderer again does nothing, so previous_renderer is not lost.
  if (!driver || renderer == driver->current_renderer) return;
  driver->previous_renderer = driver->current_renderer;
  driver->current_renderer = renderer;
  Kxgl_Renderer* direct = driver->direct_renderer;
  Kxgl_Renderer* level_zero = kxgl_driver_level_zero(driver);
  if (renderer && renderer == direct) {
    // Both draw with the same attributes, matrices, viewport and clip.
    if (level_zero && !direct->state) kxgl_assign(direct->state, level_zero->state);
  } else if (direct && direct->state) {
    // Leaving the direct renderer drops its borrowed state, and previous_renderer is cleared along
    // with it.
    if (direct->state->ref_count > 1) kxgl_unref(direct->state);
    direct->state = nullptr;
    driver->previous_renderer = nullptr;
  }
}

bool kxgl_driver_create_direct_renderer(Kxgl_Driver* driver) {
  // A direct renderer needs a back buffer distinct from the front, which means double buffering;
  // an existing one is reused.
  if (!driver || !driver->settings || !driver->back || driver->back == driver->front) return false;
  if (driver->direct_renderer) return true;
  Kxgl_Renderer* level_zero = kxgl_driver_level_zero(driver);
  if (!level_zero) return false;
  auto* direct = static_cast<Kxgl_Renderer*>(kxgl_object_new(level_zero->size));
  if (!direct) return false;
  // The copy is byte for byte, so every pointer in the level 0 renderer is shared until the lines
  // below reset the owned ones.
  memcpy(static_cast<void*>(direct), level_zero, level_zero->size);
  // The count starts at 0, so the reference the driver takes below is the only one.
  direct->ref_count = 0;
  // What the level-0 renderer owns stays its own: the copy starts without
  // surfaces, layers, render state, points and back-end buffers.
  direct->surface = nullptr;
  direct->layer_count = 0;
  for (Kxgl_Surface*& layer : direct->layers) layer = nullptr;
  direct->state = nullptr;
  direct->points = nullptr;
  direct->point_capacity = direct->point_start = direct->point_count = 0;
  direct->keep_start = 0;
  direct->device_points = Kxgl_Device_Points{};
  for (uintptr_t& word : direct->backend_words) word = 0;
  // The direct renderer draws on the front surface.
  kxgl_assign(direct->surface, driver->front);
  direct->current_surface = driver->front;
  direct->ops = kxgl_direct_renderer_ops(level_zero->ops);
  kxgl_assign(driver->direct_renderer, direct);
  return true;
}

const Kxgl_Renderer_Ops* kxgl_direct_renderer_ops(const Kxgl_Renderer_Ops* ops) {
  // Only clear_layer is set here; this table is combined with the level 0 renderer's ops.
  static constexpr Kxgl_Renderer_Ops direct = {.clear_layer = kxgl_direct_renderer_clear};
  return kxgl_renderer_ops_derived(ops, &direct);
}

void kxgl_direct_renderer_clear(Kxgl_Renderer* renderer) {
  if (!renderer || !renderer->driver) return;
  Kxgl_Driver* driver = renderer->driver;
  Kxgl_Surface* back = driver->back;
  Kxgl_Surface* front = renderer->surface;
  if (!back || !front) return;
  // What was drawn straight on the front goes: the back buffer's contents
  // are copied over the front's changed area.
  Kxgl_Rect changed = {};
  // The changed area is the front surface's bounds; the back buffer's dirty area is reset to that
  // one rectangle before it is copied onto the front.
  front->clip_to_bounds(front, &changed);
  back->clear_dirty(back);
  changed.valid = 1;
  back->add_dirty_rect(back, &changed);
  if (front->copy_to) front->copy_to(front, back, renderer);
  front->clear_dirty(front);
}

// Returns the cursor that was set before. Setting the same cursor again does neither detach nor
// attach, and the old cursor is detached before the new one is attached.
Kxgl_Cursor* kxgl_driver_set_cursor(Kxgl_Driver* driver, Kxgl_Cursor* cursor) {
  if (!driver) return nullptr;
  Kxgl_Cursor* previous = driver->cursor;
  if (cursor == previous) return previous;
  if (previous && previous->detach) previous->detach(previous, driver);
  driver->cursor = cursor;
  if (cursor && cursor->attach) cursor->attach(cursor, driver);
  return previous;
}

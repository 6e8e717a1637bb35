/*
 * Flat entry points that route each call to the current driver, its current renderer's ops and
 * render state, or the graphics system's settings, pattern table, display colours, cursor manager
 * and font manager. The current driver is a file-wide pointer chosen by kxgl_make_current. A few
 * other file-wide values sit beside it: two flags that override line styles and widths, a raster
 * id counter and a thumbnail hook. Each call first resolves its target through null-propagating
 * lookups. It then does nothing, or returns a fixed fallback such as 0, -1, null or an all-ones
 * colour, when the driver, renderer, state or system is missing. Primitives are built in order: a
 * begin call, then vertices, then the matching end call, which draws onto the renderer's current
 * surface.
 */
#include "graphics/kxgl/flat_api.h"

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"

namespace {

// kxgl_make_current stores this without taking a reference, while kxgl_close_current_driver
// releases one.
Kxgl_Driver* current_driver = nullptr;
// When set, kxgl_set_line_style always asks the pattern table for style 0.
uint8_t no_line_styles = 0;
// When set, kxgl_set_line_width always passes 1.0.
uint8_t no_line_widths = 0;
// Wraps at raster_id_period unless the current driver's settings allow unlimited rasters.
uint16_t raster_id_counter = 0;
// Run on the file name after a thumbnail is saved with result 1.
kxgl_bmp_reduce_fn thumbnail_reducer = nullptr;

constexpr int32_t raster_id_period = 6000;

// A part of a record that may be missing: null then.
template <typename Record, typename Part>
Part* part_of(Record* record, Part* Record::*part) {
  // A null record gives a null part. The helpers below chain this, so any missing link yields null
  // rather than a dereference.
  return record ? record->*part : nullptr;
}

// Null without a current driver. state, surface and state_font are null in turn whenever the
// renderer is.
Kxgl_Renderer* renderer() { return part_of(current_driver, &Kxgl_Driver::current_renderer); }
Kxgl_Render_State* state() { return part_of(renderer(), &Kxgl_Renderer::state); }
Kxgl_Surface* surface() { return part_of(renderer(), &Kxgl_Renderer::current_surface); }
Kxgl_Font* state_font() { return part_of(state(), &Kxgl_Render_State::font); }
Kxgl_Settings* system_settings() { return part_of(debugw_get_graphics_system(), &Kxgl_System::settings); }
Kxgl_Pattern_Table* pattern_table() { return part_of(debugw_get_graphics_system(), &Kxgl_System::pattern_table); }
Kxgl_Display_Colors* display_colors() { return part_of(debugw_get_graphics_system(), &Kxgl_System::display_colors); }

// The cursor of a shape number, its colour set; the defaults are made on
// first use.
Kxgl_Cursor* coloured_cursor(int32_t shape, uint32_t color) {
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Cursor_Manager* manager = system ? system->cursor_manager : nullptr;
  if (!manager) return nullptr;
  // Called on every lookup, before find is tried.
  if (manager->create_defaults) manager->create_defaults(manager);
  Kxgl_Cursor* cursor = manager->find ? manager->find(manager, shape) : nullptr;
  // The colour is set on the found cursor before it is returned, also when it is only being
  // prepared.
  if (cursor && cursor->set_color) cursor->set_color(cursor, color);
  return cursor;
}

// The back surface when there is a driver and a renderer.
Kxgl_Surface* back_surface() { return renderer() ? current_driver->back : nullptr; }

// Takes a pointer to one of the ops' draw slots and calls it on the current renderer and its
// current surface. With no current surface nothing is drawn.
void end_primitive(void (*Kxgl_Renderer_Ops::*draw)(Kxgl_Renderer*, Kxgl_Surface*)) {
  Kxgl_Renderer* r = renderer();
  if (r && r->current_surface) (r->ops->*draw)(r, r->current_surface);
}

}  // namespace

// Library, driver and settings.

void kxgl_init() {}

// The test fixture shows this destroys the whole chain of driver, surfaces, renderers and layers.
void kxgl_terminate() { debugw_release_graphics_system(); }

kxgl_setting kxgl_get_setting(int32_t key) {
  Kxgl_Settings* settings = system_settings();
  // Gives -1 when there is no graphics system.
  return settings ? settings->get(settings, key) : -1;
}

void kxgl_set_setting(int32_t key, kxgl_setting value) {
  Kxgl_Settings* settings = system_settings();
  if (settings) settings->set(settings, key, value);
}

Kxgl_Driver* kxgl_make_current(Kxgl_Driver* driver) {
  // Re-selecting the current driver returns at once and leaves the device untouched.
  if (driver == current_driver) return driver;
  Kxgl_Driver* previous = current_driver;
  current_driver = driver;
  // The device follows the switch.
  Kxgl_Renderer* r = renderer();
  // The new renderer's surface is made current and selected. Switching to null touches no surface.
  if (r && r->current_surface) {
    r->current_surface->make_current(r->current_surface);
    r->current_surface->select(r->current_surface);
  }
  return previous;
}

Kxgl_Driver* kxgl_current_driver() { return current_driver; }

void kxgl_clear_current_driver() { current_driver = nullptr; }

void kxgl_close_current_driver() {
  Kxgl_Driver* driver = current_driver;
  // Cleared before the release, so current_driver never points at a driver being released.
  current_driver = nullptr;
  kxgl_unref(driver);
}

void kxgl_resize_driver(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (current_driver) current_driver->resize(current_driver, x, y, width, height);
}

void kxgl_get_window_size(int32_t* width, int32_t* height) {
  // Without a driver or front surface the outputs are left unchanged.
  if (!current_driver || !current_driver->front) return;
  if (width) *width = current_driver->front->width;
  if (height) *height = current_driver->front->height;
}

void kxgl_flush_current_driver() {
  if (current_driver) current_driver->update_screen(current_driver);
}

int32_t kxgl_realize_palette() { return current_driver ? current_driver->realize_palette(current_driver, 1) : 0; }

int32_t kxgl_create_direct_renderer() {
  return current_driver && current_driver->create_direct_renderer(current_driver) ? 1 : 0;
}

void kxgl_use_direct_renderer(uint8_t flag) {
  if (!current_driver) return;
  // A nonzero flag selects the direct renderer; zero returns to the level-0 renderer, which is
  // also what the driver records as previous.
  current_driver->select_renderer(current_driver, flag ? current_driver->direct_renderer
                                                       : kxgl_driver_level_zero(current_driver));
}

float kxgl_get_pixels_per_inch() { return debugw_pixels_per_inch(); }
float kxgl_get_pixels_per_cm() { return debugw_pixels_per_cm(); }

int32_t kxgl_query_front_surface() {
  Kxgl_Surface* front = current_driver ? current_driver->front : nullptr;
  // -1 when there is no driver or no such surface.
  return front ? front->query(front) : -1;
}

int32_t kxgl_query_back_surface() {
  Kxgl_Surface* back = current_driver ? current_driver->back : nullptr;
  return back ? back->query(back) : -1;
}

int16_t kxgl_next_raster_id() {
  // Incremented before wrapping. For example, 5999 becomes 6000, and 6000 % 6000 gives 0, so ids
  // run 1..5999 and then 0.
  raster_id_counter++;
  Kxgl_Settings* settings = current_driver ? current_driver->settings : nullptr;
  bool unlimited = settings && settings->get(settings, KXGL_KEY_UNLIMITED_RASTERS) != 0;
  if (!unlimited) raster_id_counter = static_cast<uint16_t>(static_cast<int16_t>(raster_id_counter) % raster_id_period);
  return static_cast<int16_t>(raster_id_counter);
}

// Layers.

int32_t kxgl_add_layer(uint32_t id) {
  Kxgl_Renderer* r = renderer();
  // -1 when there is no renderer.
  return r ? r->ops->add_layer(r, id) : -1;
}

int32_t kxgl_remove_layer(uint32_t id) {
  Kxgl_Renderer* r = renderer();
  // Returns 1 whenever there is a renderer, whether or not the layer existed.
  if (!r) return 0;
  r->ops->remove_layer(r, id);
  return 1;
}

int32_t kxgl_remove_layer_slot(int32_t slot) {
  Kxgl_Renderer* r = renderer();
  // An empty or out-of-range slot gives 0.
  if (!r || !kxgl_has_layer(slot)) return 0;
  if (slot == 0) {
    // Slot 0 is removed through the renderer's slot helper. Other slots are passed to remove_layer
    // as an id.
    kxgl_renderer_remove_layer_slot(r, 0);
  } else {
    r->ops->remove_layer(r, static_cast<uint32_t>(slot));
  }
  // Success means the slot is now empty.
  return kxgl_has_layer(slot) ? 0 : 1;
}

int32_t kxgl_get_layer_count() {
  Kxgl_Renderer* r = renderer();
  return r ? r->layer_count : 0;
}

void kxgl_select_layer(uint32_t id) {
  if (Kxgl_Renderer* r = renderer()) r->ops->select_layer(r, id);
}

void kxgl_clear_layer() {
  if (Kxgl_Renderer* r = renderer()) r->ops->clear_layer(r);
}

int32_t kxgl_has_layer(int32_t slot) {
  Kxgl_Renderer* r = renderer();
  // Valid slots are 0..KXGL_LAYER_SLOTS-1, and any other value gives 0.
  return r && slot >= 0 && slot < KXGL_LAYER_SLOTS && r->layers[slot] ? 1 : 0;
}

int32_t kxgl_set_layer_visible(int32_t slot, int32_t flag) {
  Kxgl_Renderer* r = renderer();
  return r ? r->ops->set_layer_visible(r, slot, flag) : 0;
}

int32_t kxgl_set_layer_priority(int32_t slot, int32_t priority) {
  Kxgl_Renderer* r = renderer();
  return r ? r->ops->set_layer_priority(r, slot, priority) : 0;
}

int32_t kxgl_layer_priority_used(int32_t priority) {
  Kxgl_Renderer* r = renderer();
  return r ? r->ops->layer_priority_used(r, priority) : 0;
}

// Point buffer and primitives.

void kxgl_add_point(float x, float y) {
  // A single point goes through the same vertex path as a batch.
  Kxgl_Point point = {x, y};
  kxgl_add_vertices(&point, 1);
}

void kxgl_add_vertex(const Kxgl_Point* point) { kxgl_add_vertices(point, 1); }

void kxgl_add_vertices(const Kxgl_Point* points, int32_t count) {
  if (Kxgl_Renderer* r = renderer()) r->ops->add_vertices(r, points, count);
}

void kxgl_begin_polyline() {
  if (Kxgl_Renderer* r = renderer()) r->ops->begin_polyline(r);
}
void kxgl_end_polyline() { end_primitive(&Kxgl_Renderer_Ops::draw_polyline); }

void kxgl_begin_closed_polyline() {
  if (Kxgl_Renderer* r = renderer()) r->ops->begin_closed_polyline(r);
}
void kxgl_end_closed_polyline() { end_primitive(&Kxgl_Renderer_Ops::draw_closed_polyline); }

void kxgl_begin_polygon() {
  if (Kxgl_Renderer* r = renderer()) r->ops->begin_polygon(r);
}
void kxgl_end_polygon() { end_primitive(&Kxgl_Renderer_Ops::draw_polygon); }

void kxgl_flush_renderer() {
  if (Kxgl_Renderer* r = renderer()) r->ops->flush(r);
}

void kxgl_draw_point(float x, float y) {
  Kxgl_Renderer* r = renderer();
  if (r && r->current_surface) r->ops->draw_point(r, r->current_surface, x, y);
}

void kxgl_draw_image(float x, float y, int32_t width, int32_t height, const void* image) {
  Kxgl_Renderer* r = renderer();
  if (r && r->current_surface) r->ops->draw_image(r, r->current_surface, x, y, width, height, image);
}

int32_t kxgl_draw_line(float x0, float y0, float x1, float y1) {
  // A two-point open polyline; the result is always 0.
  kxgl_begin_polyline();
  kxgl_add_point(x0, y0);
  kxgl_add_point(x1, y1);
  kxgl_end_polyline();
  return 0;
}

void kxgl_draw_rect(float x0, float y0, float x1, float y1, uint8_t filled) {
  // The corners go round the rectangle. For (0,0)-(2,1) they are (0,0), (0,1), (2,1), (2,0).
  const Kxgl_Point corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  kxgl_draw_shape(4, corners, filled);
}

void kxgl_draw_rect_outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  kxgl_draw_rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), 0);
}

void kxgl_draw_shape(int32_t count, const Kxgl_Point* points, uint8_t filled) {
  // A nonzero flag fills a polygon; zero draws a closed outline through the same points.
  if (filled) {
    kxgl_begin_polygon();
    kxgl_add_vertices(points, count);
    kxgl_end_polygon();
  } else {
    kxgl_begin_closed_polyline();
    kxgl_add_vertices(points, count);
    kxgl_end_closed_polyline();
  }
}

// Matrices and coordinates.

void kxgl_select_matrix(int32_t) {}

// Like every call in this section, this forwards to the current renderer's op and does nothing
// without one.
void kxgl_load_identity() {
  if (Kxgl_Renderer* r = renderer()) r->ops->load_identity(r);
}
void kxgl_load_matrix(const float* m) {
  if (Kxgl_Renderer* r = renderer()) r->ops->load_matrix(r, m);
}
void kxgl_get_matrix(float* out) {
  if (Kxgl_Renderer* r = renderer()) r->ops->get_matrix(r, out);
}
void kxgl_push_matrix() {
  if (Kxgl_Renderer* r = renderer()) r->ops->push_matrix(r);
}
void kxgl_pop_matrix() {
  if (Kxgl_Renderer* r = renderer()) r->ops->pop_matrix(r);
}
void kxgl_multiply_matrix(const float* m) {
  if (Kxgl_Renderer* r = renderer()) r->ops->multiply_matrix(r, m);
}
void kxgl_scale(float sx, float sy, float sz) {
  if (Kxgl_Renderer* r = renderer()) r->ops->scale(r, sx, sy, sz);
}
void kxgl_rotate(int16_t angle, char axis) {
  // The axis character is passed on as its byte value.
  if (Kxgl_Renderer* r = renderer()) r->ops->rotate(r, angle, static_cast<uint8_t>(axis));
}
void kxgl_translate(float tx, float ty, float tz) {
  if (Kxgl_Renderer* r = renderer()) r->ops->translate(r, tx, ty, tz);
}
void kxgl_world_to_device(float* x, float* y) {
  if (Kxgl_Renderer* r = renderer()) r->ops->world_to_device(r, x, y);
}
void kxgl_device_to_world(float* x, float* y) {
  if (Kxgl_Renderer* r = renderer()) r->ops->device_to_world(r, x, y);
}
void kxgl_transform_point(float* x, float* y) {
  if (Kxgl_Renderer* r = renderer()) r->ops->transform(r, x, y);
}
void kxgl_inverse_transform_point(float* x, float* y) {
  if (Kxgl_Renderer* r = renderer()) r->ops->inverse_transform(r, x, y);
}
void kxgl_set_world_window(float x0, float x1, float y0, float y1) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_world_window(r, x0, x1, y0, y1);
}

// Viewport and clip.

void kxgl_set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_viewport(r, x, y, width, height);
}
void kxgl_get_viewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (Kxgl_Renderer* r = renderer()) r->ops->get_viewport(r, x, y, width, height);
}
void kxgl_push_viewport() {
  if (Kxgl_Renderer* r = renderer()) r->ops->push_viewport(r);
}
void kxgl_pop_viewport() {
  if (Kxgl_Renderer* r = renderer()) r->ops->pop_viewport(r);
}
void kxgl_set_clip(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_clip(r, x, y, width, height);
}
int32_t kxgl_damage_supported() {
  Kxgl_Driver* d = current_driver;
  // Reports 1 only for a double-buffered driver with no direct renderer and exactly one renderer.
  if (!d || !d->front || !d->back || d->back == d->front || d->direct_renderer || d->renderer_count != 1) return 0;
  Kxgl_Renderer* r = d->current_renderer;
  // That renderer must draw onto the back with at most one layer.
  if (!r || r->surface != d->back || r->layer_count > 1) return 0;
  for (Kxgl_Surface* layer : r->layers)
    if (layer && layer != r->surface) return 0;
  // Finally, both surfaces must carry the WinGDI tag.
  return d->back->type_tag == KXGL_TAG_WINGDI_SURFACE && d->front->type_tag == KXGL_TAG_WINGDI_SURFACE ? 1 : 0;
}

void kxgl_set_damage(const Kxgl_Damage* damage) {
  // The damage is stored first. The current clip is then read back and set again unchanged, so the
  // renderer's set_clip runs once more after the damage is stored.
  kxgl_store_damage(damage);
  if (Kxgl_Renderer* r = renderer()) {
    int32_t x = 0, y = 0, width = 0, height = 0;
    r->ops->get_clip(r, &x, &y, &width, &height);
    r->ops->set_clip(r, x, y, width, height);
  }
}
void kxgl_get_clip(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (Kxgl_Renderer* r = renderer()) r->ops->get_clip(r, x, y, width, height);
}
void kxgl_push_clip() {
  if (Kxgl_Renderer* r = renderer()) r->ops->push_clip(r);
}
void kxgl_pop_clip() {
  if (Kxgl_Renderer* r = renderer()) r->ops->pop_clip(r);
}

// Attributes.

void kxgl_set_color(uint32_t color) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_color(r, color);
}

uint32_t kxgl_get_color() {
  Kxgl_Render_State* s = state();
  // All ones when there is no state.
  return s ? s->color : 0xFFFFFFFFu;
}

// RGB mode draws with colours that need not be in the display colours, so
// the state takes the colour in the form a true-colour display hands out
// for its own entries (red in the low byte); the opacity goes through the
// renderer's own alpha slot.
void kxgl_set_rgba_color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  Kxgl_Renderer* r = renderer();
  if (!r || !r->state) return;
  // The colour is written straight into the state rather than through set_color, while alpha still
  // goes through the op.
  r->state->color = kxgl_packed_rgb(red, green, blue);
  r->ops->set_alpha(r, alpha);
}

void kxgl_set_line_width(float width) {
  // When widths are disabled, every request becomes 1.0.
  if (Kxgl_Renderer* r = renderer()) r->ops->set_line_width(r, no_line_widths ? 1.0f : width);
}

float kxgl_get_line_width() {
  Kxgl_Render_State* s = state();
  // Reports a width only while a line style is set, otherwise 0.
  return s && s->line_style ? s->line_width : 0.0f;
}

void kxgl_define_line_style(int32_t id, uint16_t bits) {
  Kxgl_Pattern_Table* table = pattern_table();
  if (table) table->define_line_style(table, id, bits);
}

void kxgl_set_line_style(int32_t id) {
  Kxgl_Renderer* r = renderer();
  Kxgl_Pattern_Table* table = r ? pattern_table() : nullptr;
  if (!table) return;
  // When styles are disabled, every id is looked up as style 0.
  r->ops->set_line_style(r, table->line_style(table, no_line_styles ? 0 : id));
}

int32_t kxgl_get_line_style() {
  Kxgl_Render_State* s = state();
  // -1 when no style is set.
  return s && s->line_style ? s->line_style->id : -1;
}

void kxgl_set_dash_bits(uint32_t value) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_dash_bits(r, value);
}
void kxgl_set_outline_flag(uint32_t value) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_outline_flag(r, value);
}
void kxgl_set_smoothing(uint32_t mode) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_smoothing(r, mode);
}

uint32_t kxgl_get_smoothing() {
  Kxgl_Render_State* s = state();
  return s ? s->smoothing : 0;
}

void kxgl_set_alpha(uint16_t alpha) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_alpha(r, alpha);
}

void kxgl_set_fill_pattern(int32_t id) {
  Kxgl_Renderer* r = renderer();
  Kxgl_Pattern_Table* table = r ? pattern_table() : nullptr;
  // Without a renderer the pattern table is not even looked up.
  if (table) r->ops->set_fill_pattern(r, table->fill_pattern(table, id));
}

int32_t kxgl_get_fill_pattern() {
  Kxgl_Render_State* s = state();
  return s && s->fill_pattern ? s->fill_pattern->id : -1;
}

// These four only flip the flags read by the line style and width setters; they do not change the
// current state.
void kxgl_disable_line_styles() { no_line_styles = 1; }
void kxgl_enable_line_styles() { no_line_styles = 0; }
void kxgl_disable_line_widths() { no_line_widths = 1; }
void kxgl_enable_line_widths() { no_line_widths = 0; }

// Patterns.

bool kxgl_define_bitmap_pattern(int32_t id, uint16_t size, const uint16_t* rows) {
  Kxgl_Pattern_Table* table = pattern_table();
  // A square stipple of size by size rows with no colour source.
  return table && table->define_pattern(table, id, size, size, KXGL_PATTERN_STIPPLE, rows, nullptr);
}

bool kxgl_define_image_pattern(int32_t id, int32_t width, int32_t height, const uint8_t* pixels, Kxgl_Colormap* map) {
  Kxgl_Pattern_Table* table = pattern_table();
  if (!table) return false;
  // Indexed pixels take their colours from the given colormap, or from the system's display
  // colours when none is given.
  Kxgl_Object* colours = map ? static_cast<Kxgl_Object*>(map) : display_colors();
  return table->define_pattern(table, id, width, height, KXGL_PATTERN_INDEXED, pixels, colours);
}

bool kxgl_define_texture(int32_t id, int32_t width, int32_t height, void* rgba_pixels) {
  Kxgl_Pattern_Table* table = pattern_table();
  return table && table->define_pattern(table, id, width, height, KXGL_PATTERN_RGBA, rgba_pixels, nullptr);
}

void kxgl_delete_pattern(int32_t id) { kxgl_delete_pattern_data(pattern_table(), id); }

int32_t kxgl_modify_pattern_rgba(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                 const uint32_t* source, int32_t source_width, int32_t source_height,
                                 uint8_t channels, uint8_t operation) {
  Kxgl_Pattern_Table* table = pattern_table();
  // -1 when there is no pattern table, as in the HSV variant below.
  return table ? table->modify_rgba(table, id, x, y, width, height, source, source_width, source_height, channels,
                                    operation)
               : -1;
}

int32_t kxgl_modify_pattern_hsv(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, const float* source,
                                int32_t source_width, int32_t source_height, uint8_t channels, uint8_t operation) {
  Kxgl_Pattern_Table* table = pattern_table();
  return table ? table->modify_hsv(table, id, x, y, width, height, source, source_width, source_height, channels,
                                   operation)
               : -1;
}

// Display colours.

int32_t kxgl_get_color_count() {
  Kxgl_Display_Colors* colors = display_colors();
  // 0 when there are no display colours.
  return colors ? colors->color_count : 0;
}

int32_t kxgl_get_last_user_color() {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->last_user_color : 0;
}

// The reserved colours are the last four indices. With 256 colours these four calls give 252, 253,
// 254 and 255.
int32_t kxgl_first_reserved_color() { return display_colors() ? kxgl_get_color_count() - 4 : 0; }
int32_t kxgl_second_reserved_color() { return display_colors() ? kxgl_get_color_count() - 3 : 0; }
int32_t kxgl_third_reserved_color() { return display_colors() ? kxgl_get_color_count() - 2 : 0; }
int32_t kxgl_fourth_reserved_color() { return display_colors() ? kxgl_get_color_count() - 1 : 0; }

int32_t kxgl_get_color_depth() {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->depth : 0;
}

// Unlike kxgl_get_color_depth, a missing colour set gives -1 here, not 0.
int32_t kxgl_query_color_depth() {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->depth : -1;
}

void kxgl_define_display_color(int32_t index, uint16_t red, uint16_t green, uint16_t blue) {
  Kxgl_Display_Colors* colors = display_colors();
  if (!colors) return;
  colors->set_color(colors, index, red, green, blue);
  // The colour table is loaded in index order: its last colour realises it.
  if (current_driver && index == colors->color_count - 1) current_driver->realize_palette(current_driver, 1);
}

int32_t kxgl_set_palette_colors(int32_t first, int32_t count, const uint8_t* colours) {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->set_colors(colours, first, count) : 0;
}

int32_t kxgl_set_color_rgb(const uint8_t* colour, int32_t index) {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->set_color_rgb(colour, index) : 0;
}

int32_t kxgl_dim_colors(int32_t first, int32_t last, float percent) {
  Kxgl_Display_Colors* colors = display_colors();
  return colors ? colors->dim_colors(first, last, percent) : 0;
}

// Fonts.

void kxgl_set_font(Kxgl_Font* font) {
  if (Kxgl_Renderer* r = renderer()) r->ops->set_font(r, font);
}

Kxgl_Font* kxgl_get_font() {
  Kxgl_Renderer* r = renderer();
  // Asks the renderer's op, while the text calls below use the font held in the render state.
  return r ? r->ops->get_font(r) : nullptr;
}

void kxgl_draw_text(const char* text, int32_t length, float* x, float* y, uint8_t advance) {
  Kxgl_Font* font = state_font();
  // Draws with the state font on the current renderer and its current surface. Nothing happens
  // when the font lacks this slot.
  if (font && font->draw_text) font->draw_text(font, renderer(), surface(), text, length, x, y, advance);
}

void kxgl_get_text_extent(const char* text, int32_t length, float* width, float* height) {
  Kxgl_Font* font = state_font();
  if (font && font->text_extent) font->text_extent(font, text, length, width, height);
}

void kxgl_get_char_advance(float* height, float* advance, float* descent, uint16_t code, uint8_t last) {
  Kxgl_Font* font = state_font();
  if (font && font->char_advance) font->char_advance(font, height, advance, descent, code, last);
}

const char* kxgl_find_font_file(const char* family) {
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Font_Manager* manager = system ? system->font_manager : nullptr;
  return manager && manager->find_font_file ? manager->find_font_file(family) : nullptr;
}

// Cursor.

uint32_t kxgl_get_cursor_color() {
  Kxgl_Cursor* cursor = current_driver ? current_driver->cursor : nullptr;
  // All ones when there is no driver or no cursor.
  return cursor ? cursor->color : 0xFFFFFFFFu;
}

void kxgl_set_cursor(int32_t shape, uint32_t color) {
  Kxgl_System* system = debugw_get_graphics_system();
  if (!system || !system->cursor_manager) return;
  // An unknown shape gives null, and setting null detaches the driver's current cursor. The cursor
  // found is coloured even when there is no current driver.
  Kxgl_Cursor* cursor = coloured_cursor(shape, color);
  if (current_driver) current_driver->set_cursor(current_driver, cursor);
}

bool kxgl_prepare_cursor(int32_t shape, uint32_t color, intptr_t value) {
  Kxgl_Cursor* cursor = coloured_cursor(shape, color);
  // True only when the shape exists and its apply slot succeeds.
  return cursor && cursor->apply && cursor->apply(cursor, value);
}

// Output.

void kxgl_end_page() {
  // Acts on the renderer's current surface, not the back buffer.
  Kxgl_Surface* s = surface();
  if (s) s->end_page(s);
}

void kxgl_clear_back_buffer() {
  // back_surface requires a current renderer, and that renderer is passed on.
  Kxgl_Surface* back = back_surface();
  if (back) back->clear(back, renderer());
}

int32_t kxgl_save_image(const char* file_name) {
  Kxgl_Surface* back = back_surface();
  return back ? back->save_image(back, renderer(), file_name) : 0;
}

int32_t kxgl_save_image_scaled(const char* file_name, float x_scale, float y_scale) {
  Kxgl_Surface* back = back_surface();
  // A zero scale on either axis gives 0 without saving.
  if (!back || x_scale == 0.0f || y_scale == 0.0f) return 0;
  return back->save_image_scaled(back, renderer(), file_name, x_scale, y_scale);
}

int32_t kxgl_save_thumbnail(const char* file_name, int32_t size) {
  Kxgl_Surface* front = renderer() ? current_driver->front : nullptr;
  if (!front || front->width <= 0 || front->height <= 0) return 0;
  // The scales fit the front's size into size by size. For example, a 320 by 240 front with size
  // 64 gives 0.2 and about 0.267, applied to the back's image.
  float x_scale = static_cast<float>(size) / front->width;
  float y_scale = static_cast<float>(size) / front->height;
  int32_t result = kxgl_save_image_scaled(file_name, x_scale, y_scale);
  // The hook runs only on a result of 1.
  if (result == 1 && thumbnail_reducer) thumbnail_reducer(file_name);
  return result;
}

int32_t kxgl_scaled_image_size(float x_scale, float y_scale) {
  Kxgl_Surface* back = back_surface();
  if (!back) return 0;
  // For example, scales of 0.5 and 0.5 on a 320 by 240 back give 0.25 * 76800 * 3 + 56 = 57656.
  return static_cast<int32_t>(x_scale * y_scale * back->width * back->height * 3 + 56);
}

// A null hook turns the reduction step off.
void kxgl_set_thumbnail_reducer(kxgl_bmp_reduce_fn reduce) { thumbnail_reducer = reduce; }

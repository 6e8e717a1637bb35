/*
 * Implements the base renderer: a table of default slots, the creation of a renderer and its
 * render state, and the management of its own surface, its layer surfaces and its viewport and
 * clip stacks. Every slot receives the renderer and works on its fields and its render state.
 * Steps that apply settings (init, pop_box) go back through renderer->ops, so a back-end's or
 * recorder's table sees them. Back-ends replace slots through kxgl_renderer_ops_derived, which
 * caches one table per base and override pair. A renderer comes from kxgl_renderer_new, then takes
 * a state from kxgl_render_state_new, then goes through kxgl_renderer_init, which needs the
 * driver's back surface.
 */
#include "graphics/kxgl/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <forward_list>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"

namespace {

// Layer ids 0, 255 and 4095 (the full masks of 8 and 12 planes) all name
// the base layer.
bool names_base_layer(uint32_t id) { return id == 0 || id == 255 || id == 4095; }

// Out-of-range slots, negative ones included, read as empty instead of indexing past the array.
Kxgl_Surface* layer_at(Kxgl_Renderer* renderer, int32_t slot) {
  if (slot < 0 || slot >= KXGL_LAYER_SLOTS) return nullptr;
  return renderer->layers[slot];
}

// Delegates to the driver's factory with the driver's own display colours and 0 as the last
// argument; a driver without a factory gives no surface.
Kxgl_Surface* make_surface(Kxgl_Driver* driver, uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t plane_mask) {
  if (!driver || !driver->make_surface) return nullptr;
  return driver->make_surface(driver, driver->display_colors, kind, x, y, width, height, plane_mask, 0);
}

// Inclusive edges with y growing upward: x 10, y 20, width 100, height 50 give left 10, right 109,
// bottom 20, top 69, and read_box turns these back into the same four numbers.
Kxgl_Box box_of(int32_t x, int32_t y, int32_t width, int32_t height) {
  return {x, y + height - 1, x + width - 1, y};
}

// The viewport and clip stacks: a full stack ignores a push, the first
// record a pop.
void push_record(Kxgl_Box* records, Kxgl_Box*& current) {
  // A null current means a state without stacks set up; the last record is the full-stack limit.
  if (!current || current == &records[KXGL_STACK_DEPTH - 1]) return;
  // The new top starts as a copy of the one below, so get_viewport and get_clip read the same box
  // right after a push.
  current[1] = current[0];
  current++;
}

// Returns whether it moved, so pop_box applies nothing after an ignored pop.
bool pop_record(Kxgl_Box* records, Kxgl_Box*& current) {
  if (!current || current == &records[0]) return false;
  current--;
  return true;
}

// Null outputs are skipped, so callers ask only for the values they need.
void read_box(const Kxgl_Box* box, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (x) *x = box->left;
  if (y) *y = box->bottom;
  if (width) *width = box->right - box->left + 1;
  if (height) *height = box->top - box->bottom + 1;
}

// A box of the render state that is saved on its own stack, and the slot
// that applies it.
struct Box_Stack {
  // Member pointers let one set of helpers serve both stacks: the records array, the pointer to
  // the current record, and the slot that applies a box.
  Kxgl_Box (Kxgl_Render_State::*records)[KXGL_STACK_DEPTH];
  Kxgl_Box* Kxgl_Render_State::*current;
  void (*Kxgl_Renderer_Ops::*apply)(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
};
constexpr Box_Stack kViewports{&Kxgl_Render_State::viewports, &Kxgl_Render_State::viewport,
                               &Kxgl_Renderer_Ops::set_viewport};
constexpr Box_Stack kClips{&Kxgl_Render_State::clips, &Kxgl_Render_State::clip, &Kxgl_Renderer_Ops::set_clip};

void get_box(Kxgl_Renderer* renderer, const Box_Stack& stack, int32_t* x, int32_t* y, int32_t* width,
             int32_t* height) {
  // Without a state or a current record, the outputs keep whatever the caller had in them.
  if (!renderer || !renderer->state || !(renderer->state->*stack.current)) return;
  read_box(renderer->state->*stack.current, x, y, width, height);
}

void push_box(Kxgl_Renderer* renderer, const Box_Stack& stack) {
  if (renderer && renderer->state) push_record(renderer->state->*stack.records, renderer->state->*stack.current);
}

// The box saved last comes back and the renderer's own slot applies it.
void pop_box(Kxgl_Renderer* renderer, const Box_Stack& stack) {
  if (!renderer || !renderer->state || !pop_record(renderer->state->*stack.records, renderer->state->*stack.current))
    return;
  int32_t x, y, width, height;
  // Applied through renderer->ops, so a back-end's set_viewport or set_clip also sees the restored
  // box. The base set_viewport rewrites the popped-to record with the same numbers and also copies
  // it into the first clip record.
  read_box(renderer->state->*stack.current, &x, &y, &width, &height);
  (renderer->ops->*stack.apply)(renderer, x, y, width, height);
}

// Copies a layer into the target through the own surface's copy operation,
// once per composition.
void compose_one(Kxgl_Renderer* renderer, Kxgl_Surface* target, Kxgl_Surface* layer) {
  // The flag stops a layer composed early, as the lower layer of another, from being copied again
  // in the same pass.
  if (layer->composed) return;
  // The copy always goes through the own surface's copy_to, whatever the layer is. The flag is set
  // even when there is no copy_to.
  if (renderer->surface->copy_to) renderer->surface->copy_to(target, layer, renderer);
  layer->composed = 1;
}

}  // namespace

// The three begin slots share kxgl_renderer_begin_primitive; the other slots each have their own
// function.
const Kxgl_Renderer_Ops kxgl_renderer_defaults = {
    .compose_layers = kxgl_renderer_compose_layers,
    .resize = kxgl_renderer_resize,
    .clear_layer = kxgl_renderer_clear_layer,
    .realize_palette = kxgl_renderer_realize_palette,
    .add_layer = kxgl_renderer_add_layer,
    .remove_layer = kxgl_renderer_remove_layer,
    .set_viewport = kxgl_renderer_set_viewport,
    .get_viewport = kxgl_renderer_get_viewport,
    .push_viewport = kxgl_renderer_push_viewport,
    .pop_viewport = kxgl_renderer_pop_viewport,
    .set_clip = kxgl_renderer_set_clip,
    .get_clip = kxgl_renderer_get_clip,
    .push_clip = kxgl_renderer_push_clip,
    .pop_clip = kxgl_renderer_pop_clip,
    .clip_rect = kxgl_renderer_clip_rect,
    .select_layer = kxgl_renderer_select_layer,
    .set_smoothing = kxgl_renderer_set_smoothing,
    .set_alpha = kxgl_renderer_set_alpha,
    .set_color = kxgl_renderer_set_color,
    .set_line_width = kxgl_renderer_set_line_width,
    .set_line_style = kxgl_renderer_set_line_style,
    .set_fill_pattern = kxgl_renderer_set_fill_pattern,
    .set_dash_bits = kxgl_renderer_set_dash_bits,
    .set_outline_flag = kxgl_renderer_set_outline_flag,
    .load_identity = kxgl_renderer_load_identity,
    .load_matrix = kxgl_renderer_load_matrix,
    .push_matrix = kxgl_renderer_push_matrix,
    .pop_matrix = kxgl_renderer_pop_matrix,
    .get_matrix = kxgl_renderer_get_matrix,
    .to_device = kxgl_renderer_to_device,
    .device_to_world = kxgl_renderer_device_to_world,
    .world_to_device = kxgl_renderer_world_to_device,
    .inverse_transform = kxgl_renderer_inverse_transform,
    .transform = kxgl_renderer_transform,
    .scale = kxgl_renderer_scale,
    .rotate = kxgl_renderer_rotate,
    .translate = kxgl_renderer_translate,
    .multiply_matrix = kxgl_renderer_multiply_matrix,
    .set_world_window = kxgl_renderer_set_world_window,
    .add_vertices = kxgl_renderer_add_vertices,
    .compute_tex_coords = kxgl_renderer_compute_tex_coords,
    .begin_polyline = kxgl_renderer_begin_primitive,
    .draw_polyline = kxgl_renderer_draw_polyline,
    .begin_closed_polyline = kxgl_renderer_begin_primitive,
    .draw_closed_polyline = kxgl_renderer_draw_closed_polyline,
    .begin_polygon = kxgl_renderer_begin_primitive,
    .draw_polygon = kxgl_renderer_draw_polygon,
    .flush = kxgl_renderer_flush,
    .draw_point = kxgl_renderer_draw_point,
    .draw_image = kxgl_renderer_draw_image,
    .set_font = kxgl_renderer_set_font,
    .get_font = kxgl_renderer_get_font,
    .begin_mask = kxgl_renderer_begin_mask,
    .disable_mask = kxgl_renderer_disable_mask,
    .enable_color_writes = kxgl_renderer_enable_color_writes,
    .set_mask_mode = kxgl_renderer_set_mask_mode,
    .keep_mask = kxgl_renderer_keep_mask,
    .reserved = kxgl_renderer_reserved,
    .set_layer_visible = kxgl_renderer_set_layer_visible,
    .set_layer_priority = kxgl_renderer_set_layer_priority,
    .layer_priority_used = kxgl_renderer_layer_priority_used,
};

// Slots are copied as words: every one is a function pointer of one size.
Kxgl_Renderer_Ops kxgl_renderer_ops_over(const Kxgl_Renderer_Ops& base, const Kxgl_Renderer_Ops& overrides) {
  using slot = void (*)();
  // KXGL_RENDERER_SLOT_COUNT must equal the number of slots in Kxgl_Renderer_Ops for these copies
  // to cover the whole table.
  slot words[KXGL_RENDERER_SLOT_COUNT];
  slot over[KXGL_RENDERER_SLOT_COUNT];
  memcpy(words, &base, sizeof words);
  memcpy(over, &overrides, sizeof over);
  // A null override slot keeps the base slot: an override table with only clear_layer and
  // select_layer set changes just those two.
  for (int i = 0; i < KXGL_RENDERER_SLOT_COUNT; i++)
    if (over[i]) words[i] = over[i];
  Kxgl_Renderer_Ops ops;
  memcpy(&ops, words, sizeof ops);
  return ops;
}

// The same base and override pointers give the same table every time, so callers may compare
// results by address.
const Kxgl_Renderer_Ops* kxgl_renderer_ops_derived(const Kxgl_Renderer_Ops* ops, const Kxgl_Renderer_Ops* overrides) {
  struct derived {
    const Kxgl_Renderer_Ops* base;
    const Kxgl_Renderer_Ops* overrides;
    Kxgl_Renderer_Ops ops;
  };
  // A list, so that a record stays where it is while others are added; a
  // run makes a handful of them.
  static std::forward_list<derived> made;
  // A null base means the defaults; null overrides return the base itself, with no new table made.
  if (!ops) ops = &kxgl_renderer_defaults;
  if (!overrides) return ops;
  // Lookup is by address, not by content: two equal override tables at different addresses make
  // two tables.
  for (const derived& d : made)
    if (d.base == ops && d.overrides == overrides) return &d.ops;
  // Tables are kept for the rest of the run and never freed, so the pointers handed out stay
  // valid.
  made.push_front({ops, overrides, kxgl_renderer_ops_over(*ops, *overrides)});
  return &made.front().ops;
}

const Kxgl_Renderer_Ops* kxgl_renderer_layered_ops(const Kxgl_Renderer_Ops* ops) {
  static constexpr Kxgl_Renderer_Ops layered = {
      .clear_layer = kxgl_renderer_clear_layer,
      .select_layer = kxgl_renderer_select_layer,
  };
  // A table that already has both base slots is returned unchanged, so the defaults need no new
  // table. Any other table gets the cached derivation with the two base slots put over it.
  if (ops && ops->clear_layer == layered.clear_layer && ops->select_layer == layered.select_layer) return ops;
  return kxgl_renderer_ops_derived(ops, &layered);
}

// The level argument is not used here. No render state is made; the caller attaches one before
// kxgl_renderer_init.
Kxgl_Renderer* kxgl_renderer_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t,
                                 uint32_t full_mask, const Kxgl_Renderer_Ops* ops) {
  if (!driver || !colors) return nullptr;
  auto* renderer = kxgl_new<Kxgl_Renderer>(size);
  if (!renderer) return nullptr;
  renderer->destroy = kxgl_renderer_destroy;
  renderer->ops = ops ? ops : &kxgl_renderer_defaults;
  renderer->driver = driver;
  // The selector starts at the full mask, which names_base_layer treats as the base layer when it
  // is 255 or 4095.
  renderer->layer_selector = full_mask;
  renderer->full_mask = full_mask;
  // The background is the device colour for colour index 0, the same as the state's starting
  // colour.
  renderer->background_color = colors->device_color(colors, 0);
  return renderer;
}

Kxgl_Render_State* kxgl_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint32_t size) {
  if (!driver || !driver->settings || !colors) return nullptr;
  // size lets a back-end allocate a larger state that begins with Kxgl_Render_State.
  auto* state = kxgl_new<Kxgl_Render_State>(size);
  if (!state) return nullptr;
  state->destroy = kxgl_render_state_destroy;
  // The state starts holding one reference; kxgl_renderer_destroy releases renderer->state.
  kxgl_ref(state);
  // Room for KXGL_MATRIX_STEP matrices of 16 floats each, zeroed; matrix_capacity counts matrices,
  // not floats.
  state->matrices = static_cast<float*>(calloc(KXGL_MATRIX_STEP * 16, sizeof(float)));
  if (!state->matrices) {
    kxgl_object_free(state);
    return nullptr;
  }
  state->matrix_capacity = KXGL_MATRIX_STEP;
  state->matrix = state->matrices;
  // Both stacks start at their first record, which push_record and pop_record treat as the bottom.
  state->viewport = &state->viewports[0];
  state->clip = &state->clips[0];
  // Only a setting of exactly 1 turns normalised coordinates on.
  state->normalised = driver->settings->get(driver->settings, KXGL_KEY_NORMALISED) == 1;
  state->x_scale = state->y_scale = 1.0f;
  state->color = colors->device_color(colors, 0);
  state->line_width = 1.0f;
  state->alpha = 255;
  Kxgl_System* system = debugw_get_graphics_system();
  // Without a pattern table, the fill pattern and line style keep the values they had from
  // kxgl_new.
  if (system && system->pattern_table) {
    Kxgl_Pattern_Table* table = system->pattern_table;
    state->fill_pattern = table->fill_pattern(table, 0);
    state->line_style = table->line_style(table, 0);
  }
  return state;
}

void kxgl_render_state_destroy(Kxgl_Object* object) { kxgl_object_free_with(object, &Kxgl_Render_State::matrices); }

void kxgl_renderer_init(Kxgl_Renderer* renderer) {
  // Does nothing without the driver's back surface, whose geometry sizes the own surface, the
  // viewport and the world window.
  if (!renderer || !renderer->driver || !renderer->driver->back) return;
  Kxgl_Driver* driver = renderer->driver;
  Kxgl_Surface* back = driver->back;
  // Read on every init; it decides whether the first renderer draws into the back surface.
  bool share_back = driver->settings && driver->settings->get(driver->settings, KXGL_KEY_SHARE_BACK_SURFACE) != 0;
  Kxgl_Renderer* level_zero = kxgl_driver_level_zero(driver);

  if (share_back && driver->renderer_count == 0) {
    // The first renderer draws straight into the back buffer.
    kxgl_assign(renderer->surface, back);
  } else if (share_back && driver->renderer_count == 1 && renderer->surface && level_zero &&
             level_zero->surface == renderer->surface) {
    // Initialised again while sharing the back surface: the level-0
    // renderer moves onto a surface of its own.
    Kxgl_Surface* old = level_zero->surface;
    // The new surface copies the old one's position, size and plane mask. Layers that used the old
    // surface move over too, so the level-0 renderer no longer refers to it.
    Kxgl_Surface* own = make_surface(driver, KXGL_SURFACE_RENDERER, old->x, old->y, old->width, old->height,
                                     old->plane_mask);
    if (own) {
      // Taken for the plain assignment to level_zero->surface below, which takes no reference
      // itself; the unref drops the one level_zero->surface held on the old surface.
      kxgl_ref(own);
      for (Kxgl_Surface*& layer : level_zero->layers)
        if (layer == old) kxgl_assign(layer, own);
      level_zero->surface = own;
      kxgl_unref(old);
    }
  }
  // A renderer still without a surface gets one of its own, the size of the back surface and with
  // its full plane mask.
  if (!renderer->surface) {
    Kxgl_Surface* own = make_surface(driver, KXGL_SURFACE_RENDERER, back->x, back->y, back->width, back->height,
                                     renderer->full_mask);
    // make_surface can fail; the layer set-up below is then skipped, but the viewport and matrices
    // are still set.
    kxgl_assign(renderer->surface, own);
  }
  if (renderer->surface) {
    // Goes through renderer->ops, so layered or recording tables see the first layer. With the
    // full mask as id, it lands in slot 0 and is then selected.
    renderer->ops->add_layer(renderer, renderer->full_mask);
    renderer->ops->select_layer(renderer, renderer->full_mask);
  }
  renderer->ops->set_viewport(renderer, back->x, back->y, back->width, back->height);
  renderer->ops->load_identity(renderer);
  // The world window spans the back surface's pixels inclusively: a 640 by 480 back surface at 0,0
  // gives x 0 to 639 and y 0 to 479.
  renderer->ops->set_world_window(renderer, static_cast<float>(back->x), static_cast<float>(back->x + back->width - 1),
                             static_cast<float>(back->y), static_cast<float>(back->y + back->height - 1));
}

void kxgl_renderer_destroy(Kxgl_Object* object) {
  auto* renderer = static_cast<Kxgl_Renderer*>(object);
  if (!renderer) return;
  // current_surface holds no reference of its own, so it is only cleared.
  renderer->current_surface = nullptr;
  kxgl_release(renderer->surface);
  for (Kxgl_Surface*& layer : renderer->layers) kxgl_release(layer);
  kxgl_release(renderer->state);
  // The point buffers are plain allocations, freed directly; device_points grows through realloc
  // in kxgl_device_points_reserve.
  free(renderer->points);
  free(renderer->device_points.points);
  kxgl_object_free(renderer);
}

int32_t kxgl_renderer_slot_of_id(Kxgl_Renderer* renderer, uint32_t id) {
  // Base ids map to slot 0, and so does any id on a renderer without its own surface. Other ids
  // are used unchanged as the slot number, e.g. id 5 is slot 5; layer_at catches ids past the
  // slots.
  if (!renderer || !renderer->surface || names_base_layer(id)) return 0;
  return static_cast<int32_t>(id);
}

int32_t kxgl_renderer_first_layer(Kxgl_Renderer* renderer) {
  if (!renderer) return 0;
  // Lowest occupied slot. It is also 0 when every slot is empty, so callers must still check the
  // slot for null.
  for (int32_t slot = 0; slot < KXGL_LAYER_SLOTS; slot++)
    if (renderer->layers[slot]) return slot;
  return 0;
}

uint32_t kxgl_renderer_layers_stamp(Kxgl_Renderer* renderer) {
  // Newest layer stamp, or 0 when there are no layers.
  uint32_t stamp = 0;
  if (!renderer) return stamp;
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer) stamp = std::max(stamp, layer->stamp);
  return stamp;
}

void kxgl_driver_update_refresh_modes(Kxgl_Driver* driver) {
  if (!driver) return;
  // Only the first renderer's own surface and its first layer are copied
  // whole; everything after them copies what was drawn.
  uint8_t flag = 0;
  // Example: renderer A with its surface and layers in slots 0 and 5, then renderer B with its
  // surface and a slot 0. A's surface and slot 0 get 0; A's slot 5 and all of B get 1. If the
  // first renderer has no layers, the next renderer's surface also gets 0.
  for (Kxgl_Renderer* renderer : driver->renderers) {
    if (!renderer) continue;
    if (renderer->surface) renderer->surface->set_refresh_mode(renderer->surface, flag);
    for (Kxgl_Surface* layer : renderer->layers) {
      if (!layer) continue;
      layer->set_refresh_mode(layer, flag);
      flag = 1;
    }
  }
}

void kxgl_renderer_compose_layers(Kxgl_Renderer* renderer, Kxgl_Surface* target) {
  if (!renderer || !target || !renderer->surface) return;
  // Nothing is composed when the own surface is at least as new as the newest layer.
  if (renderer->surface->stamp >= kxgl_renderer_layers_stamp(renderer)) return;
  // Lower priorities first: before each layer, every not yet composed
  // layer of lower priority.
  for (Kxgl_Surface* layer : renderer->layers) {
    if (!layer) continue;
    // Example: slot 0 at priority 10 and slot 1 at priority 5. Visiting slot 0 composes slot 1
    // first, then slot 0, and slot 1 is then skipped by its flag.
    for (Kxgl_Surface* lower : renderer->layers)
      if (lower && lower->priority < layer->priority) compose_one(renderer, target, lower);
    compose_one(renderer, target, layer);
  }
  // Flags are reset for the next composition; a layer composed early stays marked until here.
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer) layer->composed = 0;
}

void kxgl_renderer_resize(Kxgl_Renderer* renderer, int32_t width, int32_t height, Kxgl_Driver*) {
  // A render state is required though only surfaces change; the driver argument is not used, and
  // every surface is placed at 0,0.
  if (!renderer || !renderer->state) return;
  if (renderer->surface && renderer->surface->resize) renderer->surface->resize(renderer->surface, 0, 0, width, height, 0);
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer && layer->resize) layer->resize(layer, 0, 0, width, height, 0);
}

void kxgl_renderer_clear_layer(Kxgl_Renderer* renderer) {
  // Only the current surface is cleared, and only when it is one of the layers; clear gets the
  // renderer as its second argument.
  if (!renderer || !renderer->current_surface) return;
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer && layer == renderer->current_surface) layer->clear(layer, renderer);
}

void kxgl_renderer_realize_palette(Kxgl_Renderer* renderer, uint8_t flag) {
  if (!renderer) return;
  if (renderer->surface) renderer->surface->realize_palette(renderer->surface, flag);
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer) layer->realize_palette(layer, flag);
}

// Returns the slot the id ended up in, or the first occupied slot when nothing could be added.
int32_t kxgl_renderer_add_layer(Kxgl_Renderer* renderer, uint32_t id) {
  if (!renderer) return 0;
  Kxgl_Driver* driver = renderer->driver;
  Kxgl_Surface* own = renderer->surface;
  if (!own || !driver) return kxgl_renderer_first_layer(renderer);
  // A base id or a first layer goes to slot 0; otherwise the slot is layer_count - 1, e.g. slot 1
  // when two layers are counted.
  int32_t slot = names_base_layer(id) || renderer->layer_count == 0 ? 0 : renderer->layer_count - 1;
  if (slot >= KXGL_LAYER_SLOTS) return kxgl_renderer_first_layer(renderer);

  Kxgl_Surface* held = renderer->layers[slot];
  // A slot held by a separate layer is reused: only its plane mask changes, to the id masked by
  // full_mask, and an id of 0 leaves the mask alone.
  if (held && held != own) {
    if (id != 0) held->plane_mask = id & renderer->full_mask;
    return slot;
  }
  bool own_first = driver->settings && driver->settings->get(driver->settings, KXGL_KEY_OWN_SURFACE_FIRST_LAYER) != 0;
  Kxgl_Surface* layer = nullptr;
  // With the own-surface-first setting, the first layer is the own surface itself.
  if (own_first && renderer->layer_count == 0) {
    layer = own;
  } else if (own_first && renderer->layer_count == 1 &&
             renderer->layers[kxgl_renderer_first_layer(renderer)] == own) {
    // The own surface stops serving as the layer: the slot gets a layer of
    // its own, and a top layer goes above everything.
    int32_t first = kxgl_renderer_first_layer(renderer);
    // The replacement takes the own surface's size and plane mask, not the id's. The top layer at
    // priority 9999 goes in KXGL_TOP_LAYER_SLOT, which set_clip leaves unclipped.
    layer = make_surface(driver, KXGL_SURFACE_LAYER, 0, 0, own->width, own->height, own->plane_mask);
    Kxgl_Surface* top = make_surface(driver, KXGL_SURFACE_LAYER, 0, 0, own->width, own->height, own->plane_mask);
    if (top) {
      top->priority = 9999;
      kxgl_assign(renderer->layers[KXGL_TOP_LAYER_SLOT], top);
    }
    // If the replacement fails, the own surface stays as the layer; only a top layer may have been
    // added.
    if (!layer) return first;
    if (renderer->current_surface == own) renderer->current_surface = layer;
    // Drawing moves to the replacement, and the own surface gives up the layer slot it held.
    kxgl_release(renderer->layers[first]);
    slot = first;
  }
  // An ordinary new layer takes the own surface's size and the planes of the id.
  if (!layer) layer = make_surface(driver, KXGL_SURFACE_LAYER, 0, 0, own->width, own->height, id & renderer->full_mask);
  if (!layer) return kxgl_renderer_first_layer(renderer);

  // The id doubles as the priority, so a base layer added with an 8-plane full mask has priority
  // 255.
  layer->priority = static_cast<int32_t>(id);
  kxgl_assign(renderer->layers[slot], layer);
  // Only the layer in the slot is counted, not the top layer.
  renderer->layer_count++;
  if (renderer->layer_count > 1) {
    // Layered drawing needs the base behaviour, whatever a back-end
    // installed for drawing on one surface.
    renderer->ops = kxgl_renderer_layered_ops(renderer->ops);
  }
  // Every layer change spreads the refresh modes again over all of the driver's renderers.
  kxgl_driver_update_refresh_modes(driver);
  return slot;
}

void kxgl_renderer_remove_layer(Kxgl_Renderer* renderer, uint32_t id) {
  // Id 0 removes nothing; a base id such as 255 removes slot 0.
  if (!renderer || id == 0) return;
  kxgl_renderer_remove_layer_slot(renderer, kxgl_renderer_slot_of_id(renderer, id));
}

void kxgl_renderer_remove_layer_slot(Kxgl_Renderer* renderer, int32_t slot) {
  Kxgl_Surface* layer = renderer ? layer_at(renderer, slot) : nullptr;
  if (!layer) return;
  // current_surface is cleared, so it never points at a released layer.
  if (renderer->current_surface == layer) renderer->current_surface = nullptr;
  kxgl_release(renderer->layers[slot]);
  renderer->layer_count--;
  kxgl_driver_update_refresh_modes(renderer->driver);
}

void kxgl_renderer_select_layer(Kxgl_Renderer* renderer, uint32_t id) {
  // Needs an own surface and at least one layer.
  if (!renderer || !renderer->surface || renderer->layer_count < 1) return;
  // The id is masked first: with a full mask of 255, id 0x103 becomes 3 and selects slot 3.
  renderer->layer_selector = id & renderer->full_mask;
  int32_t slot = kxgl_renderer_slot_of_id(renderer, renderer->layer_selector);
  renderer->current_surface = layer_at(renderer, slot);
  // Selecting an occupied slot other than 0 clears it through kxgl_clear_layer. Selecting an empty
  // slot falls back to the lowest occupied one.
  if (renderer->current_surface && slot != 0) {
    kxgl_clear_layer();
  } else if (!renderer->current_surface) {
    renderer->current_surface = renderer->layers[kxgl_renderer_first_layer(renderer)];
  }
}

int32_t kxgl_renderer_set_layer_visible(Kxgl_Renderer* renderer, int32_t slot, int32_t flag) {
  Kxgl_Surface* layer = renderer ? layer_at(renderer, slot) : nullptr;
  if (!layer) return 0;
  // Any non-zero flag counts as visible; the result is 0 only when the slot holds no layer.
  layer->visible = flag != 0;
  return 1;
}

int32_t kxgl_renderer_set_layer_priority(Kxgl_Renderer* renderer, int32_t slot, int32_t priority) {
  Kxgl_Surface* layer = renderer ? layer_at(renderer, slot) : nullptr;
  if (!layer) return 0;
  // Priorities stay unique: a priority held by another layer is refused with 0, while giving a
  // layer its own priority again succeeds.
  for (Kxgl_Surface* other : renderer->layers)
    if (other && other != layer && other->priority == priority) return 0;
  layer->priority = priority;
  return 1;
}

int32_t kxgl_renderer_layer_priority_used(Kxgl_Renderer* renderer, int32_t priority) {
  if (!renderer) return 0;
  for (Kxgl_Surface* layer : renderer->layers)
    if (layer && layer->priority == priority) return 1;
  return 0;
}

void kxgl_renderer_set_viewport(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!renderer || !renderer->state) return;
  Kxgl_Render_State* state = renderer->state;
  // The scale is half the size and the offset is the centre: x 0 and width 640 give x_scale 320
  // and x_offset 320; y 0 and height 480 give 240 and 240.
  state->x_scale = width * 0.5f;
  state->y_scale = height * 0.5f;
  state->x_offset = x + width * 0.5f;
  state->y_offset = y + height * 0.5f;
  *state->viewport = box_of(x, y, width, height);
  // The first clip record, not the current one, becomes the viewport; the surfaces' clip regions
  // are not touched here.
  state->clips[0] = *state->viewport;
}

void kxgl_renderer_get_viewport(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  get_box(renderer, kViewports, x, y, width, height);
}

void kxgl_renderer_push_viewport(Kxgl_Renderer* renderer) { push_box(renderer, kViewports); }
void kxgl_renderer_pop_viewport(Kxgl_Renderer* renderer) { pop_box(renderer, kViewports); }

void kxgl_renderer_set_clip(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!renderer || !renderer->state) return;
  *renderer->state->clip = box_of(x, y, width, height);
  if (renderer->surface) renderer->surface->set_clip_region(renderer->surface, x, y, width, height);
  // The top layer (slot 32) is never clipped.
  for (int32_t slot = 0; slot < KXGL_TOP_LAYER_SLOT; slot++) {
    Kxgl_Surface* layer = renderer->layers[slot];
    if (layer) layer->set_clip_region(layer, x, y, width, height);
  }
}

void kxgl_renderer_get_clip(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  get_box(renderer, kClips, x, y, width, height);
}

void kxgl_renderer_push_clip(Kxgl_Renderer* renderer) { push_box(renderer, kClips); }
void kxgl_renderer_pop_clip(Kxgl_Renderer* renderer) { pop_box(renderer, kClips); }

bool kxgl_renderer_clip_rect(Kxgl_Renderer* renderer, Kxgl_Rect* rect) {
  if (!renderer || !rect || !renderer->state || !renderer->state->clip || !renderer->surface) return false;
  const Kxgl_Box& clip = *renderer->state->clip;
  // The clip's y grows upward, the rectangle's downward.
  int32_t h = renderer->surface->height;
  // Clip rows are flipped into the rectangle's downward y: on a surface 480 high, a clip from
  // bottom 0 to top 479 allows rows 0 to 479. The rectangle can only shrink.
  rect->top = std::max(rect->top, h - 1 - clip.top);
  rect->bottom = std::min(rect->bottom, h - 1 - clip.bottom);
  rect->left = std::max(rect->left, clip.left);
  rect->right = std::min(rect->right, clip.right);
  // The tests are strict: a rectangle whose top equals its bottom, or whose left equals its right,
  // counts as empty and is refused before tracking.
  if (!(rect->top < rect->bottom && rect->left < rect->right)) return false;
  kxgl_track_rect(rect);
  const Kxgl_Damage* d = kxgl_damage();
  // Without damage, the whole clipped rectangle is drawn. With damage, a rectangle that does not
  // touch it within KXGL_DAMAGE_MARGIN is refused.
  if (!d) return true;
  if (!kxgl_damage_touches(d, rect, KXGL_DAMAGE_MARGIN)) return false;
  // Only the damage can change: the rest of the rectangle is not dirty.
  kxgl_rect_within_damage(rect, d);
  return true;
}

void kxgl_renderer_set_smoothing(Kxgl_Renderer* renderer, uint32_t mode) {
  if (renderer && renderer->state) renderer->state->smoothing = mode;
}

void kxgl_renderer_set_alpha(Kxgl_Renderer* renderer, uint16_t alpha) {
  if (renderer && renderer->state) renderer->state->alpha = alpha;
}

void kxgl_renderer_set_color(Kxgl_Renderer* renderer, uint32_t color) {
  if (renderer && renderer->state) renderer->state->color = color;
}

void kxgl_renderer_set_line_width(Kxgl_Renderer* renderer, float width) {
  if (renderer && renderer->state) renderer->state->line_width = width;
}

void kxgl_renderer_set_line_style(Kxgl_Renderer* renderer, Kxgl_Line_Style* style) {
  // A null style is ignored. The style's kind goes into line_kind, which set_dash_bits also
  // writes, so the later of the two calls wins.
  if (!renderer || !renderer->state || !style) return;
  renderer->state->line_style = style;
  renderer->state->line_kind = style->kind;
}

void kxgl_renderer_set_fill_pattern(Kxgl_Renderer* renderer, Kxgl_Pattern* pattern) {
  if (renderer && renderer->state) renderer->state->fill_pattern = pattern;
}

void kxgl_renderer_set_dash_bits(Kxgl_Renderer* renderer, uint32_t value) {
  if (renderer && renderer->state) renderer->state->line_kind = value;
}

void kxgl_renderer_set_outline_flag(Kxgl_Renderer* renderer, uint32_t value) {
  if (renderer && renderer->state) renderer->state->outline_flag = value;
}

void kxgl_renderer_set_font(Kxgl_Renderer* renderer, Kxgl_Font* font) {
  if (renderer && renderer->state) renderer->state->font = font;
}

Kxgl_Font* kxgl_renderer_get_font(Kxgl_Renderer* renderer) {
  return renderer && renderer->state ? renderer->state->font : nullptr;
}

// Slots a back-end fills with its device's drawing; the base draws nothing.
void kxgl_renderer_to_device(Kxgl_Renderer*, Kxgl_Device_Points*, const Kxgl_Point*, int32_t) {}
void kxgl_renderer_compute_tex_coords(Kxgl_Renderer*) {}
void kxgl_renderer_draw_polyline(Kxgl_Renderer*, Kxgl_Surface*) {}
void kxgl_renderer_draw_closed_polyline(Kxgl_Renderer*, Kxgl_Surface*) {}
void kxgl_renderer_draw_polygon(Kxgl_Renderer*, Kxgl_Surface*) {}
void kxgl_renderer_flush(Kxgl_Renderer*) {}
void kxgl_renderer_draw_point(Kxgl_Renderer*, Kxgl_Surface*, float, float) {}
void kxgl_renderer_draw_image(Kxgl_Renderer*, Kxgl_Surface*, float, float, int32_t, int32_t, const void*) {}
void kxgl_renderer_begin_mask(Kxgl_Renderer*) {}
void kxgl_renderer_disable_mask(Kxgl_Renderer*) {}
void kxgl_renderer_enable_color_writes(Kxgl_Renderer*) {}
void kxgl_renderer_set_mask_mode(Kxgl_Renderer*, uint8_t) {}
void kxgl_renderer_keep_mask(Kxgl_Renderer*) {}
void kxgl_renderer_reserved(Kxgl_Renderer*) {}

bool kxgl_device_points_reserve(Kxgl_Device_Points* points, int32_t count, size_t point_size) {
  constexpr int32_t kStep = 500;
  // Enough room already means no reallocation, whatever the count.
  if (points->capacity >= count) return true;
  // Refuses a zero point size, and a count whose grown size would pass INT32_MAX bytes.
  if (point_size == 0 || count > int32_t(INT32_MAX / point_size) - kStep) return false;
  // Grows to count plus 500 points: a count of 1000 with 8-byte points reserves 1500 points, 12000
  // bytes. On failure the old buffer and capacity stay as they were.
  void* grown = realloc(points->points, point_size * size_t(count + kStep));
  if (!grown) return false;
  points->points = grown;
  points->capacity = count + kStep;
  return true;
}

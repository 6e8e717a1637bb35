/*
 * Builds recording versions of the driver, surface and renderer. Each factory makes the ordinary
 * object with room for extra fields, saves the slots it would have used, then replaces each listed
 * slot with a recorder that appends an entry to one shared log and calls the saved slot. Surfaces
 * and drivers keep a whole copy of themselves as their saved slots. Renderers share one wrapped
 * ops table and each keep a pointer to the table it forwards to. The log, the on/off switch and
 * the label counters are file-wide state shared by all recording objects. Two slots need follow-up
 * after their base runs, because the base swaps a renderer's ops table.
 */
#include "graphics/kxgl/record_backend_test_support.h"

#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"

namespace {

// Each recording surface and driver keeps a copy of the slots it was made
// with, each recording renderer the record it would use: the recording slots
// log and then call those.
struct Record_Surface : Kxgl_Surface {
  // Copy of the surface as it stood before wrapping, taken by memcpy in kxgl_record_surface_new;
  // its slots are the ones the recorders forward to.
  Kxgl_Surface base;
  // Name shown in the log, e.g. "layer2"; snprintf truncates anything longer than 23 characters.
  char label[24];
};
struct Record_Renderer : Kxgl_Renderer {
  // Table the recorders forward to: the defaults at first, repointed to a layered or direct
  // derivation in recorder::after. base_of returns it by reference so that repointing is possible.
  const Kxgl_Renderer_Ops* base;
  char label[24];
};
struct Record_Driver : Kxgl_Driver {
  // Copy taken after destroy, make_renderer and make_surface were replaced but before wrapping, so
  // forwarding never lands back in a recorder.
  Kxgl_Driver base;
  char label[24];
};

// Shared by every recording object, in call order; only kxgl_record_clear and kxgl_record_reset
// empty it.
std::vector<Kxgl_Record_Call> calls;
// recorder::call also checks this before building the argument text, so disabled logging does no
// formatting.
bool enabled = true;
// Next number for each counted label kind; front and back need none.
int surface_numbers[3];  // renderer surfaces, layers, others

// The label is copied into the entry's std::string, so callers may pass the text of a temporary,
// as recorder::call does.
void log_call(const char* object, const char* slot, std::string args, int64_t color = -1) {
  if (enabled) calls.push_back({object, slot, std::move(args), color});
}

// Only a renderer with a render state yields a colour; surfaces, drivers, a null renderer and a
// renderer without state give -1.
template <typename Obj>
int64_t state_color(Obj* object) {
  if constexpr (std::is_same_v<Obj, Kxgl_Renderer>) {
    if (object && object->state) return object->state->color;
  }
  return -1;
}

// Recording objects are recognised by their destroy slot, which logs the
// destruction too.
void record_surface_destroy(Kxgl_Object* object) {
  // Logged before the base destroy runs, while the label can still be read.
  log_call(static_cast<Record_Surface*>(object)->label, "destroy", "");
  kxgl_surface_destroy(object);
}
void record_renderer_destroy(Kxgl_Object* object) {
  log_call(static_cast<Record_Renderer*>(object)->label, "destroy", "");
  kxgl_renderer_destroy(object);
}
void record_driver_destroy(Kxgl_Object* object) {
  log_call(static_cast<Record_Driver*>(object)->label, "destroy", "");
  kxgl_driver_destroy(object);
}

// The saved slots per object kind: surfaces and drivers expose their embedded copy, a renderer its
// ops pointer by reference so recorder::after can repoint it.
Kxgl_Surface* base_of(Kxgl_Surface* s) { return &static_cast<Record_Surface*>(s)->base; }
const Kxgl_Renderer_Ops*& base_of(Kxgl_Renderer* r) { return static_cast<Record_Renderer*>(r)->base; }
Kxgl_Driver* base_of(Kxgl_Driver* d) { return &static_cast<Record_Driver*>(d)->base; }

// A surface whose destroy slot is anything but record_surface_destroy prints as "ptr"; the destroy
// slot is the only test of whether an object records.
std::string label_of(Kxgl_Surface* s) {
  if (!s) return "null";
  return s->destroy == record_surface_destroy ? static_cast<Record_Surface*>(s)->label : "ptr";
}
std::string label_of(Kxgl_Renderer* r) {
  if (!r) return "null";
  return r->destroy == record_renderer_destroy ? static_cast<Record_Renderer*>(r)->label : "ptr";
}
std::string label_of(Kxgl_Driver* d) {
  if (!d) return "null";
  return d->destroy == record_driver_destroy ? static_cast<Record_Driver*>(d)->label : "ptr";
}

// %g keeps numbers short: 1.0 prints "1", 0.25 "0.25", 1e8 "1e+08".
std::string number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

template <typename T>
std::string arg_text(T value) {
  // Recording object pointers are tested before the generic pointer case, so they print as labels
  // and not "ptr". A rectangle prints as [left top right bottom], e.g. "[0 0 639 479]".
  if constexpr (std::is_same_v<T, Kxgl_Surface*> || std::is_same_v<T, Kxgl_Renderer*> ||
                std::is_same_v<T, Kxgl_Driver*>) {
    return label_of(value);
  } else if constexpr (std::is_same_v<T, const Kxgl_Rect*> || std::is_same_v<T, Kxgl_Rect*>) {
    if (!value) return "null";
    return "[" + std::to_string(value->left) + " " + std::to_string(value->top) + " " +
           std::to_string(value->right) + " " + std::to_string(value->bottom) + "]";
  } else if constexpr (std::is_pointer_v<T>) {
    return value ? "ptr" : "null";
  } else if constexpr (std::is_floating_point_v<T>) {
    return number(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "1" : "0";
  } else {
    // Integers, uint8_t included, print as decimal numbers through std::to_string.
    return std::to_string(value);
  }
}

template <typename... A>
std::string args_text(A... args) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + arg_text(args)), ...);
  return text;
}

// Each point as x,y, separated by one space: {(1,2),(3.5,4)} gives "1,2 3.5,4"; a count of 0 or
// less gives an empty text.
std::string points_text(const Kxgl_Point* points, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; i++) {
    if (i) text += ' ';
    text += number(points[i].x);
    text += ',';
    text += number(points[i].y);
  }
  return text;
}

// Wrapping the member pointers in integral_constant lets slots of different types compare as
// unequal instead of failing to compile.
template <auto A, auto B>
constexpr bool same_slot = std::is_same_v<std::integral_constant<decltype(A), A>, std::integral_constant<decltype(B), B>>;

// One name per slot, set by wrap when the slot is wrapped and read by the recorder at each call.
template <auto Slot>
const char* slot_name = "";

// The arguments as logged: generic, except where the Slot's arguments only
// mean something together (points and count, matrices, the primitive).
template <auto Slot, typename Obj, typename... A>
std::string call_text(Obj* object, A... args) {
  if constexpr (same_slot<Slot, &Kxgl_Renderer_Ops::add_vertices>) {
    // add_vertices takes (points, count) and logs "2; 1,2 3,4": the count comes first, so a null
    // pointer still shows how many points were passed.
    auto [points, count] = std::tuple<A...>(args...);
    return std::to_string(count) + "; " + (points ? points_text(points, count) : "null");
  } else if constexpr (same_slot<Slot, &Kxgl_Renderer_Ops::load_matrix> ||
                       same_slot<Slot, &Kxgl_Renderer_Ops::multiply_matrix>) {
    // A matrix logs as its 16 floats in memory order, space-separated.
    auto [m] = std::tuple<A...>(args...);
    if (!m) return "null";
    std::string text;
    for (int i = 0; i < 16; i++) {
      if (i) text += ' ';
      text += number(m[i]);
    }
    return text;
  } else if constexpr (same_slot<Slot, &Kxgl_Renderer_Ops::draw_polyline> ||
                       same_slot<Slot, &Kxgl_Renderer_Ops::draw_closed_polyline> ||
                       same_slot<Slot, &Kxgl_Renderer_Ops::draw_polygon>) {
    // These slots' arguments hold no points, so the renderer's pending points, point_count of them
    // from point_start, are appended after the arguments.
    return args_text(args...) + "; " + points_text(object->points + object->point_start, object->point_count);
  } else {
    return args_text(args...);
  }
}

// Declared only; the partial specialisation below splits a slot's member pointer into its table
// type, object type, result and argument types.
template <auto Slot>
struct recorder;

const Kxgl_Renderer_Ops* record_ops();

template <typename Slots, typename Obj, typename R, typename... A, R (*Slots::*Slot)(Obj*, A...)>
struct recorder<Slot> {
  static R call(Obj* object, A... args) {
    // The whole entry, text included, is built only while logging is on; the base slot runs either
    // way.
    if (enabled)
      log_call(label_of(object).c_str(), slot_name<Slot>, call_text<Slot>(object, args...), state_color(object));
    // The slot is read from the saved copy or table on each call, so a repointed renderer base
    // takes effect at once.
    auto base = base_of(object)->*Slot;
    if constexpr (std::is_void_v<R>) {
      if (base) base(object, args...);
      after(object);
    } else {
      // A missing base slot makes the call a no-op that returns a value-initialised R, such as 0
      // or nullptr.
      R result = base ? base(object, args...) : R{};
      after(object);
      return result;
    }
  }

  static void after(Obj* object) {
    if constexpr (same_slot<Slot, &Kxgl_Renderer_Ops::add_layer>) {
      // A second layer moves the renderer to the layered record: the
      // recording goes on over the layered record of its base.
      if (object->ops != record_ops()) {
        base_of(object) = kxgl_renderer_layered_ops(base_of(object));
        object->ops = record_ops();
      }
    } else if constexpr (same_slot<Slot, &Kxgl_Driver::create_direct_renderer>) {
      // The direct renderer, a copy of the level-0 renderer's record, gets
      // its own label and its own clear_layer, recorded too.
      Kxgl_Renderer* direct = object->direct_renderer;
      // A direct renderer already on the recording table is left as it is, so its base is not
      // derived a second time. The cast relies on the direct renderer having the Record_Renderer
      // layout.
      if (direct && direct->ops != record_ops()) {
        snprintf(static_cast<Record_Renderer*>(direct)->label, sizeof(Record_Renderer::label), "direct");
        base_of(direct) = kxgl_direct_renderer_ops(base_of(direct));
        direct->ops = record_ops();
      }
    }
  }
};

template <auto Slot, typename Obj>
void wrap(Obj* object, const char* name) {
  slot_name<Slot> = name;
  object->*Slot = recorder<Slot>::call;
}

// Uses the variable named object in the calling function; #slot gives the log name from the same
// token as the member.
#define KXGL_WRAP(kind, slot) wrap<&kind::slot>(object, #slot)

// destroy is not wrapped: kxgl_record_surface_new has already replaced it, and label_of depends on
// it staying record_surface_destroy.
void wrap_surface(Kxgl_Surface* object) {
  KXGL_WRAP(Kxgl_Surface, resize);
  KXGL_WRAP(Kxgl_Surface, select);
  KXGL_WRAP(Kxgl_Surface, make_current);
  KXGL_WRAP(Kxgl_Surface, set_clip_region);
  KXGL_WRAP(Kxgl_Surface, realize_palette);
  KXGL_WRAP(Kxgl_Surface, clear);
  KXGL_WRAP(Kxgl_Surface, copy_to);
  KXGL_WRAP(Kxgl_Surface, copy_area);
  KXGL_WRAP(Kxgl_Surface, save_image);
  KXGL_WRAP(Kxgl_Surface, save_image_scaled);
  KXGL_WRAP(Kxgl_Surface, clear_dirty);
  KXGL_WRAP(Kxgl_Surface, clip_to_bounds);
  KXGL_WRAP(Kxgl_Surface, add_dirty_rect);
  KXGL_WRAP(Kxgl_Surface, set_refresh_mode);
  KXGL_WRAP(Kxgl_Surface, query);
  KXGL_WRAP(Kxgl_Surface, end_page);
}

// Fills an ops table rather than an object; every recording renderer shares the result through
// record_ops.
void wrap_renderer(Kxgl_Renderer_Ops* object) {
  KXGL_WRAP(Kxgl_Renderer_Ops, compose_layers);
  KXGL_WRAP(Kxgl_Renderer_Ops, resize);
  KXGL_WRAP(Kxgl_Renderer_Ops, clear_layer);
  KXGL_WRAP(Kxgl_Renderer_Ops, realize_palette);
  KXGL_WRAP(Kxgl_Renderer_Ops, add_layer);
  KXGL_WRAP(Kxgl_Renderer_Ops, remove_layer);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_viewport);
  KXGL_WRAP(Kxgl_Renderer_Ops, get_viewport);
  KXGL_WRAP(Kxgl_Renderer_Ops, push_viewport);
  KXGL_WRAP(Kxgl_Renderer_Ops, pop_viewport);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_clip);
  KXGL_WRAP(Kxgl_Renderer_Ops, get_clip);
  KXGL_WRAP(Kxgl_Renderer_Ops, push_clip);
  KXGL_WRAP(Kxgl_Renderer_Ops, pop_clip);
  KXGL_WRAP(Kxgl_Renderer_Ops, clip_rect);
  KXGL_WRAP(Kxgl_Renderer_Ops, select_layer);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_smoothing);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_alpha);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_color);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_line_width);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_line_style);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_fill_pattern);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_dash_bits);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_outline_flag);
  KXGL_WRAP(Kxgl_Renderer_Ops, load_identity);
  KXGL_WRAP(Kxgl_Renderer_Ops, load_matrix);
  KXGL_WRAP(Kxgl_Renderer_Ops, push_matrix);
  KXGL_WRAP(Kxgl_Renderer_Ops, pop_matrix);
  KXGL_WRAP(Kxgl_Renderer_Ops, get_matrix);
  KXGL_WRAP(Kxgl_Renderer_Ops, to_device);
  KXGL_WRAP(Kxgl_Renderer_Ops, device_to_world);
  KXGL_WRAP(Kxgl_Renderer_Ops, world_to_device);
  KXGL_WRAP(Kxgl_Renderer_Ops, inverse_transform);
  KXGL_WRAP(Kxgl_Renderer_Ops, transform);
  KXGL_WRAP(Kxgl_Renderer_Ops, scale);
  KXGL_WRAP(Kxgl_Renderer_Ops, rotate);
  KXGL_WRAP(Kxgl_Renderer_Ops, translate);
  KXGL_WRAP(Kxgl_Renderer_Ops, multiply_matrix);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_world_window);
  KXGL_WRAP(Kxgl_Renderer_Ops, add_vertices);
  KXGL_WRAP(Kxgl_Renderer_Ops, compute_tex_coords);
  KXGL_WRAP(Kxgl_Renderer_Ops, begin_polyline);
  KXGL_WRAP(Kxgl_Renderer_Ops, draw_polyline);
  KXGL_WRAP(Kxgl_Renderer_Ops, begin_closed_polyline);
  KXGL_WRAP(Kxgl_Renderer_Ops, draw_closed_polyline);
  KXGL_WRAP(Kxgl_Renderer_Ops, begin_polygon);
  KXGL_WRAP(Kxgl_Renderer_Ops, draw_polygon);
  KXGL_WRAP(Kxgl_Renderer_Ops, flush);
  KXGL_WRAP(Kxgl_Renderer_Ops, draw_point);
  KXGL_WRAP(Kxgl_Renderer_Ops, draw_image);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_font);
  KXGL_WRAP(Kxgl_Renderer_Ops, get_font);
  KXGL_WRAP(Kxgl_Renderer_Ops, begin_mask);
  KXGL_WRAP(Kxgl_Renderer_Ops, disable_mask);
  KXGL_WRAP(Kxgl_Renderer_Ops, enable_color_writes);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_mask_mode);
  KXGL_WRAP(Kxgl_Renderer_Ops, keep_mask);
  KXGL_WRAP(Kxgl_Renderer_Ops, reserved);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_layer_visible);
  KXGL_WRAP(Kxgl_Renderer_Ops, set_layer_priority);
  KXGL_WRAP(Kxgl_Renderer_Ops, layer_priority_used);
}

// make_renderer and make_surface are not wrapped; they already point at the recording factories.
void wrap_driver(Kxgl_Driver* object) {
  KXGL_WRAP(Kxgl_Driver, realize_palette);
  KXGL_WRAP(Kxgl_Driver, resize);
  KXGL_WRAP(Kxgl_Driver, update_screen);
  KXGL_WRAP(Kxgl_Driver, show_back_buffer);
  KXGL_WRAP(Kxgl_Driver, create_renderer);
  KXGL_WRAP(Kxgl_Driver, destroy_renderer);
  KXGL_WRAP(Kxgl_Driver, select_renderer);
  KXGL_WRAP(Kxgl_Driver, create_direct_renderer);
  KXGL_WRAP(Kxgl_Driver, set_cursor);
}

#undef KXGL_WRAP

// Built once, on first use. Its address is what recorder::after compares against, so it must stay
// the single recording table.
const Kxgl_Renderer_Ops* record_ops() {
  static const Kxgl_Renderer_Ops ops = [] {
    Kxgl_Renderer_Ops wrapped{};
    wrap_renderer(&wrapped);
    return wrapped;
  }();
  return &ops;
}

// The slots the base leaves to the surface kinds: a recording surface
// resizes itself and copies nothing (the log says what was copied).
void record_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  // Only the geometry changes; the last argument is ignored, and there are no pixels to move.
  surface->x = x;
  surface->y = y;
  surface->width = width;
  surface->height = height;
}
void record_copy_to(Kxgl_Surface*, Kxgl_Surface*, Kxgl_Renderer*) {}
void record_copy_area(Kxgl_Surface*, int32_t, int32_t, Kxgl_Renderer*, Kxgl_Surface*, const Kxgl_Rect*) {}

}  // namespace

// Keeps the label counters, so objects made later continue the numbering.
void kxgl_record_clear() { calls.clear(); }

// Restarting the counters while recording objects still live would give new objects labels that
// are already in use.
void kxgl_record_reset() {
  calls.clear();
  for (int& n : surface_numbers) n = 0;
}

void kxgl_record_enable(bool on) { enabled = on; }

const std::vector<Kxgl_Record_Call>& kxgl_record_calls() { return calls; }

// Every line ends with "\n", the last one included; an empty log gives an empty text.
std::string kxgl_record_text() {
  std::string text;
  for (const std::string& line : kxgl_record_lines()) text += line + "\n";
  return text;
}

// An empty filter keeps every call, and a duplicate name in the filter changes nothing.
// with_object=false drops the label with or without a filter: "set_color(255)" instead of
// "renderer0.set_color(255)".
std::vector<std::string> kxgl_record_lines(const std::vector<std::string>& slots, bool with_object) {
  std::vector<std::string> lines;
  for (const Kxgl_Record_Call& call : calls) {
    bool wanted = slots.empty();
    for (const std::string& slot : slots) wanted = wanted || slot == call.slot;
    if (!wanted) continue;
    lines.push_back((with_object ? call.object + "." : "") + call.slot + "(" + call.args + ")");
  }
  return lines;
}

Kxgl_Surface* kxgl_record_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                                      int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare) {
  // Allocated at the recording size, so the base copy and the label fit behind the Kxgl_Surface
  // part.
  auto* surface = static_cast<Record_Surface*>(
      kxgl_surface_new(sizeof(Record_Surface), driver, colors, kind, x, y, width, height, plane_mask, spare));
  if (!surface) return nullptr;
  // These four are set before the copy below, so the saved slots hold the recording versions and a
  // forwarded destroy, resize or copy lands in them.
  surface->destroy = record_surface_destroy;
  surface->resize = record_resize;
  surface->copy_to = record_copy_to;
  surface->copy_area = record_copy_area;
  switch (kind) {
    case KXGL_SURFACE_FRONT: snprintf(surface->label, sizeof surface->label, "front"); break;
    case KXGL_SURFACE_BACK: snprintf(surface->label, sizeof surface->label, "back"); break;
    // Each counter advances only for its kind: the first renderer surface is "surface0", the third
    // layer "layer2".
    case KXGL_SURFACE_RENDERER: snprintf(surface->label, sizeof surface->label, "surface%d", surface_numbers[0]++); break;
    case KXGL_SURFACE_LAYER: snprintf(surface->label, sizeof surface->label, "layer%d", surface_numbers[1]++); break;
    default: snprintf(surface->label, sizeof surface->label, "aux%d", surface_numbers[2]++); break;
  }
  // The copy comes after the overrides and before wrapping; wrapping first would make each
  // recorder forward to itself.
  memcpy(static_cast<void*>(&surface->base), static_cast<Kxgl_Surface*>(surface), sizeof(Kxgl_Surface));
  wrap_surface(surface);
  return surface;
}

Kxgl_Renderer* kxgl_record_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                        uint32_t plane_mask) {
  // The renderer starts on the shared recording table, and its own base starts at the defaults.
  auto* renderer = static_cast<Record_Renderer*>(
      kxgl_renderer_new(sizeof(Record_Renderer), driver, colors, level, plane_mask, record_ops()));
  if (!renderer) return nullptr;
  renderer->base = &kxgl_renderer_defaults;
  renderer->destroy = record_renderer_destroy;
  snprintf(renderer->label, sizeof renderer->label, "renderer%d", level);
  // The state must exist before kxgl_renderer_init, because set_viewport and the other state slots
  // return early without one.
  renderer->state = kxgl_render_state_new(driver, colors, sizeof(Kxgl_Render_State));
  if (!renderer->state) return kxgl_discard(renderer);
  // Runs through the recording table with the label already set, so its set-up calls (add_layer,
  // select_layer, set_viewport, load_identity, set_world_window) can appear in the log.
  kxgl_renderer_init(renderer);
  return renderer;
}

Kxgl_Driver* kxgl_record_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings) {
  auto* driver = static_cast<Record_Driver*>(kxgl_driver_new(list, sizeof(Record_Driver), colors, settings));
  if (!driver) return nullptr;
  // With these factories, every surface and renderer this driver makes records too.
  driver->destroy = record_driver_destroy;
  driver->make_renderer = kxgl_record_renderer_new;
  driver->make_surface = kxgl_record_surface_new;
  snprintf(driver->label, sizeof driver->label, "driver");
  memcpy(static_cast<void*>(&driver->base), static_cast<Kxgl_Driver*>(driver), sizeof(Kxgl_Driver));
  wrap_driver(driver);
  // Opened only after wrapping, so any driver slot called while opening is already logged.
  kxgl_driver_open(driver);
  return driver;
}

Kxgl_Driver* kxgl_record_open(int32_t width, int32_t height) {
  Kxgl_System* system = debugw_get_graphics_system();
  // A missing part of the graphics system gives nullptr without touching the settings.
  if (!system || !system->settings || !system->driver_list) return nullptr;
  Kxgl_Settings* settings = system->settings;
  settings->set(settings, KXGL_KEY_WIDTH, width);
  settings->set(settings, KXGL_KEY_HEIGHT, height);
  Kxgl_Driver* driver = kxgl_record_driver_new(system->driver_list, system->display_colors, settings);
  if (driver) kxgl_make_current(driver);
  return driver;
}

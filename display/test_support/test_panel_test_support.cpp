/*
 * Supplies the shared fixture for display tests: description builders, the PANEL and BAY
 * constructors, a hand-made root CRT and helpers that read back what was drawn. DisplayTest::SetUp
 * brings up the recording graphics layer, the probe channel layer, the print hooks, the recording
 * ATN engine, the panel template and the root CRT. TearDown frees the root CRT first, then undoes
 * the rest. Static drawing routines append notes stamped with the length of the recording driver's
 * call log, and drawing_log merges those notes with the logged calls in the order they happened.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/input/dialog_order.h"
#include "display/classes/plot/plot_private.h"
#include "display/frames/frames.h"
#include "display/update/draw_rates.h"
#include "display/update/flashing.h"
#include "display/input/help_mode.h"
#include "display/input/keyboard.h"
#include "display/model/lookup.h"
#include "display/frames/named_windows.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/input/pointer_input.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_cycle.h"
#include "display/update/update_state.h"
#include "display/update/user_draw.h"
#include "display/frames/window_crts.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/settings.h"
#include "graphics/port/font_front.h"
#include "kernel/atn/atn.h"
#include "platform/os/time_base.h"
#include "kernel/events/events.h"
#include "support/util/mem.h"
#include "support/util/msg_format.h"

std::vector<std::string> captured_errors;
std::vector<std::string> captured_traces;
std::vector<draw_note> draw_notes;

object_desc object_head(const char* name, float x1, float x2, float y1, float y2, const input_area* areas) {
  // receive_period 1 makes the object read every iteration. The box is stored as x1, x2, y1, y2.
  object_desc d{};
  d.name = name;
  d.receive_period = 1;
  d.box[0] = x1;
  d.box[1] = x2;
  d.box[2] = y1;
  d.box[3] = y2;
  d.input_areas = areas;
  return d;
}

frame_desc square_frame_desc(const object_desc& head, frame_template* tmpl, float low, float high, bool fit) {
  frame_desc d{};
  d.head = head;
  d.tmpl = tmpl;
  // The window is stored as low, high, low, high, so 0 and 100 give 0..100 both ways.
  d.window[0] = d.window[2] = low;
  d.window[1] = d.window[3] = high;
  d.fit = fit ? 1 : 0;
  return d;
}

// A CRT over the square x1..x2 of its parent, in world units.
crt_desc square_crt_desc(const char* name, float x1, float x2) {
  crt_desc d{};
  d.head = object_head(name);
  d.design[0] = d.design[2] = x1;
  d.design[1] = d.design[3] = x2;
  // Both ranges are the side of the square, so 20..60 gives 40.
  d.range_x = d.range_y = x2 - x1;
  d.world_units = 1;
  d.unit_name = "";
  d.unit_factor = 1.0f;
  return d;
}

namespace {

// main_go takes input over its whole box.
const input_area main_go_areas[] = {{KX_AREA_RECTANGLE, {0, 0, 100, 100}}, {KX_AREA_END, {}}};

// A print hook keeping each text printed as a line of into.
template <std::vector<std::string>* into>
int capture_printed(const char* f, ...) {
  // Each call adds exactly one entry to the vector named by the template argument, and the hook
  // returns 0 whatever was printed.
  va_list ap;
  va_start(ap, f);
  into->push_back(printed_text(f, ap));
  va_end(ap);
  return 0;
}

object_desc head(const char* name, float x1, float x2, float y1, float y2, bool takes_input = false) {
  object_desc d = object_head(name, x1, x2, y1, y2, takes_input ? main_go_areas : nullptr);
  // Every PANEL object built through this helper gets the same flash period and duty.
  d.flash_period = 1000;
  d.flash_duty = 50;
  return d;
}

reference_desc ref_desc{head("ref", 0, 0, 0, 0)};

// Each routine asks for colour 1 as generated draw code does; an override
// pushed for the object wins.
void draw_named(gnode* node) {
  KX_set_fill_color(1);
  const gobject* o = KX_as_object(KX_get_gnode_parent(node));
  // The note records the call log's length at this moment, so drawing_log places it after every
  // call made before this routine.
  draw_notes.push_back({drawn(o && o->name ? o->name : "?") + " fill=" + std::to_string(KX_get_current_color()) +
                            (KX_prim_get_cull_box() ? " culled" : ""),
                        kxgl_record_calls().size()});
}

void start_graphics() {
  start_recording_gil();
  clear_drawing_log();
}

frame_instance* panel_create(frame_instance* block, int32_t kind, int32_t instance) {
  // The create calls open nodes that the KX_end_object_gnode calls close in nested order. needle
  // and lamp are made inside main_go, inner_go inside INNER, and INNER inside the Reference, which
  // KX_finish_reference completes.
  auto* b = reinterpret_cast<panel_block*>(block ? block : KX_alloc_frame_instance(&panel_template));
  // PANEL gets four plugs in b->plugs. Its statics, indices 0 to 2, go in b->statics, and each
  // static's last argument picks layer 0, 1 or 2 as the panel_block comment describes.
  KX_frame_create(&b->frame, &panel_desc, instance, kind, 4, b->plugs, b->statics);
  KX_graphic_create(&b->main_go, &main_go_desc, nullptr);
  KX_set_gnode_background(3, 0, 100, 0, 100);
  KX_init_static_gnode(0, draw_named, 0);
  KX_graphic_create(&b->needle, &needle_desc, nullptr);
  KX_init_static_gnode(1, draw_named, 1);
  KX_end_object_gnode();
  KX_graphic_create(&b->lamp, &lamp_desc, nullptr);
  KX_set_gnode_background(9, 10, 20, 10, 20);
  KX_init_static_gnode(2, draw_named, 2);
  KX_end_object_gnode();
  KX_end_object_gnode();
  KX_reference_create(&b->ref, &ref_desc);
  // INNER keeps its statics in inner_statics, so its static index 0 does not clash with main_go's.
  KX_frame_create(&b->inner, &inner_desc, 0, kind, 0, nullptr, b->inner_statics);
  KX_graphic_create(&b->inner_go, &inner_go_desc, nullptr);
  KX_init_static_gnode(0, draw_named, 1);
  KX_end_object_gnode();
  KX_end_object_gnode();
  KX_finish_reference();
  KX_end_object_gnode();
  return &b->frame;
}

crt_desc viewer_desc = square_crt_desc("viewer", 20, 60);

frame_desc bay_desc = square_frame_desc(object_head("BAY"), &bay_template, 0, 100, true);

frame_instance* bay_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<bay_block*>(block ? block : KX_alloc_frame_instance(&bay_template));
  // BAY has no plugs and no statics. The first end follows the viewer CRT's init, and the second
  // closes the frame.
  KX_frame_create(&b->frame, &bay_desc, instance, kind, 0, nullptr, nullptr);
  KX_crt_init(&b->viewer, &viewer_desc);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

}  // namespace

frame_template test_template(const char* name, uint32_t size, frame_constructor constructor, Frame_Color* colors,
                             int32_t color_count) {
  frame_template t{};
  t.name = name;
  t.instance_size = size;
  t.constructor = constructor;
  t.colors = colors;
  t.color_count = color_count;
  return t;
}

frame_template bay_template = test_template("BAY", sizeof(bay_block), bay_create);

node_transform needle_transform = {50, 50, 1, 1, 0, KX_TRANSFORM_TRANSLATE};

frame_template panel_template = test_template("PANEL", sizeof(panel_block), panel_create);

frame_desc panel_desc = square_frame_desc(head("PANEL", 0, 100, 0, 100), &panel_template, 0, 100, true);

frame_desc inner_desc = square_frame_desc(head("INNER", 0, 10, 0, 10), nullptr, 0, 10, false);

graphic_desc main_go_desc{head("main_go", 0, 100, 0, 100, true), 0, nullptr, 0, nullptr};
graphic_desc needle_desc = [] {
  graphic_desc d{head("needle", 40, 60, 40, 60), 0, nullptr, 0, nullptr};
  d.head.transform = &needle_transform;
  return d;
}();
graphic_desc lamp_desc{head("lamp", 10, 20, 10, 20), 0, nullptr, 0, nullptr};
graphic_desc inner_go_desc{head("inner_go", 0, 10, 0, 10), 0, nullptr, 0, nullptr};

crt_record* make_root_crt(float size) {
  // The description stays on the heap and is not freed here, because the returned CRT was
  // initialised from it.
  auto* desc = mem_new<crt_desc>();
  *desc = square_crt_desc("", 0, size);
  auto* crt = mem_new<crt_record>();
  crt->window = KX_new_window_info("test", "");
  // With no current node, the CRT is not made under any node left open earlier.
  KX_set_current_gnode(nullptr);
  KX_crt_init(crt, desc);
  KX_end_object_gnode();
  KX_compute_layer_masks(crt);
  // Pixels run from 0 to size-1 both ways, so the default 1000 gives 0..999.
  const auto px = static_cast<int16_t>(size - 1);
  crt->viewport = Pixel_Rect{0, px, 0, px};
  crt->viewport_valid = 1;
  // panel, bay, probes and TearDown all find the CRT through KX_root_crt.
  KX_root_crt = crt;
  return crt;
}

void register_panel() {
  static frame_template* const templates[] = {&panel_template, nullptr};
  KX_register_frame_templates(templates);
  KX_set_first_frame_pending();
}

panel_block* panel(const char* name, crt_record* crt) {
  if (!crt) crt = KX_root_crt;
  auto* f = static_cast<frame_instance*>(KX_find_in_table(&crt->names, name));
  return reinterpret_cast<panel_block*>(f);
}

bay_block* bay() { return reinterpret_cast<bay_block*>(KX_find_in_table(&KX_root_crt->names, "BAY")); }

void redraw(crt_record* crt) {
  // Nothing is drawn for an invalid viewport, a hidden CRT or a CRT that is not dirty. The
  // matrices are reset so no transform from an earlier draw carries into this pass.
  if (!crt->viewport_valid || (crt->state_flags & KX_HIDDEN) || !crt->dirty) return;
  KX_prim_reset_matrices();
  KX_draw_crt_pass(crt);
}

std::string drawn(const std::string& object) { return "draw:" + object; }

std::vector<std::string> notes(const std::string& prefix) {
  std::vector<std::string> out;
  for (const draw_note& n : draw_notes) {
    // Keeps texts whose first prefix.size() characters match the prefix; an empty prefix keeps
    // every note.
    if (n.text.compare(0, prefix.size(), prefix) == 0) out.push_back(n.text);
  }
  return out;
}

std::vector<std::string> drawing_log(const std::vector<std::string>& slots) {
  const std::vector<Kxgl_Record_Call>& calls = kxgl_record_calls();
  std::vector<std::string> out;
  size_t next_note = 0;
  // A note stamped with k calls goes out just before call k, so a note made after two calls
  // appears between the second and third.
  auto notes_up_to = [&](size_t position) {
    for (; next_note < draw_notes.size() && draw_notes[next_note].calls_before <= position; ++next_note) {
      out.push_back(draw_notes[next_note].text);
    }
  };
  // RGB mode sets the colour without a slot: "color" shows each change of
  // the render state's colour where the log first sees it.
  const bool colors = std::find(slots.begin(), slots.end(), "color") != slots.end();
  // A negative colour means the call carries none. The first colour seen is only remembered, so a
  // log that never changes colour shows no color entry.
  int64_t last_color = -1;
  bool color_seen = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    notes_up_to(i);
    const int64_t color = calls[i].color;
    if (color >= 0) {
      if (colors && color_seen && color != last_color) {
        char text[32];
        // The low byte is printed first, so 0x00FF00 gives color(0,255,0).
        snprintf(text, sizeof text, "color(%d,%d,%d)", int(color & 0xFF), int(color >> 8 & 0xFF),
                 int(color >> 16 & 0xFF));
        out.push_back(text);
      }
      last_color = color;
      color_seen = true;
    }
    for (const std::string& slot : slots) {
      // Calls keep their logged order, and a slot listed twice gives each matching call twice.
      if (calls[i].slot == slot) out.push_back(calls[i].slot + "(" + calls[i].args + ")");
    }
  }
  // Notes made after the last call follow it.
  notes_up_to(calls.size());
  return out;
}

void note_drawing(const std::string& text) { draw_notes.push_back({text, kxgl_record_calls().size()}); }

void display_modules_reset_for_tests() {
  KX_keyboard_reset_for_tests();
  KX_pointer_reset_for_tests();
  KX_help_reset_for_tests();
  KX_user_draw_reset_for_tests();
  KX_draw_rates_reset_for_tests();
  KX_named_windows_reset_for_tests();
  KX_update_cycle_reset_for_tests();
  KX_window_crts_reset_for_tests();
  // A plot adds its listener when it is made; left in, it would walk the
  // objects of later tests' frames, which those tests keep on their stacks.
  KX_remove_frame_unload_listener(KX_plot_frame_removed);
}

// RGB mode keeps the default layers the test sets.
void start_recording_gil() {
  // The old driver is ended and the record log reset before a new 1000 x 1000 recording opens. RGB
  // mode is set before the tables are initialised.
  kxgl_terminate();
  kxgl_clear_current_driver();
  kxgl_record_reset();
  KX_gil_reset_for_tests();
  kxgl_record_open(1000, 1000);
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  KX_init_gil_tables();
  KX_init_device_attributes();
  KX_set_default_layers(0, 1, 2);
}

void stop_recording_gil() {
  KX_gil_reset_for_tests();
  // A box set for a field whose stand-in drawing routine draws no text
  // would otherwise shift the next test's first text.
  KX_font_front_reset_for_tests();
  kxgl_terminate();
  kxgl_clear_current_driver();
  kxgl_record_reset();
}

void start_rgb_gil(const std::function<void()>& define_colors) {
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  KX_init_gil_tables();
  KX_def_color(0, 0, 0, 0);
  define_colors();
  KX_init_device_attributes();
  // The colour map is loaded only after every colour is defined and the device attributes are set.
  KX_set_default_layers(0, 1, 2);
  KX_update_colormap();
}

void define_gil_colors(std::initializer_list<gil_color_row> rows) {
  for (const gil_color_row& r : rows) KX_def_color(r.index, r.red, r.green, r.blue);
}

int64_t test_clock_ms = 0;
namespace {
KX_tick_source clock_replaced = nullptr;
}  // namespace

void install_test_clock(int64_t start_ms) {
  test_clock_ms = start_ms;
  // The lambda captures nothing and reads the global, so a test moves time by assigning
  // test_clock_ms. The replaced source is kept for remove_test_clock.
  clock_replaced = KX_set_tick_source([] { return test_clock_ms; });
  // The time base starts afresh on the new clock.
  KX_reset_time_base();
}

void remove_test_clock() {
  KX_set_tick_source(clock_replaced);
  clock_replaced = nullptr;
  KX_reset_time_base();
}

void clear_drawing_log() {
  draw_notes.clear();
  kxgl_record_clear();
}

void DisplayTest::SetUp() {
  // Removes a plot listener left by an earlier test before anything is made.
  KX_remove_frame_unload_listener(KX_plot_frame_removed);
  start_graphics();
  probe_install();
  captured_errors.clear();
  captured_traces.clear();
  // From here on, error and trace texts go into the capture vectors instead of the default
  // printers.
  msg_error_hook = capture_printed<&captured_errors>;
  msg_trace_hook = capture_printed<&captured_traces>;
  kx_atn_engine = recording_atn_engine();
  register_panel();
  // The root CRT is made last, after the panel template is registered.
  root = make_root_crt();
}

void PanelTest::SetUp() {
  DisplayTest::SetUp();
  // Loads PANEL into the root CRT's foreground, then finds its block by name.
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  p = panel();
}

void DisplayTest::TearDown() {
  // The root CRT is freed before the modules are reset and the graphics layer is stopped, and kept
  // is cleared only at the very end.
  if (KX_root_crt) KX_free_root_crt(KX_root_crt);
  Set_Path("*");
  kx_atn_engine = nullptr;
  KX_set_root_window_names("", "");
  display_modules_reset_for_tests();
  probe_remove();
  // The default printers return only after the modules and the probe layer are reset, so texts
  // printed during that reset are still captured.
  msg_error_hook = msg_default_error;
  msg_trace_hook = msg_default_trace;
  stop_recording_gil();
  kept.clear();
}

std::string printed_text(const char* format, va_list ap) { return msg_vformat(format, ap); }

std::vector<std::string> DisplayTest::take_errors() {
  std::vector<std::string> out;
  // Swapping hands back the texts without copying and leaves captured_errors empty.
  out.swap(captured_errors);
  return out;
}

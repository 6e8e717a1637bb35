/*
 * Builds the "PROBES" frame by hand. probe_create opens the frame, makes the Locator and four
 * other objects, each with one static drawn by draw_area, and closes the frame. Every object's
 * class sends its pointer notifications to probe_input, which appends a line to probe_calls.
 * register_probes must run before the frame is fetched, and it also empties both logs. Tests then
 * find the block with probes and drive input with pointer_at, which maps a frame point through the
 * object's matrix to a pixel for the CRT's pointer input.
 */
#include "display/test_support/probe_panel_test_support.h"

#include <cmath>

#include "display/classes/button.h"
#include "display/classes/dial.h"
#include "display/classes/scale.h"
#include "display/model/class_record.h"
#include "display/frames/crt.h"
#include "display/input/input_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/test_panel_test_support.h"

std::vector<std::string> probe_calls;
std::string probe_draws;

namespace {

// Logs the call as "name notify/active/end x y part", with x and y rounded to the nearest whole
// number, so a call at (19.6, 20.4) is logged as 20 20.
void probe_input(input_record* r, int notify, int active, int end, float x, float y, int part) {
  const gobject* o = r->object;
  probe_calls.push_back(std::string(o->name) + " " + std::to_string(notify) + "/" + std::to_string(active) + "/" +
                        std::to_string(end) + " " + std::to_string(std::lround(x)) + " " +
                        std::to_string(std::lround(y)) + " " + std::to_string(part));
  // The class takes the interaction at its first notification.
  if (notify) r->started = 1;
}

const input_area locator_area = {KX_AREA_RECTANGLE, {0, 0, 40, 40}};

// A probe class takes the pointer as the real class of its code does, and
// nothing else of it: the probes are not objects of that class.
class_record probe_class(const class_record& real) {
  // Fields not copied below stay zeroed, so a probe class differs from the real class in every
  // other field, and its user_input is replaced.
  class_record c{};
  c.class_code = real.class_code;
  c.class_name = real.class_name;
  c.user_input = probe_input;
  c.flags = real.flags;
  c.pointer_input = real.pointer_input;
  c.input_redefined = real.input_redefined;
  return c;
}

const class_record button_class = probe_class(KX_button_class);
const class_record knob_class = probe_class(KX_knob_class);
const class_record switch_class = probe_class(KX_switch_class);
const class_record pot_class = probe_class(KX_pot_class);
// A Locator whose sensitive area moves with it: it is hit last.
const class_record locator_class = {
    .class_code = KX_CLASS_LOCATOR,
    .class_name = "LOCATOR",
    .own_viewport = 0,
    .plug_count = 0,
    .user_input = probe_input,
    .flags = KX_CLASS_CLAMPS_DRAG,
    .pointer_input = {.grab = 3, .notify = 0x3F, .active = 0x3F, .end = 0x38, .defined = 1},
    .pointer_area = [](gobject*) { return &locator_area; },
    .pointer_area_moves = [](gobject*) { return true; },
};

// Each list ends with a KX_AREA_END row. Rectangles give x1, y1, x2, y2 and the circle gives
// centre x, centre y and radius, so pot's {60, 60, 90, 70} covers 60..90 x 60..70.
const input_area button_area[] = {{KX_AREA_RECTANGLE, {10, 10, 30, 30}}, {KX_AREA_END, {}}};
const input_area knob_area[] = {{KX_AREA_CIRCLE, {70, 20, 10}}, {KX_AREA_END, {}}};
const input_area switch_area[] = {{KX_AREA_RECTANGLE, {10, 60, 30, 80}}, {KX_AREA_END, {}}};
const input_area pot_area[] = {{KX_AREA_RECTANGLE, {60, 60, 90, 70}}, {KX_AREA_END, {}}};
object_desc head(const char* name, const input_area* areas) { return object_head(name, 0, 0, 0, 0, areas); }

frame_desc probe_desc = square_frame_desc(head("PROBES", nullptr), &probe_template, 0, 100, true);
object_desc button_desc = head("button", button_area);
object_desc knob_desc = head("knob", knob_area);
object_desc switch_desc = head("sw", switch_area);
object_desc pot_desc = head("pot", pot_area);
// The Locator reuses the button's area here, but its class supplies its own sensitive area through
// pointer_area.
object_desc locator_desc = head("loc", button_area);

// Each object's area filled in colour index 1 to 5.
void draw_area(gnode* node) {
  // The colour is the name's position in the list, counted from 1: button 1, knob 2, sw 3, pot 4,
  // loc 5, and any other name gets 6.
  auto* o = static_cast<gobject*>(KX_get_gnode_parent(node));
  const auto* a = static_cast<const input_area*>(KX_object_desc(o)->input_areas);
  int16_t color = 1;
  for (const char* n : {"button", "knob", "sw", "pot", "loc"}) {
    if (std::string(n) == o->name) break;
    ++color;
  }
  // The Locator draws nothing and never appears in probe_draws.
  if (o->cls == &locator_class) return;
  probe_draws += std::string(probe_draws.empty() ? "" : " ") + o->name;
  KX_set_fill_color(color);
  // A circle is filled as its bounding square, so the knob at (70, 20) with radius 10 fills 60..80
  // x 10..30.
  if (a->kind == KX_AREA_CIRCLE) {
    KX_prim_fill_rect(a->v[0] - a->v[2], a->v[1] - a->v[2], a->v[0] + a->v[2], a->v[1] + a->v[2]);
  } else {
    KX_prim_fill_rect(a->v[0], a->v[1], a->v[2], a->v[3]);
  }
}

// Opens the object's node, adds static number n of the block's five on layer 1, and closes the
// node.
void make(gobject* o, const class_record* cls, const object_desc* desc, int n) {
  o->cls = cls;
  KX_init_object_gnode(o, desc);
  KX_finish_object_init(o);
  KX_init_static_gnode(n, draw_area, 1);
  KX_end_object_gnode();
}

// Uses the caller's block when one is given, and otherwise allocates one of the template's size.
// The frame takes no plugs.
frame_instance* probe_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<probe_block*>(block ? block : KX_alloc_frame_instance(&probe_template));
  KX_frame_create(&b->frame, &probe_desc, instance, kind, 0, nullptr, b->statics);
  // Side by side: a change redraws the object changed alone.
  KX_set_gnode_disjoint();
  // The Locator is first in the active list, the others follow.
  make(&b->loc, &locator_class, &locator_desc, 4);
  make(&b->button, &button_class, &button_desc, 0);
  make(&b->knob, &knob_class, &knob_desc, 1);
  make(&b->sw, &switch_class, &switch_desc, 2);
  make(&b->pot, &pot_class, &pot_desc, 3);
  // Closes the frame's own node; each make has already closed its object's node.
  KX_end_object_gnode();
  return &b->frame;
}

}  // namespace

frame_template probe_template = test_template("PROBES", sizeof(probe_block), probe_create);

void register_probes() {
  static frame_template* const templates[] = {&probe_template, nullptr};
  KX_register_frame_templates(templates);
  KX_set_first_frame_pending();
  probe_calls.clear();
  probe_draws.clear();
}

probe_block* probes(crt_record* crt) {
  if (!crt) crt = KX_root_crt;
  return reinterpret_cast<probe_block*>(KX_find_in_table(&crt->names, "PROBES"));
}

void probe_pixel(gobject* object, float x, float y, int* px, int* py) {
  // An object with a transform anchor is placed by the anchor's matrix instead of its own.
  const gobject* anchor = object->transform_anchor ? object->transform_anchor : object;
  KX_prim_transform_point_by(&x, &y, &anchor->matrix);
  *px = static_cast<int>(std::lround(x));
  *py = static_cast<int>(std::lround(y));
}

int pointer_at(crt_record* crt, gobject* object, uint8_t held, float x, float y) {
  int px = 0, py = 0;
  probe_pixel(object, x, y, &px, &py);
  // Passes the rounded pixel on and returns the pointer input's result unchanged.
  return KX_pointer_button_event(crt, held, px, py, 2);
}

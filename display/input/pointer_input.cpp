/*
 * Runs pointer input per input context. A button or motion event stores the pointer position in
 * one shared record. hit_test then searches the context's CRT or frame, trying the currently held
 * object first and falling back to a Locator whose area moves. KX_pointer_update turns the button
 * change into press, enter, drag, leave, release and end events. call_object creates, calls and
 * drops the input records that follow one object's interaction, according to its class behaviour
 * masks. Records are recycled through a free list. A frame-unload listener, registered when the
 * first context is made, clears every reference into a removed frame.
 */
#include "display/input/pointer_input.h"

#include <cmath>
#include <cstring>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/model/frame_instance.h"
#include "display/input/help_mode.h"
#include "display/input/input_record.h"
#include "display/model/node_tree.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// The six event bits, PRESS through END: 1 + 2 + 4 + 8 + 16 + 32 = 0x3F.
constexpr uint16_t kEventBits = 0x3F;
// Grab and notify masks keep press, enter, drag and release only.
constexpr uint16_t kGrabBits = 0x17;
// An object is not hit when it or any ancestor carries any of these flags.
constexpr int16_t kNotHit = KX_HIDDEN | KX_ZERO_SCALE | KX_CULLED;
// The normalised-coordinates kind of a window's driver.
constexpr int32_t kNormalisedDriver = 1;

// The names of Define_Class_Input_Behaviour's class codes (P_ codes), by
// code, for its trace; which class a code stands for its record says.
const char* const p_names[] = {
    "P_FRAME",
    "P_GRAPHICS",
    "P_WINDOW",
    "P_VAR_FLD",
    "P_INP_FLD",
    "P_BUTTON",
    "P_SWITCH",
    "P_KEY",
    "P_SELECT",
    "P_ROTOR",
    "P_KNOB",
    "P_POTEN",
    "P_PLOT",
    "P_CRT",
    "P_TEXTPORT",
    "P_LIGHT",
    "P_DIAL",
    "P_SCALE",
    "P_TAPE",
    "P_ADI",
    "P_CART",
    "P_BAR",
    "P_REF",
    "P_EVENTLABEL",
    "P_LOCATOR",
    "P_CURSOR",
    "P_MENUS",
    "P_GDI",
    "P_PPI",
    "P_PRIMOBJ",
    "P_NETWORK",
    "(UNKNOWN OBJECT CLASS)",
    "P_TEXT_FIELD",
    "P_AUDIO",
    "P_VIDEO",
};
// The index of "(UNKNOWN OBJECT CLASS)" in p_names; trace lines use it for codes outside the
// table.
constexpr int32_t kUnknownPCode = 31;

input_context* contexts = nullptr;
input_record* free_records = nullptr;
bool listening = false;

// The pointer as the last event gave it.
struct pointer_position {
  // The pixel position that clip rectangles and CRT viewports are tested against.
  int px = 0, py = 0;  // pixels
  // The position that is clamped, normalised and untransformed into object coordinates.
  float fx = 0, fy = 0;
  int32_t driver_kind = 0;
  // Taken from KX_pointer_update only on a move with the button held both before and after;
  // otherwise it keeps its last value.
  int32_t drag_margin = 0;
};
pointer_position pointer;

// What a successful hit found.
struct hit_result {
  float x = 0, y = 0;  // in the object's coordinates
  int part = 0;
};

// The behaviour of a class as it stands: what Define_Class_Input_Behaviour
// made of it, else the record's own; null: it takes no pointer input.
const class_behaviour* behaviour_of(const class_record* cls) {
  if (!cls) return nullptr;
  // A redefinition counts only once its defined flag is set; until then the record's own row
  // stands.
  if (cls->input_redefined && cls->input_redefined->defined) return cls->input_redefined;
  return cls->pointer_input.defined ? &cls->pointer_input : nullptr;
}

const class_behaviour* row_of(const gobject* o) { return o ? behaviour_of(o->cls) : nullptr; }

const class_record* class_of_input_code(int32_t code) {
  for (size_t i = 0; i < KX_class_count; ++i) {
    // The first class whose input code matches wins; null when none does.
    if (KX_class_table[i]->input_code == code) return KX_class_table[i];
  }
  return nullptr;
}


// The inequalities are strict, so a point on an edge is outside.
bool inside(const Pixel_Rect& r, float x, float y) { return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2; }

float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

const input_area* areas_of(gobject* o) {
  // A class-supplied area takes precedence over the areas listed in the object's description.
  if (o->cls->pointer_area) return o->cls->pointer_area(o);
  const object_desc* d = KX_object_desc(o);
  return d ? static_cast<const input_area*>(d->input_areas) : nullptr;
}

bool is_area(const input_area* a) { return a->kind == KX_AREA_CIRCLE || a->kind == KX_AREA_RECTANGLE; }

int area_count(const input_area* a) {
  int n = 0;
  // Counts consecutive circle and rectangle rows; the first row of any other kind ends the list.
  for (; a && is_area(a); ++a) ++n;
  return n;
}

// The drag margin in the object's units: the larger axis of the margin
// vector taken back through the object's matrix.
float world_margin(const Matrix_2D* m, const Pixel_Rect* clip) {
  float mx = static_cast<float>(pointer.drag_margin), my = mx;
  if (pointer.driver_kind == kNormalisedDriver && clip) {
    // A normalised driver spans 2 units over the clip width. For example, a margin of 2 over a
    // clip 100 pixels wide becomes 0.04.
    if (clip->x2 != clip->x1) mx = 2 * mx / static_cast<float>(clip->x2 - clip->x1);
    if (clip->y2 != clip->y1) my = 2 * my / static_cast<float>(clip->y2 - clip->y1);
  }
  if (!m) return std::fmax(std::fabs(mx), std::fabs(my));
  float ox = 0, oy = 0;
  // Untransforming both the origin and the margin vector and then subtracting them removes the
  // matrix's translation, leaving only its scaling and rotation.
  KX_prim_untransform_point_by(&ox, &oy, m);
  KX_prim_untransform_point_by(&mx, &my, m);
  return std::fmax(std::fabs(mx - ox), std::fabs(my - oy));
}

bool is_hit(gobject* o, bool keep, hit_result* out) {
  for (gnode* n = o; n; n = KX_get_gnode_parent(n)) {
    if (n->state_flags & kNotHit) return false;
  }
  float x = pointer.fx, y = pointer.fy;
  const Pixel_Rect* clip = o->clip_rect;
  // Clamping applies only to the held object during a drag with a margin, and only when it has a
  // clip rectangle and its class is flagged to clamp drags.
  const bool clamp_mode = keep && pointer.drag_margin && clip && (o->cls->flags & KX_CLASS_CLAMPS_DRAG);
  if (clamp_mode) {
    // In clamp mode the position is pulled into the clip rectangle and the hit always succeeds
    // with part 1. This is how a potentiometer dragged to pixel 400 reports its edge.
    x = clamp(x, clip->x1, clip->x2);
    y = clamp(y, clip->y1, clip->y2);
  } else if (clip && !inside(*clip, static_cast<float>(pointer.px), static_cast<float>(pointer.py))) {
    return false;
  }
  if (pointer.driver_kind == kNormalisedDriver && clip) {
    // The clip rectangle is mapped onto -1..1. For example, with a clip from 0 to 200, x = 150
    // gives 2 * 150 / 200 - 1 = 0.5.
    if (clip->x2 != clip->x1) x = 2 * (x - clip->x1) / static_cast<float>(clip->x2 - clip->x1) - 1;
    if (clip->y2 != clip->y1) y = 2 * (y - clip->y1) / static_cast<float>(clip->y2 - clip->y1) - 1;
  }
  const Matrix_2D* m = o->transform_anchor ? &o->transform_anchor->matrix : nullptr;
  if (m) KX_prim_untransform_point_by(&x, &y, m);
  if (clamp_mode) {
    *out = hit_result{x, y, 1};
    return true;
  }
  const input_area* areas = areas_of(o);
  // An area the class keeps itself is one area, never a list.
  const bool own_area = o->cls->pointer_area != nullptr;
  const int count = own_area ? (areas && is_area(areas) ? 1 : 0) : area_count(areas);
  // The margin widens an area only when there is exactly one area and the drag margin is non-zero.
  const float margin = pointer.drag_margin && count == 1 ? world_margin(m, clip) : 0.0f;
  int part = 1;
  for (const input_area* a = areas; a && is_area(a); ++a, ++part) {
    const float* v = a->v;
    bool hit = false;
    if (a->kind == KX_AREA_CIRCLE) {
      const float dx = x - v[0], dy = y - v[1], r = margin + v[2];
      hit = dx * dx + dy * dy < r * r;
    } else {
      hit = v[0] - margin < x && x < v[2] + margin && v[1] - margin < y && y < v[3] + margin;
      if (hit && pointer.drag_margin) {
        // The hit may lie in the widened band; clamping brings the reported position back inside
        // the area itself.
        x = clamp(x, v[0], v[2]);
        y = clamp(y, v[1], v[3]);
      }
    }
    if (hit) {
      *out = hit_result{x, y, part};
      return true;
    }
    if (own_area) break;
  }
  return false;
}

bool help_mode_on() { return KX_help_mode_on(); }

template <typename Fn>
void for_frames_from_last(const frame_list& list, Fn fn) {
  for (frame_instance* f = list.tail; f; f = f->previous) {
    // Frames later in the list are searched first; fn returning false stops the walk.
    if (!fn(f)) return;
  }
}

gobject* hit_test(gnode* n, gobject* keep, hit_result* out);

// Searches one frame's objects; null when none was hit (a remembered Locator
// aside).
gobject* search_frame(frame_instance* f, hit_result* out, gobject** locator, hit_result* locator_hit) {
  if (f->state_flags & KX_HIDDEN) return nullptr;
  for (gobject* o = f->active; o; o = o->next_active) {
    // In help mode the help module decides which objects are skipped; otherwise objects flagged as
    // taking no pointer hits are skipped.
    if (help_mode_on() ? KX_help_excludes(o) : (o->state_flags & KX_NO_POINTER_HIT) != 0) continue;
    if (KX_is_crt(o)) {
      if (!inside(static_cast<crt_record*>(o)->viewport, static_cast<float>(pointer.px),
                  static_cast<float>(pointer.py))) {
        continue;
      }
      // A CRT object whose viewport holds the pointer searches its own frames. If nothing inside
      // is hit, the objects after it in this frame are still tried.
      if (gobject* inner = hit_test(o, nullptr, out)) return inner;
      continue;
    }
    hit_result h;
    if (!is_hit(o, false, &h)) continue;
    // A hit object whose area moves is only remembered, with its hit, so that any fixed object
    // found later in the search wins. If several are hit, the last one remembered is kept.
    if (o->cls->pointer_area_moves && o->cls->pointer_area_moves(o)) {
      *locator = o;
      *locator_hit = h;
      continue;
    }
    *out = h;
    return o;
  }
  return nullptr;
}

gobject* hit_test(gnode* n, gobject* keep, hit_result* out) {
  if (!n || (n->state_flags & KX_HIDDEN)) return nullptr;
  // The held object is tested first, with keep set, so it holds the interaction while the pointer
  // is still on it or it clamps.
  if (keep && is_hit(keep, true, out)) return keep;
  gobject* locator = nullptr;
  hit_result locator_hit;
  gobject* found = nullptr;
  auto search = [&](frame_instance* f) {
    found = search_frame(f, out, &locator, &locator_hit);
    // Returning false once something is found stops the frame walk.
    return found == nullptr;
  };
  if (KX_is_crt(n)) {
    auto* crt = static_cast<crt_record*>(n);
    // Foreground frames are searched before icons and then maps, unless foreground_below moves the
    // foreground frames to last.
    const frame_list* order[3] = {&crt->foreground, &crt->icons, &crt->maps};
    if (crt->foreground_below) {
      order[0] = &crt->icons;
      order[1] = &crt->maps;
      order[2] = &crt->foreground;
    }
    for (const frame_list* list : order) {
      for_frames_from_last(*list, search);
      if (found) return found;
    }
  } else if (KX_is_frame(n)) {
    search(static_cast<frame_instance*>(n));
    if (found) return found;
  }
  // The Locator is used only when nothing else was hit in any searched frame.
  if (locator) *out = locator_hit;
  return locator;
}

input_record* new_record() {
  input_record* r = free_records;
  if (r) {
    free_records = r->next;
    *r = input_record{};
    return r;
  }
  return mem_new<input_record>();
}

// Unlinks r from the active list and clears the grab if it held r. The record goes onto the free
// list even if it was not in the active list.
void drop_record(input_context* c, input_record* r) {
  for (input_record** slot = &c->active; *slot; slot = &(*slot)->next) {
    if (*slot == r) {
      *slot = r->next;
      break;
    }
  }
  if (c->grab == r) c->grab = nullptr;
  r->next = free_records;
  free_records = r;
}

input_record* record_of(input_context* c, const gobject* o) {
  for (input_record* r = c->active; r; r = r->next) {
    if (r->object == o) return r;
  }
  return nullptr;
}

void call_object(input_context* c, input_record* r, gobject* o, float x, float y, int part, uint16_t e) {
  if (!o) return;
  // Without a record, one is made only when the event lies in the class's grab mask. Events
  // outside that mask with no interaction in progress are ignored.
  if (!r) {
    r = record_of(c, o);
    if (!r) {
      const class_behaviour* row = row_of(o);
      if (!row || !(e & row->grab & kGrabBits)) return;
      r = new_record();
      r->object = o;
      r->behaviour = row;
      r->next = c->active;
      c->active = r;
    }
  }
  const auto* row = static_cast<const class_behaviour*>(r->behaviour);
  if (!row) return;
  const bool notify = (e & row->notify & kGrabBits) != 0;
  // An event in the active mask counts only if it also notifies or if the record has already
  // started.
  const bool active = (e & row->active) != 0 && (notify || r->started);
  const bool end = (e & row->end) != 0;
  // Any grabbing event makes o the current object.
  if (e & row->grab & kGrabBits) c->current = o;
  if (notify || active || end) {
    if (o->cls->user_input) {
      o->cls->user_input(r, notify, active, end, x, y, part);
    } else {
      // Reported on every event that would have called the handler.
      KX_MSG_ERROR(29, 1, "Input handling for <%s> objects not yet re-integrated\n", o->cls->class_name);
    }
  }
  // The record is dropped after the call, so the handler still sees it.
  if (end) drop_record(c, r);
}

bool KX_pointer_update(input_context* c, uint8_t held, int margin) {
  // A motion with the button up, following an up state, does nothing and reports no hit.
  if (!held && !c->held) return false;
  if (held && c->held) pointer.drag_margin = margin;
  hit_result h;
  gobject* o = hit_test(c->top, c->current, &h);
  if (!help_mode_on()) {
    if (!c->held) {
      call_object(c, nullptr, o, h.x, h.y, h.part, KX_POINTER_PRESS);
    } else if (!held) {
      // The release goes to the object only if the pointer is still on the object that was held.
      if (o && o == c->current) call_object(c, c->grab, o, h.x, h.y, h.part, KX_POINTER_RELEASE);
      // Every interaction ends with the button: records whose class does
      // not end on event 32 are dropped all the same.
      while (input_record* r = c->active) {
        call_object(c, r, r->object, 0, 0, 0, KX_POINTER_END);
        // The loop always ends: each pass drops the head, either in call_object or here.
        if (c->active == r) drop_record(c, r);
      }
    } else if (o && o == c->current) {
      call_object(c, c->grab, o, h.x, h.y, h.part, KX_POINTER_DRAG);
    } else if (o) {
      if (c->current) call_object(c, c->grab, c->current, 0, 0, 0, KX_POINTER_LEAVE);
      call_object(c, nullptr, o, h.x, h.y, h.part, KX_POINTER_ENTER);
    }
  } else if (!c->held && o) {
    KX_show_help(o, h.part);
  }
  // Overrides anything call_object set: the object under the pointer is kept only while the button
  // stays down.
  c->current = held ? o : nullptr;
  c->held = held;
  return o != nullptr;
}

void forget_in(input_context* c, const gnode* top) {
  if (KX_lies_under(c->current, top)) c->current = nullptr;
  if (c->grab && KX_lies_under(c->grab->object, top)) c->grab = nullptr;
  for (input_record* r = c->active; r;) {
    input_record* next = r->next;
    if (KX_lies_under(r->object, top)) drop_record(c, r);
    r = next;
  }
}

void free_context(input_context* c) {
  while (c->active) drop_record(c, c->active);
  for (input_context** slot = &contexts; *slot; slot = &(*slot)->next) {
    if (*slot == c) {
      *slot = c->next;
      break;
    }
  }
  mem_delete(c);
}

void forget_frame(frame_instance* frame) {
  for (input_context* c = contexts; c; c = c->next) forget_in(c, frame);
  // A context held by an object of the frame goes with it; one whose top
  // is the frame can reach nothing any more.
  for (input_context* c = contexts; c;) {
    // next is read first because free_context deletes c.
    input_context* next = c->next;
    if (c->holder && KX_lies_under(c->holder, frame)) {
      free_context(c);
    } else if (c->top == frame) {
      c->top = nullptr;
    }
    c = next;
  }
}

void listen_for_frames() {
  if (listening) return;
  KX_add_frame_unload_listener(forget_frame);
  listening = true;
}

}  // namespace

// Both position forms are set from the same pixels. The driver kind comes from the window's buffer
// id, or 0 without a window.
int KX_pointer_button_event(crt_record* crt, uint8_t held, int x, int y, int margin) {
  if (!crt || !crt->input) return 0;
  pointer.px = x;
  pointer.py = y;
  pointer.fx = static_cast<float>(x);
  pointer.fy = static_cast<float>(y);
  pointer.driver_kind = crt->window ? crt->window->buffer_id : 0;
  return KX_pointer_update(crt->input, held, margin) ? 1 : 0;
}

int KX_pointer_motion_event(input_context* c, uint8_t held, float x, float y, const Matrix_2D* matrix,
                            const int16_t* viewport) {
  if (!c) return 0;
  // A non-finite position is rejected before it touches the shared pointer state.
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  pointer.fx = x;
  pointer.fy = y;
  // Without a matrix and viewport, only the float position changes; the pixel position stays as
  // the last event left it.
  if (matrix && viewport) {
    float tx = x, ty = y;
    KX_prim_transform_point_by(&tx, &ty, matrix);
    if (pointer.driver_kind == kNormalisedDriver) {
      // -1..1 maps onto viewport[0]..viewport[1]. For example, with a viewport from 0 to 200, tx =
      // 0 gives 100.
      tx = (tx + 1.0f) * static_cast<float>(viewport[1] - viewport[0]) / 2.0f + viewport[0];
      ty = (ty + 1.0f) * static_cast<float>(viewport[3] - viewport[2]) / 2.0f + viewport[2];
    }
    if (!std::isfinite(tx) || !std::isfinite(ty)) return 0;
    // The hit test reads the position in pixels, as a button event gives it.
    pointer.fx = clamp(tx, -1e9f, 1e9f);
    pointer.fy = clamp(ty, -1e9f, 1e9f);
    pointer.px = static_cast<int>(pointer.fx);
    pointer.py = static_cast<int>(pointer.fy);
  }
  // The drag margin is fixed at 2 for motion events.
  return KX_pointer_update(c, held, 2) ? 1 : 0;
}

void KX_init_input_context(crt_record* crt) {
  // A CRT gets at most one context; a second init does nothing.
  if (!crt || crt->input) return;
  listen_for_frames();
  auto* c = mem_new<input_context>();
  c->top = crt;
  c->next = contexts;
  contexts = c;
  crt->input = c;
}

void KX_free_input_context(crt_record* crt) {
  if (!crt || !crt->input) return;
  free_context(crt->input);
  crt->input = nullptr;
}

input_context* KX_new_object_input_context(gobject* holder) {
  if (!holder) return nullptr;
  listen_for_frames();
  // top starts null, so hit_test finds nothing until the holder sets it.
  auto* c = mem_new<input_context>();
  c->holder = holder;
  c->next = contexts;
  contexts = c;
  return c;
}

const class_behaviour* KX_class_behaviour(class_code code) { return behaviour_of(KX_find_class(code)); }

int32_t KX_class_input_defined(class_code code) { return KX_class_behaviour(code) ? 1 : 0; }

const class_behaviour* KX_object_behaviour(const gobject* object) { return row_of(object); }

void KX_pointer_forget_object(gobject* object) {
  if (!object) return;
  gnode* top = object;
  while (top->parent) top = top->parent;
  if (KX_is_crt(top)) {
    // Every context: a Cursor's own may hold the object too.
    for (input_context* c = contexts; c; c = c->next) {
      if (c->current == object) c->current = nullptr;
      if (c->grab && c->grab->object == object) c->grab = nullptr;
      if (input_record* r = record_of(c, object)) drop_record(c, r);
    }
  }
  KX_help_forget(object);
}

void Define_Class_Input_Behaviour(const char* name, int32_t code, int32_t grab, int32_t notify, int32_t active,
                                  int32_t end) {
  // Masks are cut to the six event bits before being traced and stored; 0x7F is traced as 0x3F.
  const auto g = static_cast<uint16_t>(grab & kEventBits), n = static_cast<uint16_t>(notify & kEventBits);
  const auto a = static_cast<uint16_t>(active & kEventBits), e = static_cast<uint16_t>(end & kEventBits);
  const bool known = code >= 0 && code < static_cast<int32_t>(sizeof p_names / sizeof p_names[0]);
  if (KX_logic_traced()) {
    KX_PRINT_TRACE("Define_Class_Input_Behaviour(\"%s\", %s, 0x%X, 0x%X, 0x%X, 0x%X)\n", name ? name : "",
                   p_names[known ? code : kUnknownPCode], g, n, a, e);
  }
  // Codes outside the table, or the unknown code itself, look up no class.
  const class_record* cls = known && code != kUnknownPCode ? class_of_input_code(code) : nullptr;
  // Only classes that already take pointer input and have a redefinition cell are changed. A code
  // with no class, or a class with no row, changes nothing.
  if (!behaviour_of(cls) || !cls->input_redefined) return;
  *cls->input_redefined =
      class_behaviour{static_cast<uint16_t>(g & kGrabBits), static_cast<uint16_t>(n & kGrabBits), a, e, 1};
}

void KX_pointer_reset_for_tests() {
  for (size_t i = 0; i < KX_class_count; ++i) {
    // Redefinitions are cleared; contexts are left in place.
    if (class_behaviour* cell = KX_class_table[i]->input_redefined) *cell = class_behaviour{};
  }
  while (input_record* r = free_records) {
    free_records = r->next;
    mem_delete(r);
  }
  pointer = pointer_position{};
}

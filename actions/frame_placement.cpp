#include "actions/frame_placement.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "channels/comm/ar_forward.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

constexpr int32_t MAX_LEVEL = 255;

frame_instance* next_of(frame_instance* f) { return static_cast<frame_instance*>(f->next_sibling); }

// The list that holds frames of that kind; null for kinds no list holds.
frame_list* list_of(crt_record* crt, uint32_t kind) {
  switch (kind) {
    case FOREGROUND_FRAME:
      return &crt->foreground;
    case MAP_FRAME:
    case RASTER_FRAME:
      return &crt->maps;
    case FIXED_ICON_FRAME:
    case ROTATING_ICON_FRAME:
      return &crt->icons;
    default:
      return nullptr;
  }
}

void insert_after(frame_list* list, frame_instance* at, frame_instance* f) {
  frame_instance* next = next_of(at);
  f->previous = at;
  f->next_sibling = next;
  at->next_sibling = f;
  if (next) {
    next->previous = f;
  } else {
    list->tail = f;
  }
}

void insert_at_head(frame_list* list, frame_instance* f) {
  f->previous = nullptr;
  f->next_sibling = list->head;
  if (list->head) {
    list->head->previous = f;
  } else {
    list->tail = f;
  }
  list->head = f;
}

void insert_before(frame_list* list, frame_instance* at, frame_instance* f) {
  if (at->previous) {
    insert_after(list, at->previous, f);
  } else {
    insert_at_head(list, f);
  }
}

// The frame goes at the end of its level's run, walking up from the tail.
void insert_frame_by_level(frame_list* list, frame_instance* f) {
  frame_instance* at = list->tail;
  while (at && at->level < f->level) at = at->previous;
  if (at) {
    insert_after(list, at, f);
  } else {
    insert_at_head(list, f);
  }
}

// The angle within one turn, 0..3599 tenths of a degree.
int16_t normalised_tenths(int32_t angle) {
  int32_t r = angle % 3600;
  if (r < 0) r += 3600;
  return static_cast<int16_t>(r);
}

// The frame-form routines that need the CRT as well as the frame take their
// own steps: the CRT is looked up first, then the frame on it.
struct crt_and_frame {
  crt_record* crt = nullptr;
  frame_instance* frame = nullptr;
};

crt_and_frame look_up_crt_and_frame(const ar_value* args) {
  crt_and_frame found;
  found.crt = static_cast<crt_record*>(KX_find_object(args[0].text, "", KX_CLASS_CRT));
  if (!found.crt) return found;
  found.frame = static_cast<frame_instance*>(KX_find_object(args[0].text, args[1].text, KX_CLASS_FRAME));
  if (!found.frame) found.crt = nullptr;
  return found;
}

// Forwarding, collections and trace as the dispatcher runs them; false when
// the call was handled (elsewhere, or for each member of a collection).
bool shared_steps(ar_call& c) {
  const ar_row& row = *c.row;
  if ((row.flags & AR_FORWARDS) && (KX_forward_ar_call(row, c.args) & 0xFF)) return false;
  if (KX_ar_expand(row, c.args, c.from_peer)) return false;
  return true;
}

const char* kind_name(int32_t kind, std::string& number) {
  switch (kind) {
    case FOREGROUND_FRAME:
      return "FOREGROUND_FRAME";
    case MAP_FRAME:
      return "MAP_FRAME";
    case FIXED_ICON_FRAME:
      return "FIXED_ICON_FRAME";
    case ROTATING_ICON_FRAME:
      return "ROTATING_ICON_FRAME";
    case RASTER_FRAME:
      return "RASTER_FRAME";
    default:
      number = std::to_string(kind);
      return number.c_str();
  }
}

// The level routines print the kind by name: the trace gets the arguments
// with the kind as a text.
void trace_with_kind_name(const ar_row& row, const ar_value* args) {
  if (!KX_ar_trace_on(row)) return;
  const int count = ar_arg_count(row);
  ar_row shown{};
  ar_value values[AR_MAX_ARGS];
  std::string number;
  for (int i = 0; i < count; ++i) {
    shown.args[i] = row.args[i];
    values[i] = args[i];
  }
  shown.args[count - 1] = {"kind", ar_type::text};
  values[count - 1].text = kind_name(args[count - 1].i, number);
  KX_print_trace_prefix();
  const std::string line = KX_ar_format(kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format), shown, values);
  if (msg_trace_hook) msg_trace_hook("%s", line.c_str());
}

enum vpl_routine { ROTATE, SCALE, MOVE };

void bad_level(vpl_routine r) {
  switch (r) {
    case ROTATE:
      KX_MSG_ERROR(19, 3, "Rotate_VPL : Invalid visual priority level\n");
      break;
    case SCALE:
      KX_MSG_ERROR(19, 5, "Scale_VPL : Invalid visual priority level\n");
      break;
    case MOVE:
      KX_MSG_ERROR(19, 7, "Move_VPL : Invalid visual priority level\n");
      break;
  }
}

void bad_kind(vpl_routine r) {
  switch (r) {
    case ROTATE:
      KX_MSG_ERROR(19, 4, "Rotate_VPL : Invalid frame type");
      break;
    case SCALE:
      KX_MSG_ERROR(19, 6, "Scale_VPL : Invalid frame type");
      break;
    case MOVE:
      KX_MSG_ERROR(19, 8, "Move_VPL : Invalid frame type");
      break;
  }
}

// Rotate_VPL, Scale_VPL and Move_VPL: the arguments after the CRT name are
// the routine's values, then first level, last level and kind.
intptr_t level_range(ar_call& c, vpl_routine r, int values) {
  if (!shared_steps(c)) return 0;
  trace_with_kind_name(*c.row, c.args);
  const int32_t first = c.args[1 + values].i, last = c.args[2 + values].i;
  const auto kind = static_cast<uint32_t>(c.args[3 + values].i);
  if (first < 0 || first > MAX_LEVEL || last < 0 || last > MAX_LEVEL || first < last) {
    bad_level(r);
    return 0;
  }
  if (r != ROTATE && !KX_ar_finite(c.row->name, {c.args[1].f, c.args[2].f})) return 0;
  auto* crt = static_cast<crt_record*>(KX_ar_lookup(*c.row, c.args));
  if (!crt) return 0;
  frame_list* list = list_of(crt, kind);
  if (!list) {
    bad_kind(r);
    return 0;
  }
  for (frame_instance* f = list->head; f && f->level >= last;) {
    // The transform may redraw, never relink: the next link is read first
    // all the same.
    frame_instance* next = next_of(f);
    if (f->level <= first && KX_frame_base_kind(f) == kind) {
      switch (r) {
        case ROTATE:
          KX_set_frame_transform(f, KX_FRAME_ROTATION, normalised_tenths(c.args[1].i), 1.0f, 1.0f, 0, 0);
          break;
        case SCALE:
          KX_set_frame_transform(f, KX_FRAME_SCALE_X | KX_FRAME_SCALE_Y, 0, c.args[1].f, c.args[2].f, 0, 0);
          break;
        case MOVE:
          KX_set_frame_transform(f, KX_FRAME_X | KX_FRAME_Y, 0, 1.0f, 1.0f, c.args[1].f, c.args[2].f);
          break;
      }
    }
    f = next;
  }
  return 0;
}

frame_instance* frame_of(ar_call& c) { return static_cast<frame_instance*>(c.object); }

}  // namespace

intptr_t ar_scale_frame(ar_call& c) {
  const float sx = c.args[2].f, sy = c.args[3].f;
  if (!KX_ar_finite("Scale_Frame", {sx, sy})) return 0;
  KX_set_frame_transform(frame_of(c), KX_FRAME_SCALE_X | KX_FRAME_SCALE_Y, 0, sx, sy, 0, 0);
  return 0;
}

intptr_t ar_rotate_frame(ar_call& c) {
  KX_set_frame_transform(frame_of(c), KX_FRAME_ROTATION, normalised_tenths(c.args[2].i), 1.0f, 1.0f, 0, 0);
  return 0;
}

intptr_t ar_rotate_frame_float(ar_call& c) {
  const float degrees = c.args[2].f;
  const float t = degrees * 10.0f;
  if (!std::isfinite(t)) {
    KX_PRINT_ERROR("Run error : Rotate_Frame_Float: %f is not a usable angle\n", static_cast<double>(degrees));
    return 0;
  }
  // fmod is exact where t - 3600 * trunc(t / 3600) loses the remainder to
  // rounding once t is large.
  float r = std::fmod(t, 3600.0f);
  if (r < 0) r += 3600.0f;
  auto tenths = static_cast<int16_t>(r);  // 0 <= r <= 3600
  if (tenths >= 3600) tenths = 0;
  KX_set_frame_transform(frame_of(c), KX_FRAME_ROTATION, tenths, 1.0f, 1.0f, 0, 0);
  return 0;
}

intptr_t ar_set_frame_vpl(ar_call& c) {
  if (!shared_steps(c)) return 0;
  KX_ar_trace(*c.row, c.args);
  const int32_t level = c.args[2].i;
  if (level < 0 || level > MAX_LEVEL) {
    KX_MSG_ERROR(19, 2, "Set_Frame_VPL : Invalid visual priority level\n");
    return 0;
  }
  crt_and_frame found = look_up_crt_and_frame(c.args);
  if (!found.crt) return 0;
  frame_list* list = list_of(found.crt, KX_frame_base_kind(found.frame));
  if (!list) return 0;
  found.frame->level = level;
  KX_unlink_frame(found.crt, found.frame);
  insert_frame_by_level(list, found.frame);
  KX_set_gnode_dirty(found.crt, KX_REDRAW_ERASE);
  return 0;
}

intptr_t ar_pop_frame(ar_call& c) {
  if (!shared_steps(c)) return 0;
  KX_ar_trace(*c.row, c.args);
  crt_and_frame found = look_up_crt_and_frame(c.args);
  if (!found.crt) return 0;
  frame_instance* f = found.frame;
  frame_list* list = list_of(found.crt, KX_frame_base_kind(f));
  if (!list || (list->head == f && list->tail == f)) return 0;
  frame_instance* next = next_of(f);
  if (!next || next->level != f->level) return 0;
  KX_unlink_frame(found.crt, f);
  frame_instance* at = next;
  while (next_of(at) && next_of(at)->level == f->level) at = next_of(at);
  insert_after(list, at, f);
  KX_set_gnode_dirty(found.crt, KX_REDRAW_ERASE);
  return 0;
}

intptr_t ar_push_frame(ar_call& c) {
  if (!shared_steps(c)) return 0;
  KX_ar_trace(*c.row, c.args);
  crt_and_frame found = look_up_crt_and_frame(c.args);
  if (!found.crt) return 0;
  frame_instance* f = found.frame;
  frame_list* list = list_of(found.crt, KX_frame_base_kind(f));
  if (!list || (list->head == f && list->tail == f)) return 0;
  frame_instance* previous = f->previous;
  if (!previous || previous->level != f->level) return 0;
  KX_unlink_frame(found.crt, f);
  frame_instance* at = previous;
  while (at->previous && at->previous->level == f->level) at = at->previous;
  insert_before(list, at, f);
  KX_set_gnode_dirty(found.crt, KX_REDRAW_ERASE);
  return 0;
}

intptr_t ar_pop_foreground(ar_call& c) {
  auto* crt = static_cast<crt_record*>(c.object);
  if (crt->foreground_below != 1) return 0;
  crt->foreground_below = 0;
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
  return 0;
}

intptr_t ar_push_foreground(ar_call& c) {
  auto* crt = static_cast<crt_record*>(c.object);
  if (crt->foreground_below != 0) return 0;
  crt->foreground_below = 1;
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
  return 0;
}

intptr_t ar_rotate_vpl(ar_call& c) { return level_range(c, ROTATE, 1); }
intptr_t ar_scale_vpl(ar_call& c) { return level_range(c, SCALE, 2); }
intptr_t ar_move_vpl(ar_call& c) { return level_range(c, MOVE, 2); }

intptr_t ar_swap_frame(ar_call& c) {
  auto* f1 = frame_of(c);
  auto* f2 = static_cast<frame_instance*>(KX_find_object(c.args[0].text, c.args[2].text, KX_CLASS_FRAME));
  if (!f2) return 0;
  node_transform& t1 = f1->frame_transform;
  node_transform& t2 = f2->frame_transform;
  std::swap(t1.x, t2.x);
  std::swap(t1.y, t2.y);
  t1.flags |= KX_TRANSFORM_TRANSLATE;
  t2.flags |= KX_TRANSFORM_TRANSLATE;
  KX_set_gnode_dirty(f1, KX_REDRAW_FULL_UPDATE);
  KX_set_gnode_dirty(f2, KX_REDRAW_FULL_UPDATE);
  return 0;
}

namespace {

void position_of(const gobject* o, float& x, float& y) {
  const auto* desc = static_cast<const object_desc*>(o->descriptor);
  x = desc ? desc->origin_x : 0.0f;
  y = desc ? desc->origin_y : 0.0f;
}

// A translation record of the object's frame: it goes with the frame. An
// object outside any frame (a root CRT) has no pool to keep one in.
node_transform* new_translation(gobject* o) {
  if (!o->frame) return nullptr;
  auto* t = static_cast<node_transform*>(KX_frame_alloc(o->frame, sizeof(node_transform)));
  if (t) *t = KX_identity_transform;
  o->transform = t;
  return t;
}

}  // namespace

intptr_t ar_swap_object(ar_call& c) {
  gobject* o1 = c.object;
  gobject* o2 = KX_find_object(c.args[0].text, c.args[2].text, KX_CLASS_ANY);
  if (!o2) return 0;
  float x1, y1, x2, y2;
  position_of(o1, x1, y1);
  position_of(o2, x2, y2);
  // A new record is the identity, so one rule serves both cases; neither
  // object moves unless both have a record.
  node_transform* t1 = o1->transform ? o1->transform : new_translation(o1);
  node_transform* t2 = o2->transform ? o2->transform : new_translation(o2);
  if (!t1 || !t2) return 0;
  const float a = t1->x, b = t1->y;
  t1->x = x2 - x1 + t2->x;
  t1->y = y2 - y1 + t2->y;
  t2->x = x1 - x2 + a;
  t2->y = y1 - y2 + b;
  t1->flags |= KX_TRANSFORM_TRANSLATE;
  t2->flags |= KX_TRANSFORM_TRANSLATE;
  KX_set_gnode_dirty(o1, KX_REDRAW_FULL_UPDATE);
  KX_set_gnode_dirty(o2, KX_REDRAW_FULL_UPDATE);
  return 0;
}

void Scale_Frame(const char* crt, const char* frame, float scale_x, float scale_y) {
  return AR_CALL(Scale_Frame, crt, frame, scale_x, scale_y);
}

void Rotate_Frame(const char* crt, const char* frame, int16_t angle) {
  return AR_CALL(Rotate_Frame, crt, frame, angle);
}

void Rotate_Frame_Float(const char* crt, const char* frame, float degrees) {
  return AR_CALL(Rotate_Frame_Float, crt, frame, degrees);
}

void Set_Frame_VPL(const char* crt, const char* frame, int32_t level) {
  return AR_CALL(Set_Frame_VPL, crt, frame, level);
}

void Pop_Frame(const char* crt, const char* frame) { return AR_CALL(Pop_Frame, crt, frame); }

void Push_Frame(const char* crt, const char* frame) { return AR_CALL(Push_Frame, crt, frame); }

void Pop_Foreground(const char* crt) { return AR_CALL(Pop_Foreground, crt); }

void Push_Foreground(const char* crt) { return AR_CALL(Push_Foreground, crt); }

void Rotate_VPL(const char* crt, int16_t angle, int32_t first, int32_t last, int32_t kind) {
  return AR_CALL(Rotate_VPL, crt, angle, first, last, kind);
}

void Scale_VPL(const char* crt, float scale_x, float scale_y, int32_t first, int32_t last, int32_t kind) {
  return AR_CALL(Scale_VPL, crt, scale_x, scale_y, first, last, kind);
}

void Move_VPL(const char* crt, float x, float y, int32_t first, int32_t last, int32_t kind) {
  return AR_CALL(Move_VPL, crt, x, y, first, last, kind);
}

void Swap_Frame(const char* crt, const char* frame1, const char* frame2) {
  return AR_CALL(Swap_Frame, crt, frame1, frame2);
}

void Swap_Object(const char* frame, const char* object1, const char* object2) {
  return AR_CALL(Swap_Object, frame, object1, object2);
}

/*
 * Carries out the frame placement routines behind the public wrappers at the end of the file, each
 * of which passes its arguments to AR_CALL under the row of the same name. The handlers that read
 * a CRT and frame name themselves, and the level-range handlers, first run shared_steps for
 * forwarding and collections, then trace, then check their numbers, and only then look up objects,
 * so a bad level is reported without any lookup. Rotate_VPL, Scale_VPL and Move_VPL share
 * level_range, which hands one transform to KX_set_level_range_transform with flags naming the
 * fields to set. The single-frame routines use KX_set_frame_transform the same way.
 */
#include "actions/frame_placement.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "channels/comm/ar_forward.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

// Levels 0 through 255 are accepted and 256 is refused, by both ar_set_frame_vpl and level_range.
constexpr int32_t MAX_LEVEL = 255;

// The angle within one turn, 0..3599 tenths of a degree.
int16_t normalised_tenths(int32_t angle) {
  // % keeps the sign of angle, so the next line lifts a negative remainder into range: -10 gives
  // -10 and then 3590, and -32768 gives -368 and then 3232.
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
  // The CRT is looked up with an empty second name before the frame, so for an unknown CRT only
  // the CRT lookup reports.
  found.crt = KX_as_crt(KX_find_object(args[0].text, "", KX_CLASS_CRT));
  if (!found.crt) return found;
  found.frame = KX_as_frame(KX_find_object(args[0].text, args[1].text, KX_CLASS_FRAME));
  // A missing frame clears crt as well, so callers test only crt before using both pointers.
  if (!found.frame) found.crt = nullptr;
  return found;
}

// Forwarding, collections and trace as the dispatcher runs them; false when
// the call was handled (elsewhere, or for each member of a collection).
bool shared_steps(ar_call& c) {
  const ar_row& row = *c.row;
  // Only rows flagged AR_FORWARDS are offered to KX_forward_ar_call; a nonzero low byte of its
  // result means the call was taken elsewhere and nothing more is done here.
  if ((row.flags & AR_FORWARDS) && (KX_forward_ar_call(row, c.args) & 0xFF)) return false;
  // When KX_ar_expand reports true it has already run the call for the members of a collection, so
  // the caller must not act on the name itself.
  if (KX_ar_expand(row, c.args, c.from_peer)) return false;
  return true;
}

// number is the caller's buffer: for an unknown kind the returned pointer points into it, so it
// must live as long as the result is used; kind 6, for example, comes back as "6".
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
  // shown is a copy of the row's argument descriptions in which only the last one is retyped, so
  // the row itself stays unchanged for later calls.
  ar_row shown{};
  ar_value values[AR_MAX_ARGS];
  std::string number;
  for (int i = 0; i < count; ++i) {
    shown.args[i] = row.args[i];
    values[i] = args[i];
  }
  // The kind is the last argument of every level routine, so the last slot becomes a text named
  // kind that carries the name from kind_name.
  shown.args[count - 1] = {"kind", ar_type::text};
  values[count - 1].text = kind_name(args[count - 1].i, number);
  KX_print_trace_prefix();
  const std::string line = KX_ar_format(kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format), shown, values);
  if (msg_trace_hook) msg_trace_hook("%s", line.c_str());
}

// Picks the message numbers in bad_level and bad_kind and which transform fields level_range sets.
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
  // A forwarded or expanded call ends here, with no trace or checks in this call.
  if (!shared_steps(c)) return 0;
  trace_with_kind_name(*c.row, c.args);
  // The indices shift with values: for Rotate_VPL (1 value) first, last and kind are args 2, 3 and
  // 4; for Scale_VPL and Move_VPL (2 values) they are args 3, 4 and 5.
  const int32_t first = c.args[1 + values].i, last = c.args[2 + values].i;
  const auto kind = static_cast<uint32_t>(c.args[3 + values].i);
  // first is the upper level and last the lower one, so first < last is refused: levels 10 and 20
  // are an error, while 20 and 10 cover levels 10 through 20.
  if (first < 0 || first > MAX_LEVEL || last < 0 || last > MAX_LEVEL || first < last) {
    bad_level(r);
    return 0;
  }
  // Only the float values of Scale_VPL and Move_VPL are checked for NaN and infinity; Rotate_VPL's
  // angle is an integer.
  if (r != ROTATE && !KX_ar_finite(c.row->name, {c.args[1].f, c.args[2].f})) return 0;
  // The CRT lookup comes after every number check, so bad numbers are reported whether or not the
  // CRT exists.
  crt_record* crt = KX_as_crt(KX_ar_lookup(*c.row, c.args));
  if (!crt) return 0;
  bool known = false;
  switch (r) {
    case ROTATE:
      known = KX_set_level_range_transform(crt, kind, first, last, KX_FRAME_ROTATION, normalised_tenths(c.args[1].i),
                                           1.0f, 1.0f, 0, 0);
      break;
    case SCALE:
      known = KX_set_level_range_transform(crt, kind, first, last, KX_FRAME_SCALE_X | KX_FRAME_SCALE_Y, 0,
                                           c.args[1].f, c.args[2].f, 0, 0);
      break;
    case MOVE:
      known = KX_set_level_range_transform(crt, kind, first, last, KX_FRAME_X | KX_FRAME_Y, 0, 1.0f, 1.0f,
                                           c.args[1].f, c.args[2].f);
      break;
  }
  // A false result means KX_set_level_range_transform did not know the kind, as with 5 or -1.
  if (!known) bad_kind(r);
  return 0;
}

frame_instance* frame_of(ar_call& c) { return KX_as_frame(c.object); }

}  // namespace

intptr_t ar_scale_frame(ar_call& c) {
  const float sx = c.args[2].f, sy = c.args[3].f;
  // NaN or infinite scales are refused before any change, so the frame keeps its scales.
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
  // Degrees become tenths before the check, so a finite angle whose product overflows, such as
  // 3.0e38, becomes infinite and is refused as well.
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
  // Adding 3600 to a tiny negative remainder can round to exactly 3600: -0.00001 degrees gives
  // -0.0001 tenths, and -0.0001 + 3600 is 3600 in float, which is a full turn and so becomes 0.
  if (tenths >= 3600) tenths = 0;
  KX_set_frame_transform(frame_of(c), KX_FRAME_ROTATION, tenths, 1.0f, 1.0f, 0, 0);
  return 0;
}

intptr_t ar_set_frame_vpl(ar_call& c) {
  if (!shared_steps(c)) return 0;
  KX_ar_trace(*c.row, c.args);
  const int32_t level = c.args[2].i;
  // The level is checked before either lookup, so an out-of-range level is the only message even
  // when the names are unknown.
  if (level < 0 || level > MAX_LEVEL) {
    KX_MSG_ERROR(19, 2, "Set_Frame_VPL : Invalid visual priority level\n");
    return 0;
  }
  crt_and_frame found = look_up_crt_and_frame(c.args);
  if (found.crt) KX_set_frame_level(found.crt, found.frame, level);
  return 0;
}

intptr_t ar_push_or_pop_frame(ar_call& c) {
  if (!shared_steps(c)) return 0;
  KX_ar_trace(*c.row, c.args);
  crt_and_frame found = look_up_crt_and_frame(c.args);
  // The row id picks the direction: AR_Push_Frame pushes, and any other row that reaches here
  // pops.
  if (found.crt) (c.row->id == AR_Push_Frame ? KX_push_frame : KX_pop_frame)(found.crt, found.frame);
  return 0;
}

intptr_t ar_push_or_pop_foreground(ar_call& c) {
  // Push passes true and Pop passes false; the call's object is taken as a CRT.
  KX_set_foreground_below(KX_as_crt(c.object), c.row->id == AR_Push_Foreground);
  return 0;
}

// The last argument counts the routine's values that come before first, last and kind.
intptr_t ar_rotate_vpl(ar_call& c) { return level_range(c, ROTATE, 1); }
intptr_t ar_scale_vpl(ar_call& c) { return level_range(c, SCALE, 2); }
intptr_t ar_move_vpl(ar_call& c) { return level_range(c, MOVE, 2); }

intptr_t ar_swap_frame(ar_call& c) {
  // The second frame is looked up on the CRT named by args[0], using the name in args[2]; the
  // first frame is the call's own object.
  frame_instance* other = KX_as_frame(KX_find_object(c.args[0].text, c.args[2].text, KX_CLASS_FRAME));
  if (other) KX_swap_frame_positions(frame_of(c), other);
  return 0;
}

intptr_t ar_swap_object(ar_call& c) {
  // The second object may be of any class, and args[0] here is the frame name.
  gobject* other = KX_find_object(c.args[0].text, c.args[2].text, KX_CLASS_ANY);
  if (other) KX_swap_object_positions(c.object, other);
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

#include "actions/plug_connection.h"

#include <climits>
#include <cmath>
#include <cstdarg>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "channels/comm/ar_forward.h"
#include "channels/table/channel.h"
#include "display/model/gnode.h"
#include "display/plugs/plugs.h"
#include "support/util/msg.h"

namespace {

// The plug through which a CRT takes Load Frame requests: a request block is
// not a channel member, so it is never connected from here.
constexpr int32_t LOAD_FRAME_PLUG = -17;
constexpr int32_t MAX_DIMENSIONS = 3;

// Failed member calls while a connect routine runs for a collection: the
// collection call fails when any member did.
int member_failures = 0;

int32_t refuse_dimensions(long long count) {
  KX_MSG_ERROR(38, 2, "Connect_Plug : Number of dimensions is invalid [%d].\n",
               static_cast<int>(count > INT_MAX ? INT_MAX : count < INT_MIN ? INT_MIN : count));
  KX_ar_set_sim_error(6);
  return -1;
}

// The work after forwarding and expansion: trace, plug check, lookup,
// locating the element and the connection.
int32_t connect(ar_call& c, int32_t dimensions, int32_t* index) {
  const ar_row& row = *c.row;
  KX_ar_trace(row, c.args);
  const int32_t plug = c.args[2].i;
  if (plug == LOAD_FRAME_PLUG) {
    KX_MSG_ERROR(38, 7, "%s: Cannot connect plug.\n", row.name);
    return -1;
  }
  gobject* object = KX_ar_lookup(row, c.args);
  if (!object) return -1;
  Chan_Record* channel = nullptr;
  const Chan_Member_Row* member = nullptr;
  int32_t byte_offset = 0;
  const int32_t elements = KX_locate_chan_member(object->frame, row.name, c.args[3].text, c.args[4].text,
                                                 dimensions, index, &channel, &member, &byte_offset);
  if (elements < 0 || !channel || !member) return -1;
  if (!KX_connect_plug(object, plug, member->type, elements, channel, byte_offset, 1.0f, 0.0f)) {
    KX_MSG_ERROR(38, 7, "%s: Cannot connect plug.\n", row.name);
    return -1;
  }
  return 0;
}

// The steps of every connect routine, in their order.
intptr_t connect_steps(ar_call& c, int32_t dimensions, const int32_t* given) {
  const ar_row& row = *c.row;
  if (dimensions < 0 || dimensions > MAX_DIMENSIONS) return refuse_dimensions(dimensions);
  if (KX_forward_ar_call(row, c.args) & 0xFF) return 0;
  const int saved = member_failures;
  member_failures = 0;
  if (KX_ar_expand(row, c.args, c.from_peer)) {
    const bool failed = member_failures > 0;
    member_failures = saved;
    return failed ? -1 : 0;
  }
  member_failures = saved;
  // The locator may rewrite the indices (one index of a 3-D member).
  int32_t index[MAX_DIMENSIONS] = {0, 0, 0};
  for (int32_t k = 0; k < dimensions; ++k) index[k] = given[k];
  const int32_t result = connect(c, dimensions, index);
  if (result < 0) ++member_failures;
  return result;
}

// The indices after the index word of the variadic form; false after the
// message when the count is refused.
bool read_indices(int32_t word, va_list& ap, ar_indices& out) {
  out = {};
  if (word >= 0) {
    out.count = 1;
    out.index[0] = word;
    return true;
  }
  const long long count = -static_cast<long long>(word);
  if (count > MAX_DIMENSIONS) {
    refuse_dimensions(count);
    return false;
  }
  out.count = static_cast<int32_t>(count);
  for (int32_t k = 0; k < out.count; ++k) out.index[k] = va_arg(ap, int32_t);
  return true;
}

}  // namespace

int32_t Connect_Plug(const char* frame, const char* object, int32_t plug, const char* channel,
                     const char* member, int32_t index, ...) {
  ar_indices indices;
  va_list ap;
  va_start(ap, index);
  const bool usable = read_indices(index, ap, indices);
  const int32_t further = usable ? va_arg(ap, int32_t) : 0;
  va_end(ap);
  if (!usable) return -1;
  ar_value a[] = {{.text = frame},  {.text = object},      {.i = plug}, {.text = channel},
                  {.text = member}, {.data = &indices}, {.i = further}};
  return static_cast<int32_t>(KX_call_ar(AR_Connect_Plug, a));
}

int32_t Connect_Plug1(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i) {
  return AR_CALL(Connect_Plug1, frame, object, plug, channel, member, i);
}

int32_t Connect_Plug2(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i, int32_t j) {
  return AR_CALL(Connect_Plug2, frame, object, plug, channel, member, i, j);
}

int32_t Connect_Plug3(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i, int32_t j, int32_t k) {
  return AR_CALL(Connect_Plug3, frame, object, plug, channel, member, i, j, k);
}

void Disconnect_Plug(const char* frame, const char* object, int32_t plug) {
  return AR_CALL(Disconnect_Plug, frame, object, plug);
}

void Set_Plug_Connection(const char* frame, const char* object, int32_t plug, int32_t flags,
                         float scale, float offset, int32_t period) {
  return AR_CALL(Set_Plug_Connection, frame, object, plug, flags, scale, offset, period);
}

void Turn_Object(const char* path, int16_t state) { return AR_CALL(Turn_Object, path, state); }

intptr_t ar_connect_plug(ar_call& c) {
  const auto* indices = static_cast<const ar_indices*>(c.args[5].data);
  static const ar_indices none{};
  if (!indices) indices = &none;
  return connect_steps(c, indices->count, indices->index);
}

intptr_t ar_connect_plug1(ar_call& c) {
  const int32_t index[] = {c.args[5].i};
  return connect_steps(c, 1, index);
}

intptr_t ar_connect_plug2(ar_call& c) {
  const int32_t index[] = {c.args[5].i, c.args[6].i};
  return connect_steps(c, 2, index);
}

intptr_t ar_connect_plug3(ar_call& c) {
  const int32_t index[] = {c.args[5].i, c.args[6].i, c.args[7].i};
  return connect_steps(c, 3, index);
}

intptr_t ar_disconnect_plug(ar_call& c) {
  const int32_t plug = c.args[2].i;
  Plug_Entry** list = nullptr;
  if (!KX_get_plug_list(c.object, plug, nullptr, &list)) return 0;
  if (Plug_Entry* entry = KX_find_plug_entry(list, plug, nullptr)) KX_disconnect_plug_entry(c.object, entry);
  return 0;
}

intptr_t ar_set_plug_connection(ar_call& c) {
  gobject* object = c.object;
  const int32_t plug = c.args[2].i;
  const int32_t flags = c.args[3].i;
  const float scale = c.args[4].f;
  const float offset = c.args[5].f;
  const int32_t period = c.args[6].i;
  Plug_Entry** list = nullptr;
  if (!KX_get_plug_list(object, plug, nullptr, &list)) return 0;
  Plug_Entry* entry = KX_find_plug_entry(list, plug, nullptr);
  if (!entry) {
    KX_MSG_ERROR(38, 10, "%s: Cannot locate plug.\n", "Set_Plug_Connection");
    return 0;
  }
  // A value that is not a number would reach the object as one on every
  // receive; the connection keeps what it had.
  auto set_finite = [](const char* what, float value, float& kept) {
    if (std::isfinite(value)) {
      kept = value;
    } else {
      KX_PRINT_ERROR("Run warning : Set_Plug_Connection: %s [%f] is not a finite number, kept [%f]\n", what,
                     static_cast<double>(value), static_cast<double>(kept));
    }
  };
  if (flags & 1) set_finite("scale", scale, entry->scale);
  if (flags & 2) set_finite("offset", offset, entry->offset);
  if (flags & 4) KX_set_plug_period(object, period);
  return 0;
}

intptr_t ar_turn_object(ar_call& c) {
  // A peer's state is a 16-bit word: any value but 0 is on.
  KX_set_plugs_enabled(c.object, static_cast<int16_t>(c.args[1].i) != 0);
  return 0;
}

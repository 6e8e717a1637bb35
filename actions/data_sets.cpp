/*
 * Implements the buffer and data-set routines: each public function forwards to AR_CALL, and each
 * ar_ handler turns the call's ar_values into calls on the buffer, data-set and plot modules,
 * returning any new handle as its result. Handles travel as int32_t and are read back as uint32_t.
 * ar_attach_data_set also serves Detach and ar_drive_data_set_add_data also serves Modify, telling
 * the cases apart by c.row->id. The *_word functions give the traces names for coded arguments.
 */
#include "actions/data_sets.h"

#include <initializer_list>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/collections.h"
#include "actions/core/dispatch.h"
#include "display/classes/plot/plot.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "support/data_set/buffer.h"
#include "support/data_set/data_set.h"

namespace {

const char* or_null(const char* t) { return t ? t : "(null)"; }

// Reinterprets the bits, so -1 becomes 4294967295.
uint32_t handle(const ar_value& v) { return static_cast<uint32_t>(v.i); }

// The set's handle comes first and the plot's names after it: the members
// of a collection are visited here, each through the row again.
bool expanded(ar_call& c) {
  // One flag per row id marks a row already expanding, so the per-member calls below run the row
  // plainly instead of expanding again.
  static bool expanding[AR_COUNT];
  if (expanding[c.row->id] || !KX_collection_hook) return false;
  // Expansion happens only when frame.object names a collection with at least one member;
  // otherwise the caller goes on to the plot lookup.
  const std::string name = KX_frame_dot_object(c.args[1].text, c.args[2].text);
  collection_member* member = KX_collection_hook(name.c_str());
  if (!member) return false;
  expanding[c.row->id] = true;
  for (; member; member = member->next) {
    ar_value copy[AR_MAX_ARGS];
    // Every argument is copied and only the frame and object texts are swapped, so each member
    // gets the same set handle.
    for (int i = 0; i < ar_arg_count(*c.row); ++i) copy[i] = c.args[i];
    copy[1].text = member->frame;
    copy[2].text = member->object;
    KX_call_ar_row(*c.row, copy, c.from_peer);
  }
  expanding[c.row->id] = false;
  return true;
}

plot_object* find_plot(const ar_call& c) {
  return KX_find_plot(c.args[1].text, c.args[2].text);
}

}  // namespace

const char* KX_dset_buffer_type_name(int32_t mode) {
  switch (mode) {
    // Codes 1 to 3 have names; any other, including 0, prints as NO_TYPE, whereas an unknown data
    // type or value mode yields null.
    case 1: return "BUFFER_TYPE";
    case 2: return "CONSTANT_TYPE";
    case 3: return "MONOTONE_TYPE";
    default: return "NO_TYPE";
  }
}

const char* KX_dset_data_type_name(int32_t type) {
  switch (type) {
    case 0: return "CHAR_DATA";
    case 1: return "INT_DATA";
    case 2: return "FLOAT_DATA";
    default: return nullptr;
  }
}

const char* KX_dset_value_mode_name(int32_t mode) {
  return mode == 0 ? "ABSOLUTE_VALUES" : mode == 1 ? "RELATIVE_VALUES" : nullptr;
}

const char* KX_dset_link_style_name(int32_t bits) {
  // Only bits 4 and 8 are read; 12 gives both names joined by |, and neither bit gives null.
  const bool drops = bits & 4, fills = bits & 8;
  if (drops && fills) return "USE_DROPLINES | USE_FILLED_AREAS";
  if (drops) return "USE_DROPLINES";
  if (fills) return "USE_FILLED_AREAS";
  return nullptr;
}

int32_t Create_Buffer(int32_t mode, int32_t type, int32_t capacity) {
  return AR_CALL(Create_Buffer, mode, type, capacity);
}

// The traces print the codes by their names.
const char* ar_buffer_type_word(int index, const ar_value* args, char*) {
  // Index 0 is the buffer mode and 1 the data type, shown as (null) when unknown; other indexes
  // get null.
  if (index == 0) return KX_dset_buffer_type_name(args[0].i);
  return index == 1 ? or_null(KX_dset_data_type_name(args[1].i)) : nullptr;
}

const char* ar_link_style_word(int index, const ar_value* args, char*) {
  // Link_Data_Sets' value mode is argument 4 and its style argument 5.
  if (index == 4) return or_null(KX_dset_value_mode_name(args[4].i));
  return index == 5 ? or_null(KX_dset_link_style_name(args[5].i)) : nullptr;
}

intptr_t ar_create_buffer(ar_call& c) {
  return static_cast<int32_t>(buf_create(0, c.args[0].i, c.args[1].i, c.args[2].i));
}

void Delete_Buffer(int32_t buffer) { return AR_CALL(Delete_Buffer, buffer); }

intptr_t ar_delete_buffer(ar_call& c) {
  buf_release(handle(c.args[0]));
  return 0;
}

int32_t Create_Data_Set(int32_t x_hint, int32_t y_hint, int32_t color_hint, int32_t capacity) {
  return AR_CALL(Create_Data_Set, x_hint, y_hint, color_hint, capacity);
}

intptr_t ar_create_data_set(ar_call& c) {
  return static_cast<int32_t>(data_set_create(handle(c.args[0]), handle(c.args[1]), handle(c.args[2]), c.args[3].i));
}

void Delete_Data_Set(int32_t set) { return AR_CALL(Delete_Data_Set, set); }

intptr_t ar_delete_data_set(ar_call& c) {
  data_set_delete(handle(c.args[0]));
  return 0;
}

void Attach_Data_Set(int32_t set, const char* frame, const char* plot) {
  return AR_CALL(Attach_Data_Set, set, frame, plot);
}

void Detach_Data_Set(int32_t set, const char* frame, const char* plot) {
  return AR_CALL(Detach_Data_Set, set, frame, plot);
}

intptr_t ar_attach_data_set(ar_call& c) {
  if (expanded(c)) return 0;
  // Traced after the collection check, so an expanded call traces once per member and not for the
  // collection itself.
  KX_ar_trace(*c.row, c.args);
  plot_object* p = find_plot(c);
  if (!p) return 0;
  const uint32_t set = handle(c.args[0]);
  if (c.row->id == AR_Attach_Data_Set) {
    KX_plot_attach_data_set(p, set);
    // The listener is added only when the handle decodes to a set and this plot has none yet, so
    // attaching twice registers once.
    if (data_set_decode(set) && !data_set_find_listener(set, p)) {
      data_set_add_listener(set, data_set_new_listener(p, KX_plot_data_set_changed));
    }
    return 0;
  }
  // Detach works from the listener: with none for this plot nothing changes; otherwise it is
  // removed and freed before the plot lets the set go.
  data_set_listener* l = data_set_find_listener(set, p);
  if (!l) return 0;
  data_set_remove_listener(set, l);
  data_set_free_listener(l);
  KX_plot_detach_data_set(p, set);
  return 0;
}

int32_t Get_Nbr_Data_Set_Points(int32_t set) { return AR_CALL(Get_Nbr_Data_Set_Points, set); }

intptr_t ar_get_nbr_data_set_points(ar_call& c) { return data_set_capacity(handle(c.args[0])); }

void Reset_Nbr_Data_Set_Points(int32_t set, int32_t count) { return AR_CALL(Reset_Nbr_Data_Set_Points, set, count); }

intptr_t ar_reset_nbr_data_set_points(ar_call& c) {
  data_set_set_count(handle(c.args[0]), c.args[1].i);
  return 0;
}

void Drive_Data_Set_Add_Data(int32_t set, int32_t count, const float* x, const float* y, const int32_t* colors) {
  return AR_CALL(Drive_Data_Set_Add_Data, set, count, x, y, colors);
}

void Drive_Data_Set_Modify_Data(int32_t set, int32_t count, int32_t start, const float* x, const float* y,
                                const int32_t* colors) {
  return AR_CALL(Drive_Data_Set_Modify_Data, set, count, start, x, y, colors);
}

intptr_t ar_drive_data_set_add_data(ar_call& c) {
  const uint32_t set = handle(c.args[0]);
  const int32_t n = c.args[1].i;
  if (c.row->id == AR_Drive_Data_Set_Add_Data) {
    data_set_add_points(set, n, static_cast<const float*>(c.args[2].data), static_cast<const float*>(c.args[3].data),
                        static_cast<const uint32_t*>(c.args[4].data));
  } else {
    // Modify carries its start index in args[2], so its pointers sit one place later than Add's;
    // colors are read as unsigned.
    data_set_modify_points(set, n, c.args[2].i, static_cast<const float*>(c.args[3].data),
                           static_cast<const float*>(c.args[4].data), static_cast<const uint32_t*>(c.args[5].data));
  }
  return 0;
}

void Link_Data_Sets(int32_t set, const char* frame, const char* plot, int32_t other, int32_t value_mode,
                    int32_t style) {
  return AR_CALL(Link_Data_Sets, set, frame, plot, other, value_mode, style);
}

intptr_t ar_link_data_sets(ar_call& c) {
  plot_object* p = find_plot(c);
  if (!p) return 0;
  // No collection expansion here: frame and plot must name a plot directly.
  KX_plot_link_data_sets(p, handle(c.args[0]), handle(c.args[3]), static_cast<uint32_t>(c.args[4].i),
                         static_cast<uint32_t>(c.args[5].i));
  return 0;
}

/*
 * Implements the script routines for object transparency, the colour palette and frame layers.
 * Each public routine hands its arguments to AR_CALL, and the matching ar_ handler reads them back
 * from the ar_call's args and answers the result. Layer handlers share one set of checks: they
 * stop silently when no_frame_layering is set, and otherwise print an error when layering is off
 * or the id is unknown. Create_Layer marks each slot it makes in a shared bitset, and the removal
 * routines only take away marked slots. Most palette and visibility changes refresh the first crt
 * afterwards.
 */
#include "actions/layers.h"

#include <bitset>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/frame_instance.h"
#include "display/frames/named_windows.h"
#include "display/frames/window_crts.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/attr_override.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/events/events.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// The layers Create_Layer made, by slot. The renderer gives slot numbers
// as ids, and the first layer made on a renderer that had none takes slot
// 0, the id the graphics library otherwise keeps as its base layer: the
// routines remove what they made, and only that.
std::bitset<KXGL_LAYER_SLOTS> made;
// Cleared by the first Create_Layer call that gets past the no_frame_layering test, before the
// default window is tried, so a failed window is not tried again on later calls.
bool first_create = true;

// The bounds test comes before the bitset is indexed, so an id of -1 or KXGL_LAYER_SLOTS simply
// answers false.
bool made_here(int32_t id) { return id >= 0 && id < KXGL_LAYER_SLOTS && made[static_cast<size_t>(id)]; }

bool layering_off_silently() { return KX_options.no_frame_layering != 0; }

// The tests most layer routines share, in this order; false after the
// message (none for no_frame_layering).
bool layering_usable(const char* routine) {
  if (layering_off_silently()) return false;
  if (!KX_frame_layering_in_use()) {
    KX_MSG_ERROR(21, 53, "%s: frame layering not in use\n", routine);
    return false;
  }
  return true;
}

// Adds the library's check that the id names an existing layer, after the layering checks, so at
// most one of messages 53 and 54 is printed.
bool layer_usable(const char* routine, int32_t id) {
  if (!layering_usable(routine)) return false;
  if (!kxgl_has_layer(id)) {
    KX_MSG_ERROR(21, 54, "%s: invalid layer id\n", routine);
    return false;
  }
  return true;
}

// Only the first crt is refreshed, and nothing happens when there is none.
void refresh_first_crt() {
  if (crt_record* crt = KX_first_crt()) KX_refresh_crt(crt, 1);
}

// A frame shown on the layer keeps it; false after the message.
bool remove_one(int32_t id) {
  // The in-use test runs first, so a layer still showing a frame is never handed to the library
  // for removal.
  if (KX_layer_in_use(nullptr, static_cast<uint32_t>(id)) || !kxgl_remove_layer_slot(id)) {
    KX_MSG_ERROR(21, 57, "Remove_Layer: unable to remove layer\n");
    return false;
  }
  // The mark is dropped only after the library has removed the slot, so a failed removal leaves
  // the slot recorded.
  if (id >= 0 && id < KXGL_LAYER_SLOTS) made.reset(static_cast<size_t>(id));
  return true;
}

// Completes Create_Layer's open trace line.
void end_create_trace(int32_t id) {
  if (!KX_ar_trace_on(KX_ar_row(AR_Create_Layer))) return;
  // Slot 3, for example, prints as 0x3, and a refusal prints as BL_NO_LAYER.
  if (id == BL_NO_LAYER) {
    KX_PRINT_TRACE("BL_NO_LAYER\n");
  } else {
    KX_PRINT_TRACE("0x%x\n", static_cast<uint32_t>(id));
  }
}

// flag picks the message. The crt is refreshed even when the library refuses, but not when the id
// or layering checks fail.
void set_visible(int32_t id, int32_t flag, const char* routine) {
  if (!layer_usable(routine, id)) return;
  if (!kxgl_set_layer_visible(id, flag)) {
    if (flag) {
      KX_MSG_ERROR(21, 58, "Appear_Layer: unable to make layer appear\n");
    } else {
      KX_MSG_ERROR(21, 59, "Hide_Layer: unable to hide layer\n");
    }
  }
  refresh_first_crt();
}

}  // namespace

// Transparency.

void Set_Transparency(const char* frame, const char* object, int16_t value) {
  return AR_CALL(Set_Transparency, frame, object, value);
}

intptr_t ar_set_transparency(ar_call& c) {
  // The lookup comes first, so that a collection's name is reported as an
  // object not found before its members are processed.
  gobject* object = KX_ar_lookup(*c.row, c.args);
  KX_ar_trace(*c.row, c.args);
  // The range is 0 to 255 inclusive, so 256 or -1 warns and nothing is stored.
  const int32_t value = c.args[2].i;
  if (value < 0 || value > 255) {
    KX_MSG_ERROR(21, 36, "Warning (Set_Transparency) : value is out of range (%d).\n", value);
    return 0;
  }
  // A true answer from KX_ar_expand ends the call here, as does a failed lookup. Both cases come
  // after the range check.
  if (KX_ar_expand(*c.row, c.args, c.from_peer) || !object) return 0;
  KX_store_transparency(object, value);
  // A frame's value is also pushed down to its children.
  if (KX_is_frame(object)) KX_set_children_transparency(object, value);
  return 0;
}

// The palette.

int32_t Modify_Palette(const uint8_t* colours, int32_t first, int32_t count) {
  return AR_CALL(Modify_Palette, colours, first, count);
}

intptr_t ar_modify_palette(ar_call& c) {
  const int32_t count = c.args[2].i;
  if (count <= 0) {
    KX_MSG_ERROR(21, 38, "Warning (Modify_Palette) : number of colors <= 0 or wrong index value.\n");
    return 0;
  }
  // The start index is passed on unchecked; only the count is tested above. The library's answer
  // becomes the routine's result.
  const int32_t result = kxgl_set_palette_colors(c.args[1].i, count, static_cast<const uint8_t*>(c.args[0].data));
  refresh_first_crt();
  return result;
}

int32_t Modify_Color(const uint8_t* colour, int32_t index) { return AR_CALL(Modify_Color, colour, index); }

intptr_t ar_modify_color(ar_call& c) {
  // The trace shows the colour's four bytes, which the row's one argument
  // cannot spell out.
  const auto* colour = static_cast<const uint8_t*>(c.args[0].data);
  const int32_t index = c.args[1].i;
  if (KX_ar_trace_on(*c.row)) {
    KX_print_trace_prefix();
    // The colour pointer is read as four bytes. The trace is printed before the index test, so
    // refused calls are traced too.
    KX_PRINT_TRACE("Modify_Color( %d %d %d %d %d )\n", colour[0], colour[1], colour[2], colour[3], index);
  }
  if (index < 0) {
    KX_MSG_ERROR(21, 39, "Warning (Modify_Color) : index < 0.\n");
    return 0;
  }
  const int32_t result = kxgl_set_color_rgb(colour, index);
  refresh_first_crt();
  return result;
}

void Reset_Palette() { return AR_CALL(Reset_Palette); }

intptr_t ar_reset_palette(ar_call&) {
  // Unlike the other palette routines, no crt refresh follows.
  KX_restore_colormap();
  return 0;
}

int32_t Dim_Colors(int32_t first, int32_t last, float dimming) { return AR_CALL(Dim_Colors, first, last, dimming); }

intptr_t ar_dim_colors(ar_call& c) {
  const int32_t first = c.args[0].i, last = c.args[1].i;
  const float dimming = c.args[2].f;
  // first equal to last is accepted. For example, first 5 and last 2 is refused, and a negative
  // first is refused.
  if (first < 0 || first > last) {
    KX_MSG_ERROR(21, 40, "Warning (Dim_Colors) : Wrong index value.\n");
    return 0;
  }
  // Written so that NaN is refused too.
  if (!(dimming >= 0.0f && dimming <= 100.0f)) {
    KX_MSG_ERROR(21, 41, "Warning (Dim_Colors) : Wrong dimming value.\n");
    return 0;
  }
  const int32_t result = kxgl_dim_colors(first, last, dimming);
  refresh_first_crt();
  return result;
}

// Layers.

int32_t Set_Current_Layer(int32_t id) { return AR_CALL(Set_Current_Layer, id); }

intptr_t ar_set_current_layer(ar_call& c) {
  const int32_t id = c.args[0].i;
  // With no_frame_layering set the answer is 0, whereas a failed check below answers BL_NO_LAYER.
  if (layering_off_silently()) return 0;
  if (!layer_usable("Set_Current_Layer", id)) return BL_NO_LAYER;
  uint32_t previous = 0;
  // Only the second default layer is read, and it is returned as the previous one. All three
  // defaults are then set to the new id.
  KX_get_default_layers(nullptr, &previous, nullptr);
  const auto layer = static_cast<uint32_t>(id);
  KX_set_default_layers(layer, layer, layer);
  return static_cast<int32_t>(previous);
}

int32_t Create_Layer(int32_t priority, int32_t a, int32_t b, int32_t c, int32_t d) {
  return AR_CALL(Create_Layer, priority, a, b, c, d);
}

intptr_t ar_create_layer(ar_call& c) {
  if (layering_off_silently()) return 0;
  if (first_create) {
    first_create = false;
    if (!KX_root_crt) {
      if (KX_trace_logic || KX_trace_logic_full) KX_MSG_TRACE(21, 51, ">>> Creating default window\n");
      Appear_Window("");
      if (!KX_root_crt) {
        KX_MSG_FATAL(21, 52, "Cannot create default root crt window\n");
        return BL_NO_LAYER;
      }
    }
  }
  // The call is traced after the default window is made, so any trace from creating that window
  // comes first.
  KX_ar_trace(*c.row, c.args);
  const int32_t priority = c.args[0].i;
  if (KX_is_rgb_mode()) {
    end_create_trace(BL_NO_LAYER);
    KX_MSG_ERROR(21, 55, "Create_Layer is not available in rgb mode\n");
    return BL_NO_LAYER;
  }
  if (kxgl_layer_priority_used(priority)) {
    // The trace line is ended here too, so that the next line starts on
    // a line of its own.
    end_create_trace(BL_NO_LAYER);
    KX_MSG_ERROR(21, 56, "Create_Layer: priority %d already used buy another layer\n", priority);
    return BL_NO_LAYER;
  }
  // The library answers a slot, -1 without a renderer, and the slot of a
  // layer it already had when it made none: only a new layer counts.
  const int32_t count = kxgl_get_layer_count();
  const int32_t id = kxgl_add_layer(static_cast<uint32_t>(priority));
  // For example, with 2 layers before the call, a returned slot 1 that leaves the count at 2 is an
  // existing layer and is refused.
  if (id < 0 || id >= KXGL_LAYER_SLOTS || id == BL_NO_LAYER || kxgl_get_layer_count() <= count ||
      !kxgl_has_layer(id)) {
    end_create_trace(BL_NO_LAYER);
    return BL_NO_LAYER;
  }
  end_create_trace(id);
  made.set(static_cast<size_t>(id));
  // A successful create turns frame layering on and makes the new layer the default for all three
  // slots.
  KX_set_frame_layering(1);
  const auto layer = static_cast<uint32_t>(id);
  KX_set_default_layers(layer, layer, layer);
  return id;
}

int32_t Modify_Layer(int32_t id, int32_t a, int32_t b, int32_t c) { return AR_CALL(Modify_Layer, id, a, b, c); }

intptr_t ar_modify_layer(ar_call&) { return 0; }

void Remove_Layer(int32_t id) { return AR_CALL(Remove_Layer, id); }

intptr_t ar_remove_layer(ar_call& c) {
  const int32_t id = c.args[0].i;
  if (!layer_usable("Remove_Layer", id)) return 0;
  // The base layer the library made for itself is not the routines' to
  // take away.
  if (!made_here(id)) {
    KX_MSG_ERROR(21, 57, "Remove_Layer: unable to remove layer\n");
    return 0;
  }
  if (!remove_one(id)) return 0;
  // The defaults are cleared only when the removed layer was the second default; otherwise they
  // are left as they were.
  uint32_t animation = 0;
  KX_get_default_layers(nullptr, &animation, nullptr);
  if (animation == static_cast<uint32_t>(id)) KX_set_default_layers(KX_LAYER_NONE, KX_LAYER_NONE, KX_LAYER_NONE);
  return 0;
}

void Remove_Layers() { return AR_CALL(Remove_Layers); }

intptr_t ar_remove_layers(ar_call&) {
  if (!layering_usable("Remove_Layers")) return 0;
  // Slots are visited in ascending order, and the loop stops at the first failed removal, so
  // higher marked slots stay. The default layers are not reset here.
  for (int32_t id = 0; id < KXGL_LAYER_SLOTS; id++) {
    if (made_here(id) && !remove_one(id)) break;
  }
  return 0;
}

void Appear_Layer(int32_t id) { return AR_CALL(Appear_Layer, id); }

intptr_t ar_appear_layer(ar_call& c) {
  set_visible(c.args[0].i, 1, "Appear_Layer");
  return 0;
}

void Hide_Layer(int32_t id) { return AR_CALL(Hide_Layer, id); }

intptr_t ar_hide_layer(ar_call& c) {
  set_visible(c.args[0].i, 0, "Hide_Layer");
  return 0;
}

void Set_Layer_Priority(int32_t id, int32_t priority) { return AR_CALL(Set_Layer_Priority, id, priority); }

intptr_t ar_set_layer_priority(ar_call& c) {
  const int32_t id = c.args[0].i;
  if (!layer_usable("Set_Layer_Priority", id)) return 0;
  // The priority is passed straight to the library, and no crt refresh follows.
  if (!kxgl_set_layer_priority(id, c.args[1].i))
    KX_MSG_ERROR(21, 60, "Set_Layer_Priority: unable to change layer priority\n");
  return 0;
}

void Set_Frame_Layer(const char* crt, const char* frame, int32_t id) {
  return AR_CALL(Set_Frame_Layer, crt, frame, id);
}

intptr_t ar_set_frame_layer(ar_call& c) {
  if (layering_off_silently()) return 0;
  KX_ar_trace(*c.row, c.args);
  // Missing names become empty strings, so the messages print <>.
  const char* crt_name = c.args[0].text ? c.args[0].text : "";
  const char* frame_name = c.args[1].text ? c.args[1].text : "";
  const int32_t id = c.args[2].i;
  if (!layer_usable("Set_Frame_Layer", id)) return 0;
  // The crt is checked on its own first, so a missing crt gets its own message rather than the
  // frame one.
  if (!KX_find_object(crt_name, "", KX_CLASS_CRT)) {
    KX_MSG_ERROR(21, 61, "Set_Frame_Layer: crt <%s> not found\n", crt_name);
    return 0;
  }
  frame_instance* frame = KX_as_frame(KX_find_object(crt_name, frame_name, KX_CLASS_FRAME));
  if (!frame) {
    KX_MSG_ERROR(21, 62, "Set_Frame_Layer: frame <%s> not found\n", frame_name);
    return 0;
  }
  KX_move_frame_to_layer(frame, static_cast<uint32_t>(id));
  return 0;
}

void KX_layers_reset_for_tests() {
  // Only this file's two statics are restored; any layers the library still holds are not touched.
  made.reset();
  first_create = true;
}

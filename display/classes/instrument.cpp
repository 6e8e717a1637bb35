/*
 * Helpers shared by instrument classes: real-to-integer conversion that saturates, a description
 * check that reports errors, plug receive lookups, and send wrappers that do nothing without a
 * plug record. It also holds the viewport refresh and the frame colour, texture and font row
 * lookups, which return -1 when a row is missing.
 */
#include "display/classes/instrument.h"

#include <climits>

#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/frames/frames.h"
#include "support/util/msg.h"
#include "support/util/real_to_int.h"

int32_t KX_trunc_int(double v) { return real_to_int32_saturated(v); }

// NaN gives 0, values at or beyond either end clamp to INT64_MAX or INT64_MIN, and anything in
// between truncates toward zero, so -2.7 gives -2.
int64_t KX_trunc_long(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is the first double beyond the range; INT64_MIN is exact.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v <= static_cast<double>(INT64_MIN)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Returns true only when a description exists and is complete; otherwise it reports and returns
// false. A missing object name prints empty and a missing class name prints as ?.
bool KX_check_description(const gobject* object, const void* description, bool complete) {
  if (description && complete) return true;
  const char* name = object->name ? object->name : "";
  const char* cls = object->cls && object->cls->class_name ? object->cls->class_name : "?";
  if (!description) {
    KX_MSG_ERROR(6, 2, "Object <%s> of class %s has no description\n", name, cls);
  } else {
    // Printed as it stands: the catalogue row next to the one above belongs
    // to Move_Object's trace.
    KX_PRINT_ERROR("Object <%s> of class %s has an incomplete description\n", name, cls);
  }
  return false;
}

// Walks the whole receive list and returns the first entry for the plug, or null if there is none.
Plug_Entry* KX_find_receive_entry(const gobject* object, int32_t plug) {
  if (!object->plugs) return nullptr;
  for (Plug_Entry* e = object->plugs->receive_entries; e; e = e->next) {
    if (e->plug == plug) return e;
  }
  return nullptr;
}

// Looks only at the head of the list and gives null when the first entry belongs to another plug.
Plug_Entry* KX_first_receive_entry(const gobject* object, int32_t plug) {
  Plug_Entry* e = object->plugs ? object->plugs->receive_entries : nullptr;
  return e && e->plug == plug ? e : nullptr;
}

bool KX_receive_float(const gobject* object, Plug_Entry* entry, float* value) {
  if (!entry || !object->plugs) return false;
  return KX_plug_get_float(entry, object->plugs->last_receive_iteration, value) == KX_PLUG_READ;
}

void KX_send_int_plug(const gobject* object, int32_t plug, int32_t value) {
  if (object->plugs) KX_plug_send(object->plugs->send_entries, plug, KX_PLUG_SRC_I32, &value, 1);
}

void KX_send_float_plug(const gobject* object, int32_t plug, float value) {
  if (object->plugs) KX_plug_send(object->plugs->send_entries, plug, KX_PLUG_SRC_F32, &value, 1);
}

void KX_init_moving_part(sub_gnode* part, const node_transform* transform) {
  part->transform = transform ? *transform : KX_identity_transform;
}

// Without the full-update flag, rect and matrix keep their earlier values and the stored shown
// flag decides the result. A partial window recomputes the viewport from its corners. A whole
// update takes the clip rect or the current viewport, saves the matrix and is always shown.
bool KX_refresh_viewport(const gobject* object, const float* window, bool whole, Pixel_Rect* rect, uint8_t* shown,
                         Matrix_2D* matrix) {
  if (!(object->draw_flags & KX_DRAW_FULL_UPDATE)) return *shown != 0;
  if (!whole) {
    KX_prim_compute_viewport(window[KX_WINDOW_X1], window[KX_WINDOW_X2], window[KX_WINDOW_Y1],
                             window[KX_WINDOW_Y2], rect, shown, matrix);
    return *shown != 0;
  }
  if (object->clip_rect) {
    *rect = *object->clip_rect;
  } else {
    KX_prim_get_viewport(rect);
  }
  KX_prim_save_matrix(matrix);
  *shown = 1;
  return true;
}

namespace {

const frame_template* template_of(const gobject* o) {
  const auto* f = static_cast<const frame_instance*>(o->frame);
  const frame_desc* fd = f ? KX_frame_description(f) : nullptr;
  return fd ? fd->tmpl : nullptr;
}

}  // namespace

// Colours come from the frame instance, while textures and fonts come from the frame's template.
// Row 3 with color_count 3 is out of range and gives -1, as do negative rows and missing tables.
int32_t KX_frame_row_color(const gobject* o, int32_t row) {
  const auto* f = static_cast<const frame_instance*>(o->frame);
  if (!f || !f->colors || row < 0 || row >= f->color_count) return -1;
  return f->colors[row].color_index;
}

int32_t KX_frame_row_texture(const gobject* o, int32_t row) {
  const frame_template* t = template_of(o);
  if (!t || !t->textures || row < 0 || row >= t->texture_count) return -1;
  return t->textures[row].texture_index;
}

int32_t KX_frame_row_font(const gobject* o, int32_t row) {
  const frame_template* t = template_of(o);
  if (!t || !t->fonts || row < 0 || row >= t->font_count) return -1;
  return t->fonts[row].font_index;
}

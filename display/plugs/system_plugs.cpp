/*
 * Reads an object's system receive plugs (the negative plug numbers) and turns each value that
 * changed into its effect: attribute overrides, flexible colours and a target's intensity through
 * kx_plug_links, visibility, flashing state and timing, transformations, and frame-load requests.
 * Transformation steps are only queued while the entries are walked and are applied together once
 * the walk ends. Frame-load requests are not run during the walk; they go into a growable queue
 * that KX_do_deferred_frame_loads runs and then empties. A frame-unload listener blanks queued
 * requests whose CRT lies in the unloading frame, so the run skips them.
 */
#include "display/plugs/system_plugs.h"

#include <cmath>
#include <cstring>

#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/update/flashing.h"
#include "display/model/frame_instance.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/real_to_int.h"

namespace {

// Set by KX_set_load_frame_name and copied into each new request by KX_init_load_frame_request;
// while it is null, new requests are left untouched.
const char* load_frame_name = nullptr;

// Frame requests of KX_PLUG_LOAD_FRAME, run after the plug update has finished walking
// the receive chain.
struct deferred_load {
  Plug_Entry* entry;
  gobject* object;
};
// Queue storage grown by deferred_step slots through grow_array when full; a slot blanked to null
// by KX_forget_deferred_requests stays in place and is skipped by the run.
deferred_load* deferred = nullptr;
int deferred_capacity = 0;
int deferred_count = 0;
constexpr int deferred_step = 20;

// A request lives in the memory of its CRT's frame: when that frame is
// unloaded before the queue runs (an earlier request of the same pass may
// remove it), the request goes with it.
void forget_requests_in(frame_instance* frame) { KX_forget_deferred_requests(frame); }

// Gives messages an empty text instead of a null name.
const char* name_of(const gobject* object) { return object->name ? object->name : ""; }

// Any negative value is stored as -1, so -3.7 and -0.2 both give -1, while 2.0 gives 2. The node
// is marked dirty only when the stored value actually changes.
void override_field(gobject* object, int16_t Attr_Override::*field, float value) {
  KX_init_attr_override(object);
  Attr_Override* o = object->overrides;
  if (!o) return;
  if (value < 0.0f) value = -1.0f;
  const int32_t v = real_to_int32_saturated(value);
  if (o->*field == v) return;
  o->*field = static_cast<int16_t>(v);
  KX_set_gnode_dirty(object, 16);
}

// With no service record the colour plugs change nothing.
void flex_color(void (*kx_plug_links_service::*set)(gnode*, int32_t), gobject* object, float value) {
  if (kx_plug_links) (kx_plug_links->*set)(object, real_to_int32_saturated(value));
}

// The flash words of the object's description are where flashing reads
// its period and duty.
object_desc* flash_words(gobject* object) {
  // The description is written through this pointer so the period and duty plugs can change it in
  // place.
  return const_cast<object_desc*>(KX_object_desc(object));
}

// Acts only when the read reports a change and the value differs from the last one seen;
// last_value is updated first, so reading 2 twice queues one request. 0 and 3 are only remembered,
// 1 and 2 are queued, anything else is reported.
void load_frame(gobject* object, Plug_Entry* entry, int32_t since) {
  auto* request = static_cast<KX_load_frame_request*>(entry->request_block);
  if (!request || !request->frame_name) return;
  int32_t value = 0;
  if (KX_plug_get_int(entry, since, &value) != KX_PLUG_READ || value == request->last_value) return;
  request->last_value = value;
  switch (value) {
    case 0:
    case 3:
      return;
    case 1:
    case 2:
      if (deferred_count == deferred_capacity) {
        // If growing fails the whole queue is dropped, the pending requests included.
        deferred = static_cast<deferred_load*>(
            grow_array(deferred, sizeof(deferred_load), deferred_step, &deferred_capacity));
        if (!deferred) {
          deferred_capacity = deferred_count = 0;
          return;
        }
      }
      deferred[deferred_count++] = {entry, object};
      // Registered on every queued request, so unloading a frame can blank its CRTs' requests
      // before the run.
      KX_add_frame_unload_listener(forget_requests_in);
      return;
    default:
      KX_MSG_ERROR(38, 15, "Run error : Invalid Load Frame plug value for CRT [%s]\n",
                   name_of(object));
  }
}

// The int packs two 16-bit halves: the low half must be 1 and the high half is the level, so
// 0x00030001 sets level 3 and 0x00030002 is reported as an error.
void target_intensity(gobject* object, Plug_Entry* entry, int32_t since) {
  if (!KX_class_has(object, KX_CLASS_TAKES_TARGETS)) return;
  int32_t value = 0;
  if (KX_plug_get_ints(entry, since, &value, 1) != KX_PLUG_READ) return;
  const auto low = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
  const auto high = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
  if (low != 1) {
    KX_MSG_ERROR(38, 14, "Run error : Invalid Object Reveive plug value for Frame [%s]\n",
                 name_of(object));
    return;
  }
  if (kx_plug_links) kx_plug_links->set_target_intensity(object, high);
}

// Returns true when the plug changed flashing or queued a transformation.
bool apply(gobject* object, Plug_Entry* entry, int32_t since) {
  const int32_t plug = entry->plug;
  if (plug == KX_PLUG_OBJECT_RECEIVE) {
    target_intensity(object, entry, since);
    return false;
  }
  if (plug == KX_PLUG_LOAD_FRAME) {
    load_frame(object, entry, since);
    return false;
  }
  // The state plug is read by the object's classes and the send plug is written by the object, so
  // neither is applied here.
  if (plug == KX_PLUG_UNUSED_7 || plug == KX_PLUG_STATE || plug == KX_PLUG_SEND) return false;

  float value = 0.0f;
  if (KX_plug_get_float(entry, since, &value) != KX_PLUG_READ) return false;
  switch (plug) {
    case KX_PLUG_TEXTURE_OVERRIDE: override_field(object, &Attr_Override::texture, value); return false;
    case KX_PLUG_PEN_LINESTYLE_OVERRIDE: override_field(object, &Attr_Override::pen_linestyle, value); return false;
    case KX_PLUG_HALOING_LINESTYLE_OVERRIDE:
      override_field(object, &Attr_Override::haloing_linestyle, value);
      return false;
    case KX_PLUG_FILL_COLOR: flex_color(&kx_plug_links_service::set_flex_color, object, value); return false;
    case KX_PLUG_PEN_COLOR: flex_color(&kx_plug_links_service::set_flex_pen_color, object, value); return false;
    case KX_PLUG_HALOING_COLOR: flex_color(&kx_plug_links_service::set_flex_haloing_color, object, value); return false;
    case KX_PLUG_VISIBILITY: KX_set_gnode_visible(object, real_to_int32_saturated(value)); return false;
    case KX_PLUG_TRANSLATE_X: KX_queue_transform(object, KX_QUEUE_TRANSLATE_X, &value); return true;
    case KX_PLUG_TRANSLATE_Y: KX_queue_transform(object, KX_QUEUE_TRANSLATE_Y, &value); return true;
    case KX_PLUG_SCALE_X: KX_queue_transform(object, KX_QUEUE_SCALE_X, &value); return true;
    case KX_PLUG_SCALE_Y: KX_queue_transform(object, KX_QUEUE_SCALE_Y, &value); return true;
    case KX_PLUG_ROTATE: KX_queue_transform(object, KX_QUEUE_ROTATE, &value); return true;
    // Only exactly 0 or 1 acts; any other value changes nothing but still counts as a flash
    // change.
    case KX_PLUG_FLASH_ON_OFF:
      if (value == 0.0f) {
        KX_stop_flash(object);
      } else if (value == 1.0f) {
        const object_desc* desc = KX_object_desc(object);
        KX_start_flash(object, desc ? desc->flash_period : 0, desc ? desc->flash_duty : 0);
      }
      return true;
    case KX_PLUG_FLASH_PERIOD:
      if (object_desc* desc = flash_words(object)) {
        // Values below 1 become 1; the timing is recomputed only when the stored period changes.
        const int32_t period = real_to_int32_saturated(value < 1.0f ? 1.0f : value);
        if (period != desc->flash_period) {
          desc->flash_period = period;
          KX_update_flash_timing(object);
        }
      }
      return true;
    case KX_PLUG_FLASH_DUTY:
      if (object_desc* desc = flash_words(object)) {
        // Clamped to 0..100 before rounding, so 150 stores 100 and -5 stores 0.
        const int32_t duty = real_to_int32_saturated(value < 0.0f ? 0.0f : value > 100.0f ? 100.0f : value);
        if (duty != desc->flash_duty) {
          desc->flash_duty = duty;
          KX_update_flash_timing(object);
        }
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// Only negative plug numbers are system plugs; passing last_receive_iteration makes every read
// happen while it is -1. Queued transformations are applied once after all entries, so translate X
// and Y changed in one pass are applied together.
void KX_receive_system_plugs(gobject* object) {
  Plug_Record* r = object ? object->plugs : nullptr;
  if (!r) return;
  bool transform = false;
  for (Plug_Entry* e = r->receive_entries; e; e = e->next) {
    if (e->plug < 0 && apply(object, e, r->last_receive_iteration)) transform = true;
  }
  if (KX_class_has(object, KX_CLASS_DRIVER_PLUGS) && kx_plug_links) kx_plug_links->gdi_receive(object);
  if (transform) KX_apply_transforms(object);
}

// Uses each request's last_value at run time. Value 1 removes the frame by its base name, the text
// after the last slash or backslash, so "dir/sub\\frame" gives "frame"; value 2 loads the full
// name with 0 for instance and kind. The buffer is kept and only the count is reset.
void KX_do_deferred_frame_loads() {
  for (int i = 0; i < deferred_count; ++i) {
    auto* crt = static_cast<crt_record*>(deferred[i].object);
    if (!crt) continue;
    const auto* request = static_cast<const KX_load_frame_request*>(deferred[i].entry->request_block);
    if (!request || !request->frame_name) continue;
    const char* name = request->frame_name;
    if (request->last_value == 1) {
      const char* base = name;
      for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/') base = p + 1;
      }
      kx_frame_load_links->remove_frame_from_crt(crt, name_of(crt), base);
    } else if (request->last_value == 2) {
      kx_frame_load_links->get_frame_on_crt(crt, name_of(crt), name, 0, 0);
    }
  }
  deferred_count = 0;
}

void KX_forget_deferred_requests(const gnode* top) {
  for (int i = 0; i < deferred_count; ++i) {
    const gobject* crt = deferred[i].object;
    // Blanks rather than removes, so indices of the other requests stay valid during the run.
    if (crt && (crt == top || KX_is_ancestor(top, crt))) deferred[i] = {nullptr, nullptr};
  }
}

const char* KX_set_load_frame_name(const char* name) {
  load_frame_name = name;
  return name;
}

void KX_init_load_frame_request(Plug_Entry* entry) {
  auto* request = static_cast<KX_load_frame_request*>(entry->request_block);
  if (!request || !load_frame_name) return;
  request->frame_name = load_frame_name;
  // Starting at 0 makes a first value of 1 or 2 count as a change.
  request->last_value = 0;
}

void KX_reset_system_plugs_for_tests() {
  load_frame_name = nullptr;
  KX_remove_frame_unload_listener(forget_requests_in);
  // Freed with the size it was grown to, as mem_free takes it.
  if (deferred) mem_free(deferred, sizeof(deferred_load) * static_cast<size_t>(deferred_capacity));
  deferred = nullptr;
  deferred_capacity = deferred_count = 0;
}

// Frames: templates, instances shown on CRTs and taken away again, and the
// Frame class at the head of every instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/model/crt_record.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/model/object_desc.h"

struct class_record;
struct Plug_Entry;

extern const class_record KX_frame_class;

// Registry of the compiled templates (a null-terminated array).
void KX_register_frame_templates(frame_template* const* templates);
frame_template* KX_find_frame_template(const char* name);
frame_instance* KX_alloc_frame_instance(frame_template* tmpl);

// Loading and removal.
void KX_get_frame(const char* crt_name, const char* frame_name, int32_t instance, int32_t kind);
void KX_get_frame_on_crt(crt_record* crt, const char* crt_name, const char* frame_name, int32_t instance,
                         int32_t kind);
void KX_remove_named_frame(const char* crt_name, const char* frame_name);
void KX_remove_frame_from_crt(crt_record* crt, const char* crt_name, const char* frame_name);
void KX_remove_frame(crt_record* crt, frame_instance* frame);
void KX_unload_frame(crt_record* crt, frame_instance* frame);
void KX_append_frame(frame_list* list, frame_instance* frame);
void KX_unlink_frame(crt_record* crt, frame_instance* frame);
// The list of a CRT that holds frames of a kind; null for kinds no list
// holds.
frame_list* KX_crt_frame_list(crt_record* crt, uint32_t kind);
// Visual priority within the frame's list on its CRT. A new level puts the
// frame at the end of that level's run; pop moves it past the other frames
// of its level (drawn after them, on top), push before them. Each redraws
// the CRT when the order changes.
void KX_set_frame_level(crt_record* crt, frame_instance* frame, int32_t level);
void KX_pop_frame(crt_record* crt, frame_instance* frame);
void KX_push_frame(crt_record* crt, frame_instance* frame);
// KX_set_frame_transform on each frame of the kind (base kind) on the CRT
// whose level lies in last..first; false when no list holds that kind.
bool KX_set_level_range_transform(crt_record* crt, uint32_t kind, int32_t first, int32_t last, uint32_t mask,
                                  int16_t rotation, float scale_x, float scale_y, float x, float y);
// Puts the frame, and the frames embedded in it through References, on a
// layer (all three layer words); nothing when it is there already.
void KX_move_frame_to_layer(frame_instance* frame, uint32_t layer);
// A frame being hidden: its plugs are suspended until it appears again, and
// with frame layering its layer is made current for the erase.
void KX_frame_hidden(frame_instance* frame);
// The instance name: the part after the last '/' (else '\'), without a
// trailing "#0", with "#n" for instances other than 0 and -1.
void KX_make_frame_name(const char* frame_name, int32_t instance, char* out, size_t out_size);
void KX_send_initial_plugs(frame_instance* frame);
int KX_get_frame_file_mode();
void KX_set_frame_file_mode(int on);
// The next KX_get_frame makes the default window and layers anew.
void KX_set_first_frame_pending();

// The Frame class.
void KX_frame_create(frame_instance* frame, const frame_desc* desc, int32_t instance, int32_t kind,
                     int32_t plug_count, Plug_Entry* plug_pool, static_gnode* static_nodes);
// Mask bits of KX_set_frame_transform.
enum : uint32_t {
  KX_FRAME_X = 1,
  KX_FRAME_Y = 2,
  KX_FRAME_SCALE_X = 4,
  KX_FRAME_SCALE_Y = 8,
  KX_FRAME_ROTATION = 16,
};
void KX_set_frame_transform(frame_instance* frame, uint32_t mask, int16_t rotation, float scale_x, float scale_y,
                            float x, float y);
// Each frame takes the other's position; both are redrawn.
void KX_swap_frame_positions(frame_instance* a, frame_instance* b);
void KX_frame_receive_plugs(gobject* frame);
void KX_frame_draw(gnode* frame);

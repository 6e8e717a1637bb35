// CRTs: display surfaces that show frames in three ordered lists, through a
// view that plugs and action routines drive.
#pragma once

#include <cstdint>

#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/model/object_desc.h"

struct class_record;
struct Plug_Entry;

extern const class_record KX_crt_class;

// Initialises a CRT record whose memory the caller owns; the node stays open
// for the caller to end. A PPI sets its own class record first.
void KX_crt_init(crt_record* crt, const crt_desc* desc);

// The unit name, cut to the room the record has for it; null: none.
void KX_set_crt_unit_name(crt_record* crt, const char* name);

// The unit the CRT's positions are given in and world units per unit; a
// factor of 1 means world units.
void KX_set_crt_unit(crt_record* crt, const char* name, float factor);
// A CRT inside a frame takes a new rectangle in its frame (left <= right,
// bottom <= top); its ranges grow or shrink with it. The name is the CRT's
// as the caller gave it, for the message.
void KX_set_crt_display(crt_record* crt, const char* name, float left, float right, float bottom, float top);

// How fields edited on the CRT take typed characters: KX_EDIT_INSERT,
// KX_EDIT_OVERWRITE, or KX_EDIT_AS_STYLE (as each field's style says).
void KX_set_crt_edit_mode(crt_record* crt, int32_t mode);

// Operation mask bits of KX_drive_crt.
enum : uint32_t {
  KX_DRIVE_ROTATION = 2,
  KX_DRIVE_RANGE_X = 4,
  KX_DRIVE_RANGE_Y = 8,
  KX_DRIVE_POSITION_X = 16,
  KX_DRIVE_POSITION_Y = 32,
};
void KX_drive_crt(crt_record* crt, uint32_t mask, float rotation, float range_x, float range_y, float x, float y);
void KX_compute_map_window(crt_record* crt);
void KX_compute_foreground_window(crt_record* crt);
// Windows are four floats x1, x2, y1, y2.
void KX_fit_window(const float* design, const float* window, float* out);
void KX_center_window(float* window, const float* on);
float KX_aspect_extent(int mode, float value, const float* window);
void KX_apply_crt_view(crt_record* crt);
void KX_crt_draw(gnode* crt);
void KX_draw_map_and_icon_frames(crt_record* crt);
void KX_draw_foreground_frames(crt_record* crt);
void KX_crt_receive_plugs(gobject* crt);
// Whether the foreground frames lie below the map and icon frames rather
// than above them; the CRT is redrawn when that changes.
void KX_set_foreground_below(crt_record* crt, bool below);
// The receive plugs a PPI shares with a CRT: a selection names an object by
// its alias (what follows the last dot), a key goes to the CRT's input.
void KX_crt_read_select_plug(crt_record* crt, Plug_Entry* entry, int32_t stamp);
void KX_crt_read_key_plug(crt_record* crt, Plug_Entry* entry, int32_t stamp);
bool KX_layer_in_use(crt_record* crt, uint32_t layer);
void KX_remove_all_frames(crt_record* crt);
// Releases a root CRT made with the support allocator: the record, its
// description (a crt_desc) and its window information.
void KX_free_root_crt(crt_record* crt);
void KX_reset_layers_for_first_frame();
void KX_set_default_window_name(const char* name);
const char* KX_get_default_window_name();

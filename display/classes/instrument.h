// What the instrument classes share: integer conversion of channel values,
// their plugs, the start of a moving part and the clip window of the classes
// that show their moving part through a window (Tape, ADI).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "display/model/gnode.h"

struct Plug_Entry;

// Truncation toward zero, as every class converts values; a value beyond the
// range (or not a number) is held at the nearest end (NaN gives 0) instead of
// being converted undefinedly.
int32_t KX_trunc_int(double v);
int64_t KX_trunc_long(double v);

// A float kept in a class word of an input record.
inline intptr_t KX_float_word(float v) { return static_cast<intptr_t>(std::bit_cast<uint32_t>(v)); }
inline float KX_word_float(intptr_t w) { return std::bit_cast<float>(static_cast<uint32_t>(w)); }

// Reports an object created without its description, or with one that lacks
// what its class cannot do without; true when the description is usable. The
// object is still built (its constructor goes on inside it) but stays inert.
bool KX_check_description(const gobject* object, const void* description, bool complete = true);

// The first receive entry of the plug (as KX_PLUG_STATE), null when none.
Plug_Entry* KX_find_receive_entry(const gobject* object, int32_t plug);
// The first receive entry when it is the given plug, else null.
Plug_Entry* KX_first_receive_entry(const gobject* object, int32_t plug);
// Reads the entry when its channel changed since the object's last receive;
// true when a new value was read.
bool KX_receive_float(const gobject* object, Plug_Entry* entry, float* value);
// The receive step of a class driven by one value: a value newly read on the
// entry goes to apply(object, value).
template <typename Object, typename Apply>
void KX_receive_value(Object* object, Plug_Entry* entry, Apply apply) {
  float value = 0;
  if (KX_receive_float(object, entry, &value)) apply(object, value);
}

// Sends one value on a send plug of the object; nothing without plugs.
void KX_send_int_plug(const gobject* object, int32_t plug, int32_t value);
void KX_send_float_plug(const gobject* object, int32_t plug, float value);

// A moving part starts with the description's transform, or the identity.
void KX_init_moving_part(sub_gnode* part, const node_transform* transform);

// The window through which a Tape or ADI shows its moving part.
enum : int32_t { KX_WINDOW_X1 = 0, KX_WINDOW_X2 = 1, KX_WINDOW_Y1 = 2, KX_WINDOW_Y2 = 3 };
struct clip_window {
  uint8_t shown;  // the pixel rectangle is not empty
  Pixel_Rect rect;
  float relative[4];  // the window in the moving part's own coordinates
  Matrix_2D matrix;  // saved with the rectangle
};

// Before a part shown through a window (object coordinates, x1, x2, y1, y2)
// draws: in a full update pass the window is projected again, to its pixel
// rectangle, whether that is not empty, and the matrix saved with it. With
// whole set (a debugging setting) the object's clip area is taken, so that
// the whole part shows. False when it shows nothing.
bool KX_refresh_viewport(const gobject* object, const float* window, bool whole, Pixel_Rect* rect, uint8_t* shown,
                         Matrix_2D* matrix);
inline bool KX_refresh_clip_window(const gobject* object, const float* window, bool whole, clip_window* w) {
  return KX_refresh_viewport(object, window, whole, &w->rect, &w->shown, &w->matrix);
}

// Rows of the enclosing frame's colour, texture and font tables as run-time
// indexes; -1 when the frame has no such row.
int32_t KX_frame_row_color(const gobject* object, int32_t row);
int32_t KX_frame_row_texture(const gobject* object, int32_t row);
int32_t KX_frame_row_font(const gobject* object, int32_t row);

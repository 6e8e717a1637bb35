// Geometry services: sine and cosine of tenths of a degree, guarded
// arithmetic for collector expressions, the transformation queue that turns
// a sequence of steps into one matrix on an object, and the root CRT's pan,
// zoom and real size.
#pragma once

#include <cstdint>

struct gnode;
struct gobject;

// Either output may be null.
void KX_sin_cos(int32_t tenths, float* sine, float* cosine);
// Degrees to tenths of a degree in 0..3599, truncated.
int16_t KX_degrees_to_tenths(float degrees);

float KX_coll_divide(float a, float b);
float KX_coll_log10(float x);
float KX_coll_sqrt(float x);
float KX_coll_imod(float a, float b);

// Operation codes of the transformation queue.
enum : uint32_t {
  KX_QUEUE_SCALE_X = 0,
  KX_QUEUE_SCALE_Y = 1,
  KX_QUEUE_ROTATE = 2,  // degrees
  KX_QUEUE_TRANSLATE_X = 3,
  KX_QUEUE_TRANSLATE_Y = 4,
  KX_QUEUE_TRANSLATE_X_DMS = 5,  // degrees, minutes, seconds
  KX_QUEUE_TRANSLATE_Y_DMS = 6,
};
constexpr int KX_TRANSFORM_QUEUE_SIZE = 20;

// Queues one step for the object (codes 5 and 6 take three values, the
// others one). Steps for another object wait until the queue is applied.
void KX_queue_transform(gobject* object, uint32_t code, const float* values);
void KX_apply_transforms(gobject* object);
void KX_replace_transform_anchor(gnode* node, gobject* old_anchor, gobject* new_anchor);
// A node that stood still kept the background under it; once it moves,
// that background is stale for it and for the nodes that kept it with it.
void KX_drop_still_background(gobject* object);
// Each object takes the other's place: its translation is set so that its
// origin lands where the other's is.
void KX_swap_object_positions(gobject* o1, gobject* o2);

void KX_pan_root_crt(float dx, float dy);
void KX_zoom_root_crt(float factor, bool absolute);
void KX_reset_pan_zoom_root_crt();
void KX_set_real_size_root_crt(bool on);
void KX_set_zoom_hooks(void (*zoom_hook)(float percent), void (*real_size_hook)(int on));
void KX_set_min_zoom(float value);

// Tests only: every guarded warning is printed again once.
void KX_reset_collector_warnings();

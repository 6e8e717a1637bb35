// The graphics library's flat drawing API: plain functions acting on the
// current driver's current renderer, or on the graphics system's settings.
#pragma once

#include <cstdint>

int32_t kxgl_get_setting(int32_t key);
void kxgl_set_setting(int32_t key, int32_t value);
void kxgl_set_alpha(int16_t alpha);

// Drawing masks: children draw the mask with colour writes off, then later
// drawing is restricted to its inside (1) or outside (0).
void kxgl_begin_mask();
void kxgl_enable_color_writes();
void kxgl_set_mask_mode(int32_t inside);
void kxgl_keep_mask();
void kxgl_disable_mask();

// The palette of a colour-indexed raster image: its own colour per index and,
// per index, the display colour that matches it exactly.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Display_Colors;

struct Kxgl_Colormap_Entry {
  uint8_t red, green, blue, spare;
  uint32_t device_index;
};

struct Kxgl_Colormap : Kxgl_Object {
  int32_t (*set_entry)(Kxgl_Colormap* map, int32_t index, uint8_t red, uint8_t green, uint8_t blue);
  void (*get_entry)(Kxgl_Colormap* map, int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue);
  uint32_t (*device_color)(Kxgl_Colormap* map, int32_t index);
  void (*unused_slots[3])(Kxgl_Colormap* map);
  int32_t count;
  uint8_t transparent;  // an image drawn through the map leaves its first pixel's index out
  bool (*bind)(Kxgl_Colormap* map, Kxgl_Display_Colors* colors);
  Kxgl_Colormap_Entry* entries;
  Kxgl_Display_Colors* display_colors;  // referenced
};

Kxgl_Colormap* kxgl_colormap_new(int32_t count, Kxgl_Display_Colors* colors);
void kxgl_colormap_destroy(Kxgl_Object* map);
// Each operation refuses an object that is not a colour map (tag 36).
int32_t kxgl_colormap_set_entry(Kxgl_Colormap* map, int32_t index, uint8_t red, uint8_t green, uint8_t blue);
void kxgl_colormap_get_entry(Kxgl_Colormap* map, int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue);
uint32_t kxgl_colormap_device_color(Kxgl_Colormap* map, int32_t index);
bool kxgl_colormap_bind(Kxgl_Colormap* map, Kxgl_Display_Colors* colors);

// The one table of display colours of the graphics system: colour indices
// turned into what the device draws with (a palette index on palette
// displays, packed RGB on true colour), with each index's hue, saturation and
// value kept so that ranges can be dimmed and restored.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"
#include "platform/gdi/gdi.h"

struct Kxgl_Settings;

constexpr uint8_t KXGL_PC_NOCOLLAPSE = 4;

using Kxgl_Palette_Entry = gdi_palette_entry;

// The logical palette a palette is made from.
struct Kxgl_Log_Palette {
  uint16_t version;  // 0x300
  uint16_t count;
  Kxgl_Palette_Entry* entries;
};

struct Kxgl_Display_Colors : Kxgl_Object {
  void (*set_color)(Kxgl_Display_Colors* colors, int32_t index, uint16_t red, uint16_t green, uint16_t blue);
  void (*get_color)(Kxgl_Display_Colors* colors, int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue);
  uint32_t (*device_color)(Kxgl_Display_Colors* colors, int32_t index);
  // These three act on the graphics system's display colours: the flat API
  // calls them without a table. Colours are 4-byte groups red, green, blue
  // and an unread fourth byte.
  int32_t (*set_colors)(const uint8_t* colours, int32_t first, int32_t count);
  int32_t (*set_color_rgb)(const uint8_t* colour, int32_t index);
  int32_t (*dim_colors)(int32_t first, int32_t last, float percent);

  int32_t color_count;
  int32_t depth;
  uint8_t no_palette;  // more than 256 colours: no palette
  int32_t last_user_color;
  gdi_palette* palette;  // null without one
  uint32_t palette_entries_written;
  int32_t reserved_count;
  Kxgl_Log_Palette* log_palette;
  uint32_t* packed_rgb;  // red | green << 8 | blue << 16 per index
  float* hsv;            // hue, saturation, value per index
};

// The device colour of a true-colour display: red | green << 8 | blue << 16.
constexpr uint32_t kxgl_packed_rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

Kxgl_Display_Colors* dc_display_colors_new(Kxgl_Settings* settings);
void dc_display_colors_destroy(Kxgl_Object* colors);
// Bits per pixel of the screen, at most 12 (the colour table's limit).
int32_t dc_get_screen_depth();

/*
 * Builds and serves the graphics system's display colour table. Its size comes from the screen
 * depth, or 8 bits when pseudo colour is set. Three parallel arrays hold each index's palette
 * entry, packed RGB and HSV, and store_rgb keeps them in step. The top four indices are reserved.
 * At 256 colours or fewer a GDI palette is made from the logical palette. Instance calls go
 * through the object's slots, while set_colors, set_color_rgb and dim_colors look up the system's
 * table through system_colors().
 */
#include "graphics/kxgl/display_colors.h"

#include <cstdlib>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/color_names.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "platform/gdi/gdi.h"
#include "support/osi/osi.h"

namespace {

// The packed table is one value per index; 12 bits is as far as it goes.
constexpr int32_t max_depth = 12;
// The top four indices of every table: one black, then three whites.
constexpr int32_t reserved_colors = 4;

// The only bounds check for the arrays; every index must pass it before log_palette, packed_rgb or
// hsv is touched.
bool in_table(const Kxgl_Display_Colors* colors, int32_t index) {
  return colors && colors->log_palette && index >= 0 && index < colors->color_count;
}

// Stores one colour's three forms: palette entry, HSV and packed RGB.
void store_rgb(Kxgl_Display_Colors* colors, int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Kxgl_Palette_Entry& entry = colors->log_palette->entries[index];
  entry.red = red;
  entry.green = green;
  entry.blue = blue;
  float* hsv = colors->hsv + 3 * index;
  rgb_to_hsv(red, green, blue, &hsv[0], &hsv[1], &hsv[2]);
  colors->packed_rgb[index] = kxgl_packed_rgb(red, green, blue);
}

// Gives null when there is no graphics system or its table has no logical palette, so the flat
// calls return 0 instead of dereferencing it.
Kxgl_Display_Colors* system_colors() {
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Display_Colors* colors = system ? system->display_colors : nullptr;
  return colors && colors->log_palette ? colors : nullptr;
}

void dc_set_color(Kxgl_Display_Colors* colors, int32_t index, uint16_t red, uint16_t green, uint16_t blue) {
  if (!in_table(colors, index)) return;
  // Only the low byte of each channel is kept: a red of 0x1FF is stored as 255.
  store_rgb(colors, index, red & 0xFF, green & 0xFF, blue & 0xFF);
  // Only this call and the reserved colours set the no-collapse flag; set_colors and set_color_rgb
  // leave the flags as they are.
  colors->log_palette->entries[index].flags = KXGL_PC_NOCOLLAPSE;
}

void dc_get_color(Kxgl_Display_Colors* colors, int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue) {
  if (!red || !green || !blue || !in_table(colors, index)) return;
  const Kxgl_Palette_Entry& entry = colors->log_palette->entries[index];
  *red = entry.red;
  *green = entry.green;
  *blue = entry.blue;
}

uint32_t dc_device_color(Kxgl_Display_Colors* colors, int32_t index) {
  if (!colors) return 0;
  // With a palette the device colour is 0x01000000 with the index in the low 16 bits, and the
  // table is not read: 10 gives 0x0100000A and -2 gives 0x0100FFFE.
  if (colors->palette) return 0x01000000u | (static_cast<uint32_t>(index) & 0xFFFF);
  // Without a palette a negative index counts down from the top of the
  // table, as a palette index would wrap there: -2 is the third reserved
  // colour. Anything else outside the table is black.
  if (index < 0 && index >= -colors->color_count) index += colors->color_count;
  uint16_t red = 0, green = 0, blue = 0;
  dc_get_color(colors, index, &red, &green, &blue);
  return kxgl_packed_rgb(red, green, blue);
}

int32_t dc_set_colors(const uint8_t* colours, int32_t first, int32_t count) {
  Kxgl_Display_Colors* colors = system_colors();
  if (!colors || !colours || count <= 0 || first < 0 || first >= colors->color_count) return 0;
  // The count is cut at the table's end: first = color_count - 2 with count 5 stores 2 colours and
  // returns 2.
  if (count > colors->color_count - first) count = colors->color_count - first;
  for (int32_t k = 0; k < count; k++)
    store_rgb(colors, first + k, colours[4 * k], colours[4 * k + 1], colours[4 * k + 2]);
  return count;
}

int32_t dc_set_color_rgb(const uint8_t* colour, int32_t index) {
  Kxgl_Display_Colors* colors = system_colors();
  if (!colors || !colour || !in_table(colors, index)) return 0;
  store_rgb(colors, index, colour[0], colour[1], colour[2]);
  return 1;
}

int32_t dc_dim_colors(int32_t first, int32_t last, float percent) {
  // The range test is written negated so that a NaN percent fails it too.
  if (first < 0 || first > last || !(percent >= 0.0f && percent <= 100.0f)) return 0;
  Kxgl_Display_Colors* colors = system_colors();
  if (!colors) return 0;
  // Only last is clipped. A first beyond the table then leaves first > last, the loop does
  // nothing, and the call still returns 1.
  if (last > colors->color_count - 1) last = colors->color_count - 1;
  float value = percent / 100.0f;
  // Dimming starts from the stored HSV, which is left as defined, so a later
  // dim to 100 gives the defined colours back.
  for (int32_t index = first; index <= last; index++) {
    const float* hsv = colors->hsv + 3 * index;
    uint16_t red, green, blue;
    // The new value is the percentage itself, not scaled from the colour's own value: (0, 100, 0)
    // dimmed to 100 becomes (0, 255, 0).
    hsv_to_rgb(hsv[0], hsv[1], value, &red, &green, &blue);
    Kxgl_Palette_Entry& entry = colors->log_palette->entries[index];
    entry.red = static_cast<uint8_t>(red);
    entry.green = static_cast<uint8_t>(green);
    entry.blue = static_cast<uint8_t>(blue);
    colors->packed_rgb[index] = kxgl_packed_rgb(red, green, blue);
  }
  return 1;
}

// Works on a partly built table, since free accepts null; this lets the constructor's failure
// paths share it.
void free_tables(Kxgl_Display_Colors* colors) {
  if (colors->log_palette) {
    free(colors->log_palette->entries);
    free(colors->log_palette);
    colors->log_palette = nullptr;
  }
  free(colors->packed_rgb);
  free(colors->hsv);
  colors->packed_rgb = nullptr;
  colors->hsv = nullptr;
}

}  // namespace

int32_t dc_get_screen_depth() {
  gdi_dc* screen = gdi_get_dc(nullptr);
  if (!screen) return 0;
  int32_t depth = gdi_get_device_caps(screen, GDI_CAP_BITSPIXEL);
  gdi_release_dc(nullptr, screen);
  // A 24-bit screen reports 12, so the table has 4096 entries, not 16 million.
  return depth > max_depth ? max_depth : depth;
}

Kxgl_Display_Colors* dc_display_colors_new(Kxgl_Settings* settings) {
  auto* colors = kxgl_new<Kxgl_Display_Colors>();
  if (!colors) return nullptr;
  colors->destroy = dc_display_colors_destroy;
  colors->set_color = dc_set_color;
  colors->get_color = dc_get_color;
  colors->device_color = dc_device_color;
  colors->set_colors = dc_set_colors;
  colors->set_color_rgb = dc_set_color_rgb;
  colors->dim_colors = dc_dim_colors;

  // Only the presence of the variable is tested; it writes the setting, which the next line reads.
  if (getenv("KIVO_PSEUDO_COLOR") && settings) settings->set(settings, KXGL_KEY_PSEUDO_COLOR, 1);
  kxgl_setting pseudo = settings ? settings->get(settings, KXGL_KEY_PSEUDO_COLOR) : 0;
  int32_t depth = (pseudo & 0xFF) ? 8 : dc_get_screen_depth();
  // A screen too shallow for the four reserved colours, or none at all,
  // gets the true-colour table.
  if (depth < 2) depth = max_depth;

  colors->depth = depth;
  // Depth 8 gives 256 colours with last_user_color 251; depth 12 gives 4096 colours with
  // last_user_color 4091.
  colors->color_count = 1 << depth;
  colors->reserved_count = reserved_colors;
  colors->last_user_color = colors->color_count - reserved_colors - 1;

  const int32_t count = colors->color_count;
  colors->log_palette = static_cast<Kxgl_Log_Palette*>(calloc(1, sizeof(Kxgl_Log_Palette)));
  if (colors->log_palette) {
    colors->log_palette->version = 0x300;
    colors->log_palette->count = static_cast<uint16_t>(count);
    colors->log_palette->entries = static_cast<Kxgl_Palette_Entry*>(calloc(count, sizeof(Kxgl_Palette_Entry)));
  }
  colors->packed_rgb = static_cast<uint32_t*>(calloc(count, sizeof(uint32_t)));
  colors->hsv = static_cast<float*>(calloc(3 * count, sizeof(float)));
  // The four allocations are all-or-nothing: if any one fails, every array is freed along with the
  // object.
  if (!colors->log_palette || !colors->log_palette->entries || !colors->packed_rgb || !colors->hsv) {
    free_tables(colors);
    kxgl_object_free(colors);
    return nullptr;
  }

  // The top four: black, then three whites.
  for (int32_t index = count - reserved_colors; index < count; index++) {
    // With 256 colours index 252 is black and indices 253 to 255 are white.
    uint8_t level = index == count - reserved_colors ? 0 : 255;
    store_rgb(colors, index, level, level, level);
    colors->log_palette->entries[index].flags = KXGL_PC_NOCOLLAPSE;
  }

  if (count <= 256) {
    // A failed palette loses the whole table, since palette displays draw through palette indices.
    colors->palette = gdi_create_palette(colors->log_palette->entries, count);
    if (!colors->palette) {
      free_tables(colors);
      kxgl_object_free(colors);
      return nullptr;
    }
  } else {
    colors->no_palette = 1;
  }
  return colors;
}

void dc_display_colors_destroy(Kxgl_Object* object) {
  auto* colors = static_cast<Kxgl_Display_Colors*>(object);
  if (!colors) return;
  if (colors->palette) gdi_delete_object(colors->palette);
  colors->palette = nullptr;
  free_tables(colors);
  // The colour cache is released together with the table it was filled from.
  kxgl_color_cache_release();
  kxgl_object_free(colors);
}

/*
 * Keeps an indexed image's palette: each index has its own RGB and the index in a display colour
 * table that matches it exactly. kxgl_colormap_new sizes the entries and holds a display table.
 * set_entry fills the colours. bind then searches the display table to fill each device_index, and
 * device_color turns that index into what the device draws with. Until bind runs, every
 * device_index is 0 from calloc, so device_color asks the table for index 0.
 */
#include "graphics/kxgl/colormap.h"

#include <cstdlib>

#include "graphics/kxgl/display_colors.h"

namespace {

// Every access by index passes through here, so a null map, an object with another tag, or an
// index outside 0..count-1 is refused.
bool usable(const Kxgl_Colormap* map, int32_t index) {
  return map && map->type_tag == KXGL_TAG_COLORMAP && map->entries && index >= 0 && index < map->count;
}

}  // namespace

Kxgl_Colormap* kxgl_colormap_new(int32_t count, Kxgl_Display_Colors* colors) {
  if (count < 0) return nullptr;
  auto* map = kxgl_new<Kxgl_Colormap>();
  if (!map) return nullptr;
  // A count of 0 still allocates one entry, so entries is never null on success; usable() refuses
  // every index because count is 0.
  map->entries = static_cast<Kxgl_Colormap_Entry*>(calloc(count > 0 ? count : 1, sizeof(Kxgl_Colormap_Entry)));
  if (!map->entries) {
    kxgl_object_free(map);
    return nullptr;
  }
  map->type_tag = KXGL_TAG_COLORMAP;
  // The operations are reached through these slots, so callers dispatch as map->set_entry(map,
  // ...).
  map->destroy = kxgl_colormap_destroy;
  map->set_entry = kxgl_colormap_set_entry;
  map->get_entry = kxgl_colormap_get_entry;
  map->device_color = kxgl_colormap_device_color;
  map->bind = kxgl_colormap_bind;
  map->count = count;
  // The display table is held through the map's display_colors reference, which destroy releases.
  kxgl_assign(map->display_colors, colors);
  return map;
}

void kxgl_colormap_destroy(Kxgl_Object* object) {
  auto* map = static_cast<Kxgl_Colormap*>(object);
  // An object carrying another tag is left untouched rather than freed as a colour map.
  if (!map || map->type_tag != KXGL_TAG_COLORMAP) return;
  free(map->entries);
  map->entries = nullptr;
  kxgl_release(map->display_colors);
  kxgl_object_free(map);
}

// Returns the index that was written, or -1 when usable() refuses; device_index keeps its old
// value until the next bind.
int32_t kxgl_colormap_set_entry(Kxgl_Colormap* map, int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  if (!usable(map, index)) return -1;
  Kxgl_Colormap_Entry& entry = map->entries[index];
  entry.red = red;
  entry.green = green;
  entry.blue = blue;
  return index;
}

void kxgl_colormap_get_entry(Kxgl_Colormap* map, int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue) {
  if (!usable(map, index) || !red || !green || !blue) return;
  const Kxgl_Colormap_Entry& entry = map->entries[index];
  *red = entry.red;
  *green = entry.green;
  *blue = entry.blue;
}

uint32_t kxgl_colormap_device_color(Kxgl_Colormap* map, int32_t index) {
  // An unbound map gives 0, the same value as a refused index.
  if (!usable(map, index) || !map->display_colors) return 0;
  Kxgl_Display_Colors* colors = map->display_colors;
  return colors->device_color(colors, static_cast<int32_t>(map->entries[index].device_index));
}

bool kxgl_colormap_bind(Kxgl_Colormap* map, Kxgl_Display_Colors* colors) {
  if (!map || map->type_tag != KXGL_TAG_COLORMAP) return false;
  // A null colors argument keeps the current binding, so bind(map, nullptr) only recomputes device
  // indices.
  if (colors && colors != map->display_colors) kxgl_assign(map->display_colors, colors);
  Kxgl_Display_Colors* display = map->display_colors;
  if (!display) return false;
  for (int32_t i = 0; i < map->count; i++) {
    Kxgl_Colormap_Entry& entry = map->entries[i];
    // Pure black and pure white skip the search: black gets index 0, white gets the table's last
    // index, for example 255 when it has 256 colours.
    if (entry.red == 0 && entry.green == 0 && entry.blue == 0) {
      entry.device_index = 0;
    } else if (entry.red == 255 && entry.green == 255 && entry.blue == 255) {
      entry.device_index = static_cast<uint32_t>(display->color_count - 1);
    } else {
      entry.device_index = 0;
      // The first exact match wins and the search stops there; a colour found nowhere in the table
      // falls back to index 0.
      for (int32_t k = 0; k < display->color_count; k++) {
        uint16_t red = 0, green = 0, blue = 0;
        display->get_color(display, k, &red, &green, &blue);
        if (red == entry.red && green == entry.green && blue == entry.blue) {
          entry.device_index = static_cast<uint32_t>(k);
          break;
        }
      }
    }
  }
  return true;
}

// Palettes, emulated over a colour table: pixels stay 32-bit and a
// palette-index colour takes its colour from the palette selected in the
// device context at the moment it is drawn.
#include <cstring>

#include "platform/gdi/gdi_internal.h"

gdi_palette* gdi_create_palette(const gdi_palette_entry* entries, int count) {
  if (!entries || count <= 0 || count > 65536) return nullptr;
  auto* p = new gdi_palette{};
  p->kind = GDI_PALETTE;
  p->count = count;
  p->entries = new gdi_palette_entry[size_t(count)];
  memcpy(p->entries, entries, sizeof(gdi_palette_entry) * size_t(count));
  return p;
}

int gdi_set_palette_entries(gdi_palette* palette, int first, int count,
                            const gdi_palette_entry* entries) {
  if (!palette || palette->stock || !entries || first < 0 || count <= 0 || first >= palette->count)
    return 0;
  if (count > palette->count - first) count = palette->count - first;
  memcpy(palette->entries + first, entries, sizeof(gdi_palette_entry) * size_t(count));
  return count;
}

gdi_palette* gdi_select_palette(gdi_dc* dc, gdi_palette* palette, bool) {
  return gdi_select(dc, palette);
}

int gdi_realize_palette(gdi_dc* dc) {
  // Every entry of a logical palette has a colour of its own on a 32-bit
  // surface, so all of them count as mapped; the default palette maps none.
  if (!dc || !dc->palette) return 0;
  return dc->palette->stock ? 0 : dc->palette->count;
}

uint32_t gdi_resolve_rgb(const gdi_dc* dc, gdi_color color) {
  if ((color >> 24) == 1) {
    const gdi_palette* p = dc ? dc->palette : nullptr;
    if (!p) p = static_cast<gdi_palette*>(gdi_get_stock_object(GDI_DEFAULT_PALETTE));
    const int index = int(color & 0xFFFF);
    if (index >= p->count) return 0;
    const gdi_palette_entry& e = p->entries[index];
    return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
  }
  return gdi_rgb_to_pixel(color & 0xFFFFFF);
}

uint32_t gdi_pixel_for(const gdi_dc* dc, const gdi_bitmap* target, gdi_color color) {
  const uint32_t rgb = gdi_resolve_rgb(dc, color);
  return target && target->bits_per_pixel == 1 ? gdi_mono_of_rgb(rgb) : rgb;
}

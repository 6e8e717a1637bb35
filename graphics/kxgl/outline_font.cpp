/*
 * Builds outline fonts and wires them to a back-end. A new font starts with drawer hooks that make
 * nothing. A variant later installs its back-end's attach, realize and destroy on fonts that a
 * device-bound loader opens. Loaders are made for a kind's folder, bound to one device's open
 * function, and listed by scanning their directory. Size copies take the original's hooks and are
 * threaded onto its next_size chain with a reference. Glyph caches are three per-slot arrays sized
 * by char_count: they are allocated together and emptied slot by slot through the back-end's
 * callback before being freed.
 */
#include "graphics/kxgl/outline_font.h"

#include <cstdio>
#include <cstring>

#include "support/util/mem.h"

namespace {

// Placeholder hooks: until a back-end installs its own, rendering any code fails and no slot
// reports a cached glyph.
bool no_render_glyph(Kxgl_Outline_Font*, uint16_t, int32_t, uint8_t) { return false; }
bool no_glyph_cached(Kxgl_Outline_Font*, uint16_t, int32_t) { return false; }

}  // namespace

Kxgl_Outline_Font* kxgl_outline_font_new(uint32_t size, const char* name, const Kxgl_Glyph_Source* source,
                                         const Kxgl_Font_Slots& slots) {
  // A smaller or zero size is raised so kxgl_font_new leaves room for the outline fields; a larger
  // size, as the template passes for a kind T, is kept.
  if (size < sizeof(Kxgl_Outline_Font)) size = sizeof(Kxgl_Outline_Font);
  auto* font = static_cast<Kxgl_Outline_Font*>(kxgl_font_new(size, name, KXGL_DEVICE_ANY));
  if (!font) return nullptr;
  font->kind = KXGL_FONT_KIND_OUTLINE;
  font->bytes_per_char = 2;
  font->scalable = 1;
  font->size = 12;
  font->render_glyph = no_render_glyph;
  font->glyph_cached = no_glyph_cached;
  font->source = source;
  kxgl_font_set_slots(font, slots);
  return font;
}

void kxgl_raster_map_free(Kxgl_Raster_Map* map) {
  // mem_free is given the recorded size, so size must stay in step with buffer; clearing both lets
  // a second free, or a later alloc, pass over the map.
  if (map->buffer) mem_free(map->buffer, size_t(map->size));
  map->buffer = nullptr;
  map->size = 0;
}

void kxgl_raster_map_alloc(Kxgl_Raster_Map* map, int32_t rows, int32_t width, int32_t flow) {
  // Any earlier buffer is freed first, so the map must start zeroed or come from an earlier alloc.
  kxgl_raster_map_free(map);
  map->rows = rows;
  map->width = width;
  // Rows are rounded up to whole 4-byte groups: width 13 gives (16 & ~3) = 16 bytes, width 16
  // stays 16, and size is then 16 * rows.
  map->bytes_per_row = (width + 3) & ~3;
  map->flow = flow;
  map->size = map->bytes_per_row * map->rows;
  map->buffer = static_cast<uint8_t*>(mem_alloc(size_t(map->size)));
  // On failure the buffer is null and size 0, while rows, width and flow keep the new values.
  if (!map->buffer) map->size = 0;
}

Kxgl_Font_Loader* kxgl_outline_loader_new(const char* fonts_folder, const char* kind_folder, uint32_t font_size) {
  if (!fonts_folder) return nullptr;
  char directory[1024];
  // No separator is inserted between the parts: "/fonts/" and "TrueType" give "/fonts/TrueType/".
  const int n = snprintf(directory, sizeof directory, "%s%s%c", fonts_folder, kind_folder, '/');
  // snprintf returns the length it wanted, so n >= 1024 means the path was cut; a cut path is
  // refused rather than used.
  if (n < 0 || n >= int(sizeof directory)) return nullptr;
  Kxgl_Font_Loader* loader = kxgl_font_loader_new(sizeof(Kxgl_Font_Loader), directory);
  if (loader) loader->font_size = font_size;
  return loader;
}

Kxgl_Font_Loader* kxgl_outline_loader_for(Kxgl_Font_Loader* loader,
                                          Kxgl_Font* (*open_font)(Kxgl_Font_Loader*, const char*, int32_t),
                                          uint32_t device_kind) {
  if (!loader) return nullptr;
  loader->open_font = open_font;
  loader->device_kind = device_kind;
  return loader;
}

void kxgl_outline_list_fonts(Kxgl_Font_Loader* loader,
                             void (*keep)(void* loader, Kxgl_Name_List* list, const char* name), char*** names_out,
                             int32_t* count_out) {
  // The outputs are cleared before scanning, so a null loader yields an empty list.
  if (!names_out || !count_out) return;
  *names_out = nullptr;
  *count_out = 0;
  if (loader) kxgl_scan_font_folder(loader->directory, keep, loader, names_out, count_out);
}

Kxgl_Outline_Font* kxgl_outline_open_variant(Kxgl_Font* (*open_font)(Kxgl_Font_Loader*, const char*, int32_t),
                                             Kxgl_Font_Loader* loader, const char* name, int32_t device_kind,
                                             const Kxgl_Outline_Variant& variant) {
  // The device is checked before opening, so no font is opened for another device.
  if (device_kind != int32_t(variant.device_kind)) return nullptr;
  auto* font = static_cast<Kxgl_Outline_Font*>(open_font(loader, name, device_kind));
  if (!font) return nullptr;
  // attach sees the font as opened; realize and destroy are set after it, so they replace whatever
  // open_font or attach left in those hooks.
  variant.attach(font);
  font->realize = variant.realize;
  font->destroy = variant.destroy;
  font->device_kind = variant.device_kind;
  return font;
}

void kxgl_outline_link_copy(Kxgl_Outline_Font* font, Kxgl_Outline_Font* copy, uint16_t size) {
  copy->size = size;
  copy->realize = font->realize;
  copy->draw_text = font->draw_text;
  copy->render_glyph = font->render_glyph;
  copy->glyph_cached = font->glyph_cached;
  copy->source = font->source;
  copy->derive_size = font->derive_size;
  // The copy fills the caches of its device's variant, so it releases them too.
  copy->destroy = font->destroy;
  // The chain holds the copy; the copy holds the rest of the chain.
  copy->next_size = font->next_size;
  // The copy goes right after the font: a chain font -> A becomes font -> copy -> A.
  font->next_size = copy;
  // This reference is the one the chain holds.
  kxgl_ref(copy);
}

void kxgl_glyph_mask_free(Kxgl_Glyph_Mask* mask) {
  // Resetting the whole mask nulls owned, so a second free does nothing.
  if (mask->owned) mem_free(mask->owned, mask->owned_size);
  *mask = Kxgl_Glyph_Mask{};
}

bool kxgl_outline_alloc_caches(Kxgl_Outline_Font* font) {
  // A partial set left by an earlier failure is completed rather than rebuilt.
  if (font->cache_a && font->cache_b && font->cached_codes) return true;
  // A negative char_count is taken as 0 slots.
  const size_t count = size_t(font->char_count > 0 ? font->char_count : 0);
  // Only a missing array is allocated and zeroed; an existing one keeps its slots.
  if (!font->cache_a && (font->cache_a = mem_new<void*>(count))) memset(font->cache_a, 0, sizeof(void*) * count);
  if (!font->cache_b && (font->cache_b = mem_new<void*>(count))) memset(font->cache_b, 0, sizeof(void*) * count);
  if (!font->cached_codes && (font->cached_codes = mem_new<uint16_t>(count)))
    memset(font->cached_codes, 0, sizeof(uint16_t) * count);
  return font->cache_a && font->cache_b && font->cached_codes;
}

void kxgl_outline_free_caches(Kxgl_Outline_Font* font, void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot)) {
  const size_t count = size_t(font->char_count > 0 ? font->char_count : 0);
  // Every slot is emptied while the arrays still exist, because empty_slot works on them. This
  // happens when either image array is present, whether or not cached_codes is.
  if (font->cache_a || font->cache_b)
    for (size_t i = 0; i < count; i++) empty_slot(font, int32_t(i));
  if (font->cache_a) mem_delete(font->cache_a, count);
  if (font->cache_b) mem_delete(font->cache_b, count);
  if (font->cached_codes) mem_delete(font->cached_codes, count);
  // The arrays are nulled so that a later alloc builds them afresh.
  font->cache_a = font->cache_b = nullptr;
  font->cached_codes = nullptr;
}

bool kxgl_outline_realize_caches(Kxgl_Outline_Font* font,
                                 void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot)) {
  // Either all three arrays exist, or any that were made are emptied and freed again.
  if (kxgl_outline_alloc_caches(font)) return true;
  kxgl_outline_free_caches(font, empty_slot);
  return false;
}

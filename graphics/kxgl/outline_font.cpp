#include "graphics/kxgl/outline_font.h"

#include <cstring>

#include "support/util/mem.h"

namespace {

bool no_render_glyph(Kxgl_Outline_Font*, uint16_t, int32_t, uint8_t) { return false; }
bool no_glyph_cached(Kxgl_Outline_Font*, uint16_t, int32_t) { return false; }

}  // namespace

void kxgl_outline_font_init(Kxgl_Outline_Font* font) {
  font->render_glyph = no_render_glyph;
  font->glyph_cached = no_glyph_cached;
}

void kxgl_glyph_mask_free(Kxgl_Glyph_Mask* mask) {
  if (mask->owned) mem_free(mask->owned, mask->owned_size);
  *mask = Kxgl_Glyph_Mask{};
}

bool kxgl_outline_alloc_caches(Kxgl_Outline_Font* font) {
  if (font->cache_a && font->cache_b && font->cached_codes) return true;
  const size_t count = size_t(font->char_count > 0 ? font->char_count : 0);
  if (!font->cache_a && (font->cache_a = mem_new<void*>(count))) memset(font->cache_a, 0, sizeof(void*) * count);
  if (!font->cache_b && (font->cache_b = mem_new<void*>(count))) memset(font->cache_b, 0, sizeof(void*) * count);
  if (!font->cached_codes && (font->cached_codes = mem_new<uint16_t>(count)))
    memset(font->cached_codes, 0, sizeof(uint16_t) * count);
  return font->cache_a && font->cache_b && font->cached_codes;
}

void kxgl_outline_free_caches(Kxgl_Outline_Font* font, void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot)) {
  const size_t count = size_t(font->char_count > 0 ? font->char_count : 0);
  if (font->cache_a || font->cache_b)
    for (size_t i = 0; i < count; i++) empty_slot(font, int32_t(i));
  if (font->cache_a) mem_delete(font->cache_a, count);
  if (font->cache_b) mem_delete(font->cache_b, count);
  if (font->cached_codes) mem_delete(font->cached_codes, count);
  font->cache_a = font->cache_b = nullptr;
  font->cached_codes = nullptr;
}

/*
 * Draws outline-font text on WinGDI contexts by caching two one-bit bitmaps per character slot: a
 * glyph and its ink mask, drawn together with a parallelogram blit. dc_outline_draw_text walks the
 * text with a pen that carries a memory context, the pen position and the bitmap first taken out
 * of that context. draw_char renders a slot on demand, blits it, and empties the slot again when
 * the font source does not keep that glyph. A failed rendering releases every cache, so the arrays
 * are read again after each rendering.
 */
#include "graphics/kxgl/wingdi/dc_outline_glyphs.h"

#include <cstring>
#include <initializer_list>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_renderer.h"
#include "graphics/kxgl/wingdi/dc_surface.h"
#include "support/util/mem.h"

namespace {

Kxgl_Outline_Font* outline(Kxgl_Font* font) { return static_cast<Kxgl_Outline_Font*>(font); }

// cache_a holds the glyph bitmaps (the mask inverted) and cache_b holds the ink masks, one entry
// per slot.
gdi_bitmap** glyph_bitmaps(Kxgl_Outline_Font* font) { return reinterpret_cast<gdi_bitmap**>(font->cache_a); }
gdi_bitmap** mask_bitmaps(Kxgl_Outline_Font* font) { return reinterpret_cast<gdi_bitmap**>(font->cache_b); }

// Either array may be null, for example after the caches were released; a slot that is already
// empty is left alone.
void empty_slot(Kxgl_Outline_Font* font, int32_t slot) {
  for (gdi_bitmap** array : {glyph_bitmaps(font), mask_bitmaps(font)})
    if (array && array[slot]) {
      gdi_delete_object(array[slot]);
      array[slot] = nullptr;
    }
}

struct Dc_Text_Pen {
  Kxgl_Outline_Font* font;
  Kxgl_Renderer* renderer;
  Dc_Surface* surface;
  gdi_dc* memory;
  // The bitmap that the first select took out of the memory context. It is put back before that
  // context is deleted and before a slot's bitmap is freed.
  gdi_bitmap* first_held;
  float x, y;
};

void draw_char(Dc_Text_Pen& pen, uint16_t code, int32_t slot) {
  Kxgl_Outline_Font* font = pen.font;
  // A slot is shared by every code whose low byte matches it, so a bitmap cached for another code
  // is dropped first.
  if (glyph_bitmaps(font)[slot] && font->cached_codes[slot] != code) empty_slot(font, slot);
  if (!glyph_bitmaps(font)[slot]) font->render_glyph(font, code, slot, 0);
  // A failed rendering may have emptied every cache.
  gdi_bitmap** glyphs = glyph_bitmaps(font);
  gdi_bitmap** masks = mask_bitmaps(font);
  if (!glyphs || !masks || !glyphs[slot]) return;
  const Kxgl_Char_Metric& r = font->char_metrics[slot];
  // A one-bit mask surface keeps the source bits: the mask (ink 1) is drawn there.
  gdi_bitmap* source = pen.surface->one_bit ? masks[slot] : glyphs[slot];
  // A null result means the select failed: nothing is drawn, but the pen still advances.
  gdi_bitmap* held = gdi_select(pen.memory, source);
  if (held) {
    if (!pen.first_held) pen.first_held = held;
    const Kxgl_Point at{pen.x, pen.y};
    Kxgl_Renderer* renderer = pen.renderer;
    renderer->ops->to_device(renderer, &renderer->device_points, &at, 1);
    if (renderer->device_points.count == 1) {
      const gdi_point device = dc_device_points(renderer)[0];
      // The row just above the baseline lies on the pen's row, as with the
      // other fonts of this back-end.
      const int32_t left = device.x - r.x_offset, bottom = device.y + r.y_offset + 1, top = bottom - r.height;
      // These are the upper-left, upper-right and lower-left corners. For a device pen at (100,
      // 50) with x_offset 2, y_offset 3 and height 10, this gives left 98, bottom 54 and top 44.
      const gdi_point corners[3] = {{left, top}, {left + r.width, top}, {left, bottom}};
      gdi_plg_blt(pen.surface->dc, corners, pen.memory, 0, 0, r.width, r.height, masks[slot], 0, 0);
      // Right and bottom are inclusive, hence the minus one.
      const Kxgl_Rect box{left, top, left + r.width - 1, bottom - 1, 1};
      pen.surface->add_dirty_rect(pen.surface, &box);
    }
  }
  if (!font->source->keeps_glyph(code, KXGL_DEVICE_WINGDI)) {
    // The glyph may still be selected into the memory context, so the original bitmap goes back in
    // before the glyph is deleted.
    if (held) gdi_select(pen.memory, pen.first_held);
    empty_slot(font, slot);
  }
  pen.x += r.advance;
}

}  // namespace

void dc_outline_attach(Kxgl_Outline_Font* font) {
  font->render_glyph = dc_outline_render_glyph;
  font->glyph_cached = dc_outline_glyph_cached;
  font->draw_text = dc_outline_draw_text;
}

bool dc_outline_realize(Kxgl_Outline_Font* font) { return kxgl_outline_realize_caches(font, empty_slot); }

void dc_outline_release_caches(Kxgl_Outline_Font* font) { kxgl_outline_free_caches(font, empty_slot); }

bool dc_outline_glyph_cached(Kxgl_Outline_Font* font, uint16_t code, int32_t slot) {
  if (!font || !font->cache_a || !font->cached_codes || slot < 0 || slot >= font->char_count) return false;
  return font->cache_a[slot] && font->cached_codes[slot] == code;
}

bool dc_outline_render_glyph(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, uint8_t) {
  if (!font || !font->char_metrics || !font->cache_a || !font->cache_b || !font->cached_codes) return false;
  if (slot < 0 || slot >= font->char_count) return false;
  // A slot that already holds both bitmaps is not rendered again.
  if (font->cache_a[slot] && font->cache_b[slot]) return false;
  Kxgl_Glyph_Mask mask{};
  if (!font->source->make_mask(font, code, slot, false, false, &mask)) {
    kxgl_glyph_mask_free(&mask);
    return false;
  }
  const size_t bytes = size_t(mask.rows) * size_t(mask.bytes_per_row);
  auto* stored = static_cast<uint8_t*>(mem_alloc(bytes));
  auto* inverted = static_cast<uint8_t*>(mem_alloc(bytes));
  gdi_bitmap *ink = nullptr, *glyph = nullptr;
  if (stored && inverted) {
    memcpy(stored, mask.bits, bytes);
    // In the glyph bitmap, ink bits are 0, so with a one-bit source they take the context's text
    // colour. The mask keeps ink bits as 1.
    for (size_t i = 0; i < bytes; i++) inverted[i] = uint8_t(~mask.bits[i]);
    ink = gdi_create_bitmap(mask.bytes_per_row * 8, mask.rows, 1, stored);
    glyph = gdi_create_bitmap(mask.bytes_per_row * 8, mask.rows, 1, inverted);
  }
  if (stored) mem_free(stored, bytes);
  if (inverted) mem_free(inverted, bytes);
  kxgl_glyph_mask_free(&mask);
  if (!ink || !glyph) {
    if (ink) gdi_delete_object(ink);
    if (glyph) gdi_delete_object(glyph);
    // On failure the whole cache is released, not just this slot.
    dc_outline_release_caches(font);
    return false;
  }
  font->cache_b[slot] = ink;
  font->cache_a[slot] = glyph;
  font->cached_codes[slot] = code;
  return true;
}

void dc_outline_draw_text(Kxgl_Font* base, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                          int32_t length, float* x, float* y, uint8_t advance) {
  Kxgl_Outline_Font* font = outline(base);
  Dc_Surface* s = dc_surface_of(surface);
  if (!font || !renderer || !renderer->state || !s || !s->dc || !text || !x || !y || length == 0) return;
  if (!font->char_metrics || !font->cache_a || !font->cache_b || !font->cached_codes) return;
  if (length < 0) length = int32_t(strlen(text));
  // Wide text is skipped when it holds fewer than 4 bytes or when its second unit is zero.
  if (kxgl_outline_wide_text(font, text, length) && (length < 4 || kxgl_text_unit(text, 1) == 0)) return;
  Kxgl_Render_State* state = renderer->state;
  gdi_set_text_color(s->dc, state->color);
  gdi_dc* memory = gdi_create_compatible_dc(s->dc);
  if (!memory) return;
  Dc_Text_Pen pen{font, renderer, s, memory, nullptr, *x, *y};
  kxgl_outline_each_char(font, text, length, [&](uint16_t code) {
    if ((code & 255) < font->char_count) draw_char(pen, code, code & 255);
    // Reports false once a failed rendering has released the caches.
    return font->cache_a != nullptr;
  });
  if (pen.first_held) gdi_select(memory, pen.first_held);
  gdi_delete_dc(memory);
  s->stamp = kxgl_next_stamp();
  // The companion receives the same text from the starting position, with advance off, so x and y
  // are written only here.
  dc_text_on_companion(s, state, *x, *y, [&](Kxgl_Surface* companion, float mx, float my) {
    font->draw_text(font, renderer, companion, text, length, &mx, &my, 0);
  });
  if (advance) {
    *x = pen.x;
    *y = pen.y;
  }
}

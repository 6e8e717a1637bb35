// WinGDI glyph fonts: each character becomes two one-bit bitmaps when the
// font is realized, the glyph with its bits inverted (ink 0, so that a
// monochrome copy paints it in the text colour) and a mask with the bits as
// stored (ink 1, the only pixels copied).
#include "graphics/kxgl/wingdi/dc_glyph_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/wingdi/dc_renderer.h"
#include "graphics/kxgl/wingdi/dc_surface.h"
#include "support/util/mem.h"

namespace {

gdi_bitmap** glyph_bitmaps(Kxgl_Glyph_Font* font) { return static_cast<gdi_bitmap**>(font->device_data); }
gdi_bitmap** mask_bitmaps(Kxgl_Glyph_Font* font) { return static_cast<gdi_bitmap**>(font->second_device_word); }

// Deletes every bitmap of both arrays and the arrays.
void release_bitmaps(Kxgl_Glyph_Font* font) {
  const int32_t count = font->char_count > 0 ? font->char_count : 0;
  for (gdi_bitmap** array : {glyph_bitmaps(font), mask_bitmaps(font)}) {
    if (!array) continue;
    for (int32_t i = 0; i < count; i++)
      if (array[i]) gdi_delete_object(array[i]);
    mem_delete(array, size_t(count));
  }
  font->device_data = nullptr;
  font->second_device_word = nullptr;
}

// A glyph's rows lie inside the bitmap words (files are checked when read;
// this also holds for descriptions built in memory).
bool has_bitmap(const Kxgl_Glyph_Font* font, const Kxgl_Char_Metric& r) {
  if (r.width == 0 || r.height == 0) return false;
  const uint32_t end = uint32_t(r.bitmap_offset) + uint32_t(r.height) * uint32_t(kxgl_glyph_row_words(r.width));
  return r.bitmap_offset < font->bitmap_word_count && end <= font->bitmap_word_count;
}

}  // namespace

Kxgl_Font_Loader* dc_glyph_loader_new(const char* directory) {
  return kxgl_glyph_loader_for(directory, KXGL_DEVICE_WINGDI, dc_glyph_font_new);
}

Kxgl_Font* dc_glyph_font_new(Kxgl_Font_Desc* desc) {
  static const Kxgl_Glyph_Variant variant{KXGL_TAG_WINGDI_GLYPH_FONT, KXGL_DEVICE_WINGDI, dc_glyph_font_destroy,
                                          dc_glyph_font_realize, dc_glyph_font_draw_text};
  return kxgl_glyph_font_for(desc, variant);
}

void dc_glyph_font_destroy(Kxgl_Object* object) {
  release_bitmaps(static_cast<Kxgl_Glyph_Font*>(object));
  kxgl_glyph_font_destroy(object);
}

bool dc_glyph_font_realize(Kxgl_Font* base) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  if (!font || !font->bitmap_words || !font->char_metrics) return false;
  if (font->device_data && font->second_device_word) return true;
  release_bitmaps(font);
  if (font->char_count <= 0) return false;
  const size_t count = size_t(font->char_count);

  // Scratch images for the widest and tallest glyph, rows top-down, each
  // 16-bit word stored most significant byte first.
  int32_t row_words = 0, rows = 0;
  for (size_t i = 0; i < count; i++) {
    const Kxgl_Char_Metric& r = font->char_metrics[i];
    if (!has_bitmap(font, r)) continue;
    row_words = std::max(row_words, kxgl_glyph_row_words(r.width));
    rows = std::max(rows, int32_t(r.height));
  }
  std::vector<uint8_t> inverted(size_t(row_words) * 2 * size_t(rows)), stored(inverted.size());

  auto** glyphs = mem_new<gdi_bitmap*>(count);
  auto** masks = mem_new<gdi_bitmap*>(count);
  font->device_data = glyphs;
  font->second_device_word = masks;
  if (!glyphs || !masks) {
    if (glyphs) mem_delete(glyphs, count);
    if (masks) mem_delete(masks, count);
    font->device_data = font->second_device_word = nullptr;
    return false;
  }
  for (size_t i = 0; i < count; i++) {
    const Kxgl_Char_Metric& r = font->char_metrics[i];
    if (!has_bitmap(font, r)) continue;
    const int32_t per_row = kxgl_glyph_row_words(r.width);
    for (int32_t row = 0; row < r.height; row++) {
      const uint16_t* from = font->bitmap_words + r.bitmap_offset + size_t(row) * size_t(per_row);
      const size_t to = size_t(r.height - 1 - row) * size_t(per_row) * 2;
      for (int32_t w = 0; w < per_row; w++) {
        stored[to + 2 * size_t(w)] = uint8_t(from[w] >> 8);
        stored[to + 2 * size_t(w) + 1] = uint8_t(from[w]);
        inverted[to + 2 * size_t(w)] = uint8_t(~from[w] >> 8);
        inverted[to + 2 * size_t(w) + 1] = uint8_t(~from[w]);
      }
    }
    glyphs[i] = gdi_create_bitmap(r.width, r.height, 1, inverted.data());
    masks[i] = gdi_create_bitmap(r.width, r.height, 1, stored.data());
    if (!glyphs[i] || !masks[i]) {
      release_bitmaps(font);
      return false;
    }
  }
  font->realized = 1;
  return true;
}

void dc_glyph_font_draw_text(Kxgl_Font* base, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                             int32_t length, float* x, float* y, uint8_t advance) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  Dc_Surface* s = dc_surface_of(surface);
  if (!font || font->type_tag != KXGL_TAG_WINGDI_GLYPH_FONT || !font->device_data || !font->second_device_word ||
      !font->char_metrics || !renderer || !renderer->state || !s || !s->dc || !text || !x || !y)
    return;
  Kxgl_Render_State* state = renderer->state;
  gdi_set_text_color(s->dc, state->color);
  gdi_dc* memory = gdi_create_compatible_dc(s->dc);
  if (!memory) return;
  if (length < 0) length = int32_t(strlen(text));
  // On a one-bit mask the glyph shapes are set, the mask's mark for drawn
  // pixels: a monochrome copy onto monochrome keeps the source bits, so the
  // mask bitmap (ink 1) is the source there.
  gdi_bitmap** sources = s->one_bit ? mask_bitmaps(font) : glyph_bitmaps(font);
  gdi_bitmap** masks = mask_bitmaps(font);
  gdi_bitmap* first_held = nullptr;
  float pen = *x;
  for (int32_t i = 0; i < length; i++) {
    const unsigned code = static_cast<unsigned char>(text[i]);
    if (int32_t(code) >= font->char_count) continue;
    const Kxgl_Char_Metric& r = font->char_metrics[code];
    if (sources[code]) {
      gdi_bitmap* held = gdi_select(memory, sources[code]);
      if (held) {
        if (!first_held) first_held = held;
        const Kxgl_Point at{pen, *y};
        renderer->ops->to_device(renderer, &renderer->device_points, &at, 1);
        if (renderer->device_points.count == 1) {
          const gdi_point device = dc_device_points(renderer)[0];
          // The glyph's bottom row lies y offset rows above the pen's row,
          // as on the other back-ends.
          const int32_t left = device.x + r.x_offset, bottom = device.y - r.y_offset + 1;
          const gdi_point corners[3] = {{left, bottom - r.height}, {left + r.width, bottom - r.height},
                                        {left, bottom}};
          gdi_plg_blt(s->dc, corners, memory, 0, 0, r.width, r.height, masks[code], 0, 0);
          const Kxgl_Rect box{left, bottom - r.height, left + r.width - 1, bottom - 1, 1};
          s->add_dirty_rect(s, &box);
        }
      }
    }
    pen += r.advance;
  }
  if (first_held) gdi_select(memory, first_held);
  gdi_delete_dc(memory);
  s->stamp = kxgl_next_stamp();

  dc_text_on_companion(s, state, *x, *y, [&](Kxgl_Surface* companion, float mx, float my) {
    dc_glyph_font_draw_text(font, renderer, companion, text, length, &mx, &my, 0);
  });
  if (advance) *x = pen;
}

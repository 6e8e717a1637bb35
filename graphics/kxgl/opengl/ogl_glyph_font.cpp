/*
 * Makes the OpenGL kind of bitmap glyph font. The loader builds fonts through ogl_glyph_font_make,
 * which wraps the generic glyph font in a shared variant record (tag, device, destroy and draw
 * slots) and adds a realize slot. Realizing stores a byte-swapped copy of the bitmap words as
 * device_data. Drawing sends each character with glBitmap from that copy, so a font draws nothing
 * until it is realized. Destroying frees the copy before the generic destroy runs.
 */
#include "graphics/kxgl/opengl/ogl_glyph_font.h"

#include "platform/gl/gl_api.h"

#include <cstring>

#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "support/util/mem.h"

Kxgl_Font_Loader* ogl_glyph_loader_new(const char* directory) {
  return kxgl_glyph_loader_for(directory, KXGL_DEVICE_OPENGL, ogl_glyph_font_make);
}

Kxgl_Font* ogl_glyph_font_new(Kxgl_Font_Desc* desc) {
  // One record shared by every font of this kind.
  static const Kxgl_Glyph_Variant variant{KXGL_TAG_OPENGL_GLYPH_FONT, KXGL_DEVICE_OPENGL, ogl_glyph_font_destroy,
                                          nullptr, ogl_glyph_font_draw_text};
  return kxgl_glyph_font_for(desc, variant);
}

Kxgl_Font* ogl_glyph_font_make(Kxgl_Font_Desc* desc) {
  Kxgl_Font* font = ogl_glyph_font_new(desc);
  if (font) font->realize = ogl_glyph_font_realize;
  return font;
}

void ogl_glyph_font_destroy(Kxgl_Object* object) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(object);
  // Freed with the same word count the copy was made with.
  if (font->device_data) mem_delete(static_cast<uint16_t*>(font->device_data), font->bitmap_word_count);
  font->device_data = nullptr;
  kxgl_glyph_font_destroy(font);
}

// glBitmap reads 1-bit rows byte by byte, most significant byte first.
bool ogl_glyph_font_realize(Kxgl_Font* base) {
  // Returns true at once when a copy already exists; false when the bitmaps or metrics are missing
  // or the copy cannot be allocated. Example: the word 0x12AB is stored as 0xAB12.
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  if (!font || !font->bitmap_words || !font->char_metrics) return false;
  if (font->device_data) return true;
  auto* swapped = mem_new<uint16_t>(font->bitmap_word_count);
  if (!swapped) return false;
  for (uint32_t i = 0; i < font->bitmap_word_count; i++) swapped[i] = __builtin_bswap16(font->bitmap_words[i]);
  font->device_data = swapped;
  font->realized = 1;
  return true;
}

void ogl_glyph_font_draw_text(Kxgl_Font* base, Kxgl_Renderer*, Kxgl_Surface*, const char* text, int32_t length,
                              float* x, float* y, uint8_t advance) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  // Draws only fonts tagged as OpenGL glyph fonts that have been realized, and nothing for empty
  // text.
  if (!font || font->type_tag != KXGL_TAG_OPENGL_GLYPH_FONT || !font->device_data || !font->char_metrics || !text ||
      !*text)
    return;
  auto* words = static_cast<const uint16_t*>(font->device_data);
  if (length < 0) length = int32_t(strlen(text));
  float pen = *x;
  for (int32_t i = 0; i < length; i++) {
    unsigned code = static_cast<unsigned char>(text[i]);
    // Codes beyond the font's characters are skipped without moving the pen.
    if (int32_t(code) >= font->char_count) continue;
    const Kxgl_Char_Metric& r = font->char_metrics[code];
    ogl_raster_pos(pen, *y);
    // Rows fill whole 16-bit words, so the width is rounded up to a multiple of 16: 10 becomes 16
    // and 17 becomes 32. The origin is moved by the character's offsets.
    glBitmap((r.width + 15) & ~15, r.height, float(-r.x_offset), float(-r.y_offset), float(r.advance), 0.0f,
             reinterpret_cast<const GLubyte*>(words + r.bitmap_offset));
    pen += r.advance;
  }
  // The pen is written back only when the caller asks for the advance.
  if (advance) *x = pen;
}

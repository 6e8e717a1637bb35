/*
 * Builds PostScript glyph fonts through the shared glyph-font factory and writes each character's
 * bitmap into a page stream as an imagemask procedure. The loader hands ps_glyph_font_new to the
 * generic loader, and new pairs each font with a variant of destroy, realize and draw. Realize
 * must run first: it points device_data at the font's bitmap words, and write_text writes nothing
 * while device_data is null. draw_text takes the surface's file, and write_text walks the text,
 * converting the pen to page points for each glyph.
 */
#include "graphics/kxgl/postscript/ps_glyph_font.h"

#include <cstring>

#include "graphics/kxgl/postscript/ps_driver.h"
#include "graphics/kxgl/postscript/ps_renderer.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/surface.h"

Kxgl_Font_Loader* ps_glyph_loader_new(const char* directory) {
  return kxgl_glyph_loader_for(directory, KXGL_DEVICE_POSTSCRIPT, ps_glyph_font_new);
}

Kxgl_Font* ps_glyph_font_new(Kxgl_Font_Desc* desc) {
  static const Kxgl_Glyph_Variant variant{KXGL_TAG_POSTSCRIPT_GLYPH_FONT, KXGL_DEVICE_POSTSCRIPT,
                                          ps_glyph_font_destroy, ps_glyph_font_realize, ps_glyph_font_draw_text};
  return kxgl_glyph_font_for(desc, variant);
}

// The device data are the font's own bitmap words: never owned here, so the
// second device word (the owned flag) stays clear.
void ps_glyph_font_destroy(Kxgl_Object* font) { kxgl_glyph_font_destroy(font); }

bool ps_glyph_font_realize(Kxgl_Font* base) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  if (!font || !font->bitmap_words || !font->char_metrics) return false;
  // No copy is made: the words are only read, so the const_cast just fits them into device_data.
  font->device_data = const_cast<uint16_t*>(font->bitmap_words);
  font->realized = 1;
  return true;
}

void ps_glyph_font_write_text(Kxgl_Font* base, Kxgl_Renderer* renderer, FILE* stream, const char* text,
                              int32_t length, float* x, float* y, uint8_t advance) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(base);
  // The type tag check means a font of another device writes nothing, even though the cast
  // succeeds.
  if (!font || font->type_tag != KXGL_TAG_POSTSCRIPT_GLYPH_FONT || !font->device_data || !font->char_metrics ||
      !renderer || !stream || !text)
    return;
  auto* words = static_cast<const uint16_t*>(font->device_data);
  // A negative length means the text is nul-terminated.
  if (length < 0) length = int32_t(strlen(text));
  float pen_x = *x, pen_y = *y;
  for (int32_t i = 0; i < length; i++) {
    // Bytes 128 to 255 become negative here, so they are skipped without moving the pen.
    int32_t code = static_cast<signed char>(text[i]);
    if (code < 0 || code >= font->char_count) continue;
    const Kxgl_Char_Metric& r = font->char_metrics[code];
    // Rows are 16-bit words, so the width rounds up to a multiple of 16: 10 gives 16, 17 gives 32.
    int32_t padded = (r.width + 15) & ~15, rows = r.height;
    // A glyph with no width or height writes nothing but still advances the pen.
    if (padded >= 1 && rows >= 1) {
      float dx = pen_x, dy = pen_y;
      renderer->ops->world_to_device(renderer, &dx, &dy);
      ps_page_point(renderer, &dx, &dy);
      // The offsets are added after the page conversion, so they are in page points and are not
      // scaled.
      dx += r.x_offset;
      dy += r.y_offset;
      fprintf(stream, "gsave\n%2.4f %2.4f translate %d %d scale\n %d %d true [%d 0 0 %d 0 0]\n {<", dx, dy, padded,
              rows, padded, rows, padded, rows);
      // For 'A' in the test, per_row is 1 and rows is 2, so words[0] and words[1] are written,
      // bottom row first.
      int32_t per_row = padded / 16;
      for (int32_t row = 0; row < rows; row++)
        for (int32_t w = 0; w < per_row; w++) fprintf(stream, " %04X", words[r.bitmap_offset + row * per_row + w]);
      fprintf(stream, ">}\nimagemask\ngrestore\n");
    }
    pen_x += r.advance;
  }
  if (advance) {
    *x = pen_x;
    *y = pen_y;
  }
}

void ps_glyph_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                             int32_t length, float* x, float* y, uint8_t advance) {
  FILE* stream = ps_surface_file(surface);
  if (!stream) return;
  ps_glyph_font_write_text(font, renderer, stream, text, length, x, y, advance);
  // The stamp is renewed whenever the surface has a file, even when write_text wrote nothing.
  surface->stamp = kxgl_next_stamp();
}

/*
 * Draws outline-font text through OpenGL from images cached per slot, where a code's slot is its
 * low byte. ogl_outline_attach installs the drawing slots, and realizing sets up the arrays with
 * empty_slot as the way to clear a slot. Text drawing saves the GL state it changes, walks the
 * characters and hands each one to draw_char. draw_char either keeps both renderings of a code in
 * its slot, or, when the font's source does not keep that glyph, makes only the rendering it needs
 * and drops it after drawing. cache_a, cache_b and cached_codes together describe each slot.
 */
#include "graphics/kxgl/opengl/ogl_outline_glyphs.h"

#include <cstring>
#include <initializer_list>

#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "graphics/kxgl/renderer.h"
#include "platform/gl/gl_api.h"
#include "support/util/mem.h"

namespace {

Kxgl_Outline_Font* outline(Kxgl_Font* font) { return static_cast<Kxgl_Outline_Font*>(font); }

// The images carry their byte count and size before them, so that they are
// released and drawn without the mask they were made from.
struct Image_Head {
  size_t size;
  int32_t width, rows;
};
// The pixels start 16 bytes into each block.
static_assert(sizeof(Image_Head) == 16);

// Example: a 1-bit image of 12 rows of 2 bytes has size 24 and width 16, in a 40-byte block.
uint8_t* image_new(size_t size, int32_t width, int32_t rows) {
  auto* block = static_cast<uint8_t*>(mem_alloc(size + sizeof(Image_Head)));
  if (!block) return nullptr;
  const Image_Head head{size, width, rows};
  memcpy(block, &head, sizeof head);
  memset(block + sizeof head, 0, size);
  return block + sizeof head;
}

Image_Head head_of(const void* image) {
  Image_Head head;
  memcpy(&head, static_cast<const uint8_t*>(image) - sizeof head, sizeof head);
  return head;
}

void image_free(void* image) {
  if (!image) return;
  // mem_free is given the whole block's size, head included; null is ignored.
  mem_free(static_cast<uint8_t*>(image) - sizeof(Image_Head), head_of(image).size + sizeof(Image_Head));
}

// Frees the slot's image in each array that exists; cached_codes is left as it was.
void empty_slot(Kxgl_Outline_Font* font, int32_t slot) {
  for (void** array : {font->cache_a, font->cache_b})
    if (array) {
      image_free(array[slot]);
      array[slot] = nullptr;
    }
}

// Components outside 0 to 1, or NaN, give 0: a red of 1.2 scales to 306 and becomes 0.
void current_rgb(uint8_t rgb[3]) {
  GLfloat current[4];
  glGetFloatv(GL_CURRENT_COLOR, current);
  for (int i = 0; i < 3; i++) {
    const float v = current[i] * 255.0f;
    rgb[i] = uint8_t(v >= 0.0f && v <= 255.0f ? v : 0.0f);
  }
}

void draw_char(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, bool smooth, float& x, float y) {
  const bool keeps = font->source->keeps_glyph(code, KXGL_DEVICE_OPENGL);
  if (!keeps) {
    empty_slot(font, slot);
    font->render_glyph(font, code, slot, smooth ? 1 : 0);
  } else if (!font->cache_a[slot] || !font->cache_b[slot] || font->cached_codes[slot] != code) {
    empty_slot(font, slot);
    font->render_glyph(font, code, slot, 1);
    font->render_glyph(font, code, slot, 0);
  }
  if (!font->cache_a) return;  // the caches were given up
  const Kxgl_Char_Metric& r = font->char_metrics[slot];
  // The gray image's colour bytes are rewritten to the current colour only when the first pixel's
  // differ, so later draws in the same colour skip the loop; alpha keeps the coverage.
  if (smooth && font->cache_b[slot]) {
    auto* image = static_cast<uint8_t*>(font->cache_b[slot]);
    const Image_Head head = head_of(image);
    uint8_t rgb[3];
    current_rgb(rgb);
    if (memcmp(image, rgb, 3) != 0)
      for (int32_t i = 0; i < head.width * head.rows; i++) memcpy(image + 4 * i, rgb, 3);
    // The raster position is moved back by the glyph's offsets so its origin lands on the pen.
    ogl_raster_pos(x - float(r.x_offset), y - float(r.y_offset));
    glDrawPixels(head.width, head.rows, GL_RGBA, GL_UNSIGNED_BYTE, image);
  } else if (!smooth && font->cache_a[slot]) {
    const Image_Head head = head_of(font->cache_a[slot]);
    ogl_raster_pos(x - float(r.x_offset), y - float(r.y_offset));
    glBitmap(head.width, head.rows, 0, 0, float(r.advance), 0, static_cast<const GLubyte*>(font->cache_a[slot]));
  }
  if (!keeps) empty_slot(font, slot);
  // The pen moves by the slot's advance even when no image was drawn.
  x += r.advance;
}

}  // namespace

void ogl_outline_attach(Kxgl_Outline_Font* font) {
  font->render_glyph = ogl_outline_render_glyph;
  font->glyph_cached = ogl_outline_glyph_cached;
  font->draw_text = ogl_outline_draw_text;
}

bool ogl_outline_realize(Kxgl_Outline_Font* font) { return kxgl_outline_realize_caches(font, empty_slot); }

void ogl_outline_release_caches(Kxgl_Outline_Font* font) { kxgl_outline_free_caches(font, empty_slot); }

// False for a slot outside the font or missing arrays; true only when both renderings exist and
// the slot holds this code.
bool ogl_outline_glyph_cached(Kxgl_Outline_Font* font, uint16_t code, int32_t slot) {
  if (!font || !font->cache_a || !font->cache_b || !font->cached_codes || slot < 0 || slot >= font->char_count)
    return false;
  return font->cache_a[slot] && font->cache_b[slot] && font->cached_codes[slot] == code;
}

bool ogl_outline_render_glyph(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, uint8_t gray) {
  if (!font || !font->char_metrics || !font->cache_a || !font->cache_b || !font->cached_codes) return false;
  if (slot < 0 || slot >= font->char_count) return false;
  // The other rendering a slot holds belongs to this code only when the slot says so.
  if (font->cached_codes[slot] != code) empty_slot(font, slot);
  Kxgl_Glyph_Mask mask{};
  if (!font->source->make_mask(font, code, slot, gray != 0, true, &mask)) {
    kxgl_glyph_mask_free(&mask);
    return false;
  }
  void** cache = gray ? font->cache_b : font->cache_a;
  // Example: a mask of 3 rows of 2 bytes gives a gray image of 24 bytes and width 2, or a 1-bit
  // image of 6 bytes and width 16.
  const size_t pixels = size_t(mask.rows) * size_t(mask.bytes_per_row);
  uint8_t* image = gray ? image_new(pixels * 4, mask.bytes_per_row, mask.rows)
                        : image_new(pixels, mask.bytes_per_row * 8, mask.rows);
  // When memory runs out, every image in this array is freed, not only this slot's; cached_codes
  // stays as it was.
  if (!image) {
    kxgl_glyph_mask_free(&mask);
    for (int32_t i = 0; i < font->char_count; i++) {
      image_free(cache[i]);
      cache[i] = nullptr;
    }
    return false;
  }
  if (gray)
    for (size_t i = 0; i < pixels; i++) image[4 * i + 3] = mask.bits[i];
  else
    memcpy(image, mask.bits, pixels);
  kxgl_glyph_mask_free(&mask);
  // Any earlier image in the slot is freed before the new one takes its place.
  image_free(cache[slot]);
  cache[slot] = image;
  font->cached_codes[slot] = code;
  return true;
}

void ogl_outline_draw_text(Kxgl_Font* base, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                           int32_t length, float* x, float* y, uint8_t advance) {
  Kxgl_Outline_Font* font = outline(base);
  if (!font || !renderer || !surface || !text || !x || !y || length == 0) return;
  if (!font->char_metrics || !font->cache_a || !font->cache_b || !font->cached_codes) return;
  // A negative length means the text runs to its terminating zero.
  if (length < 0) length = int32_t(strlen(text));
  if (kxgl_outline_wide_text(font, text, length) && (length < 4 || kxgl_text_unit(text, 1) == 0)) return;
  const bool smooth = renderer->state && renderer->state->smoothing != 0;
  // Blending is on for the text only: what is drawn after it keeps its own state.
  const GLboolean blending = glIsEnabled(GL_BLEND);
  // The 1-bit rows are bytes_per_row bytes with no padding, so unpacking alignment is set to 1 and
  // the caller's value restored at the end.
  GLint source = GL_ONE, destination = GL_ZERO, alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (smooth) {
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  float pen = *x;
  kxgl_outline_each_char(font, text, length, [&](uint16_t code) {
    // Codes whose low byte is not below the font's character count are skipped, and the pen does
    // not move for them; the callback reports whether the caches are still there.
    if ((code & 255) < font->char_count) draw_char(font, code, code & 255, smooth, pen, *y);
    return font->cache_a != nullptr;
  });
  if (smooth) {
    glBlendFunc(GLenum(source), GLenum(destination));
    if (!blending) glDisable(GL_BLEND);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  // The pen is written back only when the caller asks for the advance.
  if (advance) *x = pen;
}

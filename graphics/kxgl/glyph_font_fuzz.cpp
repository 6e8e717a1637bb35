// libFuzzer target: any bytes as a glyph-file font, read into a font
// description, made a glyph font and measured over every character code.
#include <cstdint>

#include "graphics/kxgl/glyph_font.h"
#include "support/util/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz_write_file("input", data, size);
  Kxgl_Font_Desc desc{};
  if (!font_io_read_glyph_desc(path.c_str(), &desc)) return 0;
  char name[] = "fuzz";
  desc.name = name;
  Kxgl_Font* font = kxgl_glyph_font_new(sizeof(Kxgl_Glyph_Font), &desc);
  if (!font) {
    font_io_free_glyph_desc(&desc);
    return 0;
  }
  Kxgl_Font_Metrics metrics;
  font->get_metrics(font, &metrics);
  char text[257];
  for (int code = 0; code < 256; ++code) {
    float height, advance, descent;
    font->char_advance(font, &height, &advance, &descent, uint16_t(code), code == 255);
    text[code] = char(code == 0 ? 1 : code);
  }
  text[256] = '\0';
  float width, height;
  font->text_extent(font, text, -1, &width, &height);
  font->destroy(font);
  return 0;
}

// libFuzzer target: any bytes offered to the three font file readers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graphics/fnt/font_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char path[] = "/tmp/vector_font_fuzz_XXXXXX";
  static int fd = mkstemp(path);
  if (fd < 0) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  if (size) fwrite(data, 1, size, f);
  fclose(f);

  Font_Descriptor d{};
  if (font_io_read_stroke_file(path, &d) == 0) {
    font_fix_text_ters(&d);
    font_io_release(&d, FONT_MAGIC_STROKE, false, nullptr);
  }
  if (font_io_read_stroke_metric_file(path, &d) == 0) font_io_release(&d, FONT_MAGIC_STROKE_METRIC, false, nullptr);
  if (font_io_read_glyph_file(path, &d) == 0) font_io_release(&d, FONT_MAGIC_GLYPH, false, nullptr);
  font_io_probe(path);
  return 0;
}

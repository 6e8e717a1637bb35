// libFuzzer target: any bytes offered to the three font file readers.
#include <cstdint>

#include "graphics/fnt/font_io.h"
#include "support/util/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz_write_file("input", data, size);

  // One descriptor serves all three readers; each successful read is released with that reader's
  // magic before the next read.
  Font_Descriptor d{};
  if (font_io_read_stroke_file(path.c_str(), &d) == 0) {
    // Only the stroke reader's output goes through font_fix_text_ters.
    font_fix_text_ters(&d);
    font_io_release(&d, FONT_MAGIC_STROKE, false, nullptr);
  }
  if (font_io_read_stroke_metric_file(path.c_str(), &d) == 0) font_io_release(&d, FONT_MAGIC_STROKE_METRIC, false, nullptr);
  if (font_io_read_glyph_file(path.c_str(), &d) == 0) font_io_release(&d, FONT_MAGIC_GLYPH, false, nullptr);
  // The probe runs on every input, whether or not any reader accepted it.
  font_io_probe(path.c_str());
  return 0;
}

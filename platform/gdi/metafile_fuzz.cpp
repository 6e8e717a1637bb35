// Any bytes as a metafile: the player takes or refuses every record, and
// what it hands on to be drawn is whole.
#include <cstdlib>

#include "platform/gdi/gdi_metafile.h"

namespace {

// Aborts on any value the player hands on out of range, so the fuzzer reports it as a crash.
class checking_target : public gdi_metafile_target {
 public:
  void shape(const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen, const gdi_metafile_brush& brush,
             bool, bool, int fill_mode) override {
    // Pens must be at least one unit wide, and the fill mode must be 1 or 2.
    if (pen.width < 1 || (fill_mode != 1 && fill_mode != 2)) abort();
    if (pen.dash_count < 0 || pen.dash_count > GDI_MAX_DASHES) abort();
    check(brush);
    // Every point must lie within plus or minus 1 << 26, which is 67,108,864.
    for (const gdi_metafile_figure& f : figures)
      for (const gdi_point& p : f.points)
        if (p.x > (1 << 26) || p.x < -(1 << 26) || p.y > (1 << 26) || p.y < -(1 << 26)) abort();
  }
  void clip(const gdi_rect* r) override {
    // A null rectangle is allowed; a given rectangle must not be inverted.
    if (r && (r->right < r->left || r->bottom < r->top)) abort();
  }
  void background(int, gdi_color) override {}
  void raster_op(int rop2) override {
    // Binary raster operations run from 1 to 16.
    if (rop2 < 1 || rop2 > 16) abort();
  }
  void picture(int, int, int, int, int w, int h, const std::vector<uint32_t>& pixels, uint32_t,
               const gdi_metafile_brush& brush) override {
    // A picture is either 0 x 0 with no pixels, or has positive sides and exactly w * h pixels,
    // for example 6 pixels for 3 x 2.
    if (!(w == 0 && h == 0 && pixels.empty()) && (w <= 0 || h <= 0 || pixels.size() != size_t(w) * size_t(h)))
      abort();
    check(brush);
  }
  int text(const gdi_metafile_text& t) override {
    if (t.chars.empty() || (!t.dx.empty() && t.dx.size() != t.chars.size())) abort();
    if (t.height > 4096 || t.height < -4096 || t.escapement <= -3600 || t.escapement >= 3600) abort();
    // Reports every character as drawn.
    return int(t.chars.size());
  }
  // Shared by shape and picture: the hatch style must be in range, and any pattern must hold
  // exactly width * height entries.
  static void check(const gdi_metafile_brush& b) {
    if (b.hatch < GDI_HATCH_NONE || b.hatch > GDI_HS_DIAGCROSS) abort();
    if (!b.pattern.empty() && (b.pattern_width <= 0 || b.pattern_height <= 0 ||
                               b.pattern.size() != size_t(b.pattern_width) * size_t(b.pattern_height)))
      abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdi_metafile_info info;
  // Bytes that are not identified as a metafile are never played; the rest play into a 320 x 200
  // rectangle.
  if (!gdi_metafile_identify(data, size, &info)) return 0;
  checking_target target;
  gdi_metafile_play_to(target, data, size, info, gdi_rect{0, 0, 320, 200});
  return 0;
}

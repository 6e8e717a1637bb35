/*
 * Plays metafile records into a device context. gdi_metafile_play wraps the context in dc_target
 * and hands it to gdi_metafile_play_to, which calls the target's shape, clip, background,
 * raster_op, picture and text as it plays the records. Solid fills and strokes under the copy-pen
 * operation go through the layer's own path calls; other raster operations and hatched or pattern
 * fills draw the figures into a scratch mask and combine each marked pixel with the target bitmap
 * by truth table, as picture does for its ternary codes. dc_target keeps the raster operation,
 * background, clip rectangle and opened fonts between calls, since later calls depend on what
 * earlier records set.
 */
#include "platform/gdi/gdi_metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace {

// The binary raster operations: code - 1 is the truth table over pen (P)
// and destination (D), bit (2 p + d).
uint32_t binary_rop(int code, uint32_t p, uint32_t d) {
  // Code 13 (copy pen) gives table 12, bits 2 and 3, the minterms p & ~d and p & d, which together
  // give p; code 1 gives 0, black, and 16 gives 15, every minterm, white.
  const uint32_t table = uint32_t(code - 1) & 15;
  uint32_t out = 0;
  for (int i = 0; i < 4; i++)
    if (table >> i & 1) out |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  // The complements set the top byte, so the result is cut to 24 bits.
  return out & 0xFFFFFF;
}

// The ternary raster operations: the code's second byte is the truth table
// over pattern, source and destination, bit (4 p + 2 s + d).
uint32_t ternary_rop(uint32_t table, uint32_t p, uint32_t s, uint32_t d) {
  // Table 0xCC sets bits 2, 3, 6 and 7, exactly the minterms with s set, so it yields s.
  uint32_t out = 0;
  for (int i = 0; i < 8; i++)
    if (table >> i & 1) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return out & 0xFFFFFF;
}

// Cells are 8 x 8 from the low 3 bits of each coordinate, so x 9, y 1 tests as cell 1, 1, on the
// forward diagonal; an unknown hatch counts every pixel as on and draws the brush colour solid.
bool on_hatch(int hatch, int x, int y) {
  const int cx = x & 7, cy = y & 7;
  switch (hatch) {
    case GDI_HS_HORIZONTAL: return cy == 0;
    case GDI_HS_VERTICAL: return cx == 0;
    case GDI_HS_FDIAGONAL: return cx == cy;
    case GDI_HS_BDIAGONAL: return cx == 7 - cy;
    case GDI_HS_CROSS: return cx == 0 || cy == 0;
    case GDI_HS_DIAGCROSS: return cx == cy || cx == 7 - cy;
    default: return true;
  }
}

// A remainder in 0 to m - 1 for negative v as well: v -3, m 8 gives (-3 + 8) % 8 = 5, so patterns
// tile leftward and upward from the origin. m must be positive.
int modulo(int64_t v, int32_t m) { return int(((v % m) + m) % m); }

// Reads and writes a target's pixels as 0x00RRGGBB, a monochrome one's as
// black or white.
struct pixels_of {
  gdi_bitmap* t;
  // Monochrome targets hold one byte per pixel, read as white when non-zero; 32-bit ones lose
  // their top byte on both read and write.
  uint32_t get(int x, int y) const {
    if (t->bits_per_pixel == 1) return gdi_row8(t, y)[x] ? 0xFFFFFF : 0;
    return gdi_row32(t, y)[x] & 0xFFFFFF;
  }
  void set(int x, int y, uint32_t v) const {
    if (t->bits_per_pixel == 1)
      gdi_row8(t, y)[x] = gdi_mono_of_rgb(v);
    else
      gdi_row32(t, y)[x] = v & 0xFFFFFF;
  }
};

// Draws what the player hands on through the drawing layer's own calls.
class dc_target : public gdi_metafile_target {
 public:
  explicit dc_target(gdi_dc* dc) : dc_(dc) {}
  // Frees the faces text opened during the playing.
  ~dc_target() override { gdi_metafile_fonts_free(fonts_); }

  void shape(const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen,
             const gdi_metafile_brush& brush, bool fill, bool stroke, int fill_mode) override {
    // A null brush or pen turns fill or stroke off; with neither left, nothing is drawn.
    const bool fills = fill && !brush.null, strokes = stroke && !pen.null;
    if (!fills && !strokes) return;
    // Any raster operation but copy pen, or a hatched or pattern fill, goes through the mask; a
    // solid fill, or a stroke alone, under copy pen goes straight to the context.
    if (rop2_ != GDI_R2_COPYPEN || (fills && !brush.solid())) {
      through_mask(figures, pen, brush, fills, strokes, fill_mode);
      return;
    }
    // Fill comes before stroke so the outline lies over the fill.
    if (fills) fill_solid(dc_, figures, brush.color, fill_mode, {0, 0});
    if (strokes) stroke_with(dc_, figures, pen, pen.color, {0, 0});
  }

  void clip(const gdi_rect* rect) override {
    // clipped_ and clip_ keep the rectangle so through_mask can shrink its scratch bitmap to it.
    clipped_ = rect != nullptr;
    if (!rect) {
      gdi_select_clip_region(dc_, nullptr);
      return;
    }
    clip_ = *rect;
    gdi_region* r = gdi_create_rect_region(rect->left, rect->top, rect->right, rect->bottom);
    gdi_select_clip_region(dc_, r);
    gdi_delete_object(r);
  }

  void background(int mode, gdi_color color) override {
    // Kept for hatch gaps, dash gaps in the mask pass and text, besides being set on the context.
    bk_mode_ = mode;
    bk_color_ = color & 0xFFFFFF;
    gdi_set_bk_mode(dc_, mode);
    gdi_set_bk_color(dc_, color);
  }

  // Codes outside 1 to 16 fall back to copy pen.
  void raster_op(int rop2) override { rop2_ = rop2 >= 1 && rop2 <= 16 ? rop2 : GDI_R2_COPYPEN; }

  void picture(int x, int y, int width, int height, int pic_width, int pic_height,
               const std::vector<uint32_t>& pixels, uint32_t rop, const gdi_metafile_brush& brush) override {
    // The source counts only when its pixel count matches its stated size.
    const bool has_source = pic_width > 0 && pic_height > 0 && pixels.size() == size_t(pic_width) * size_t(pic_height);
    // A plain copy of a well-formed source is left to the layer's stretch; the negative height in
    // the 32-bit header marks the rows as top-down, as pixels holds them.
    if ((rop & 0xFFFFFF) == GDI_SRCCOPY && has_source) {
      gdi_dib_header h{};
      h.size = sizeof h;
      h.width = pic_width;
      h.height = -pic_height;
      h.planes = 1;
      h.bit_count = 32;
      gdi_stretch_dib_bits(dc_, x, y, width, height, 0, 0, pic_width, pic_height, pixels.data(), pixels.size() * 4,
                           &h, nullptr, GDI_SRCCOPY);
      return;
    }
    const uint32_t table = rop >> 16 & 0xFF;
    // A code that reads the source needs one.
    const bool uses_source = ((table >> 2 ^ table) & 0x33) != 0;
    if (uses_source && !has_source) return;
    if (width == 0 || height == 0) return;
    gdi_bitmap* t = gdi_dc_target(dc_);
    if (!t) return;
    // x0, y0 are the top-left edges whichever way the sizes point, worked in 64 bits so x + width
    // cannot overflow; the box is then cut to the target.
    const int64_t x0 = std::min<int64_t>(x, int64_t(x) + width), y0 = std::min<int64_t>(y, int64_t(y) + height);
    const int64_t aw = std::llabs(int64_t(width)), ah = std::llabs(int64_t(height));
    const int lx = int(std::max<int64_t>(x0, 0)), ly = int(std::max<int64_t>(y0, 0));
    const int hx = int(std::min<int64_t>(x0 + aw, t->width)), hy = int(std::min<int64_t>(y0 + ah, t->height));
    if (lx >= hx || ly >= hy) return;
    gdi_bitmap_begin_pixels(t);
    const pixels_of px{t};
    for (int yy = ly; yy < hy; yy++) {
      for (int xx = lx; xx < hx; xx++) {
        // Pixels outside the context's clip keep the destination.
        if (!gdi_dc_clip_contains(dc_, xx, yy)) continue;
        uint32_t s = 0;
        if (has_source) {
          // Nearest sampling: width 10 over a 5-pixel-wide picture maps offset 7 to column 35 / 10
          // = 3; a negative size reads columns or rows from the far end, mirroring.
          int64_t col = (int64_t(xx - x0) * pic_width) / aw, row = (int64_t(yy - y0) * pic_height) / ah;
          if (width < 0) col = pic_width - 1 - col;
          if (height < 0) row = pic_height - 1 - row;
          s = pixels[size_t(row) * size_t(pic_width) + size_t(col)] & 0xFFFFFF;
        }
        uint32_t p = 0;
        // With blit true a hatch's gaps take the background colour in either mode; a null brush or
        // malformed pattern contributes 0.
        if (!brush.null && !brush_pixel(brush, xx, yy, true, &p)) p = 0;
        px.set(xx, yy, ternary_rop(table, p, s, px.get(xx, yy)));
      }
    }
    // Only the box touched is reported changed.
    gdi_bitmap_end_pixels(t, lx, ly, hx - lx, hy - ly);
    gdi_dc_changed(dc_, {lx, ly, hx, hy});
  }

  int text(const gdi_metafile_text& text) override {
    // fonts_ is made on the first text and reused by later ones until the target is destroyed.
    return gdi_metafile_draw_text(dc_, text, bk_mode_, bk_color_, &fonts_);
  }

 private:
  // The brush's pixel (0x00RRGGBB) at a device pixel; false where it leaves
  // the destination alone (a hatch's gaps when transparent).
  bool brush_pixel(const gdi_metafile_brush& b, int x, int y, bool blit, uint32_t* out) const {
    // A pattern wins over hatch and colour; one whose pixel count disagrees with its size leaves
    // the pixel alone (false).
    if (!b.pattern.empty()) {
      if (b.pattern_width <= 0 || b.pattern_height <= 0 ||
          b.pattern.size() != size_t(b.pattern_width) * size_t(b.pattern_height))
        return false;
      *out = b.pattern[size_t(modulo(y, b.pattern_height)) * size_t(b.pattern_width) +
                       size_t(modulo(x, b.pattern_width))] & 0xFFFFFF;
      return true;
    }
    // A brush with no hatch, or a pixel on the hatch line, takes the brush colour.
    if (b.hatch == GDI_HATCH_NONE || on_hatch(b.hatch, x, y)) {
      *out = gdi_rgb_to_pixel(b.color);
      return true;
    }
    // A block transfer takes a hatch's gaps in the background colour always.
    if (!blit && bk_mode_ != GDI_OPAQUE) return false;
    *out = gdi_rgb_to_pixel(bk_color_);
    return true;
  }

  // Builds the figures as the context's path; filling takes open figures as
  // closed, outlining leaves them open.
  static bool trace(gdi_dc* dc, const std::vector<gdi_metafile_figure>& figures, bool filling, gdi_point shift) {
    // Each figure is moved by -shift so a scratch bitmap whose origin is the box's corner receives
    // it; figures under two points are skipped, and the result tells whether any figure went in,
    // so callers skip filling or stroking an empty path.
    bool any = false;
    gdi_begin_path(dc);
    std::vector<gdi_point> moved;
    for (const gdi_metafile_figure& f : figures) {
      if (f.points.size() < 2) continue;
      moved.assign(f.points.begin(), f.points.end());
      for (gdi_point& p : moved) p.x -= shift.x, p.y -= shift.y;
      gdi_move_to(dc, moved[0].x, moved[0].y, nullptr);
      gdi_polyline_to(dc, moved.data() + 1, int(moved.size() - 1));
      if (f.closed || filling) gdi_close_figure(dc);
      any = true;
    }
    gdi_end_path(dc);
    return any;
  }

  static void fill_solid(gdi_dc* dc, const std::vector<gdi_metafile_figure>& figures, gdi_color color, int fill_mode,
                         gdi_point shift) {
    // A temporary brush of the colour fills the path under fill_mode; the previous brush is
    // restored before the temporary one is deleted.
    gdi_brush* b = gdi_create_solid_brush(color);
    gdi_brush* old = gdi_select(dc, b);
    gdi_set_poly_fill_mode(dc, fill_mode);
    if (trace(dc, figures, true, shift)) gdi_fill_path(dc);
    gdi_select(dc, old);
    gdi_delete_object(b);
  }

  static void stroke_with(gdi_dc* dc, const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen,
                          gdi_color color, gdi_point shift) {
    // Pens up to one pixel wide are made cosmetic at width 1, wider ones geometric with the
    // player's cap and join bits; a dash count above 0 makes the pen user-styled with those runs.
    const uint32_t dashed = pen.dash_count > 0 ? GDI_PS_USERSTYLE : GDI_PS_SOLID;
    const int count = pen.dash_count > 0 ? pen.dash_count : 0;
    gdi_pen* p = pen.width <= 1
                     ? gdi_create_pen(dashed, 1, color, count, count ? pen.dashes : nullptr)
                     : gdi_create_pen(GDI_PS_GEOMETRIC | pen.style | dashed, pen.width, color, count,
                                      count ? pen.dashes : nullptr);
    // Dashes the layer refuses draw solid.
    if (!p)
      p = pen.width <= 1 ? gdi_create_pen(GDI_PS_SOLID, 1, color, 0, nullptr)
                         : gdi_create_pen(GDI_PS_GEOMETRIC | pen.style, pen.width, color, 0, nullptr);
    // If no pen can be made, nothing is stroked.
    if (!p) return;
    gdi_pen* old = gdi_select(dc, p);
    bool open = true;
    // open stays true only if no figure is closed.
    for (const gdi_metafile_figure& f : figures) open = open && !f.closed;
    if (open) {
      // Lines end short of their last point, as a line drawn directly does.
      std::vector<gdi_point> moved;
      for (const gdi_metafile_figure& f : figures) {
        moved.assign(f.points.begin(), f.points.end());
        for (gdi_point& q : moved) q.x -= shift.x, q.y -= shift.y;
        // A one-point figure is refused by gdi_polyline and draws nothing.
        gdi_polyline(dc, moved.data(), int(moved.size()));
      }
    } else if (trace(dc, figures, false, shift)) {
      gdi_stroke_path(dc);
    }
    gdi_select(dc, old);
    gdi_delete_object(p);
  }

  // A fill that is not a plain copy of one colour, or a raster operation
  // other than copying the pen: the figures are drawn in white on a black
  // scratch bitmap the size of their box, and each pixel they set is then
  // worked out against the destination.
  void through_mask(const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen,
                    const gdi_metafile_brush& brush, bool fills, bool strokes, int fill_mode) {
    gdi_bitmap* t = gdi_dc_target(dc_);
    if (!t) return;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const gdi_metafile_figure& f : figures)
      for (const gdi_point& p : f.points)
        x0 = std::min<int64_t>(x0, p.x), y0 = std::min<int64_t>(y0, p.y), x1 = std::max<int64_t>(x1, p.x),
        y1 = std::max<int64_t>(y1, p.y);
    // No points at all leave x0 above x1.
    if (x0 > x1) return;
    // The margin takes in what a wide pen spreads past its points and caps; fills need only 1. The
    // high edges add 1 more because they are exclusive.
    const int64_t margin = strokes ? pen.width + 2 : 1;
    x0 = std::max<int64_t>(x0 - margin, 0), y0 = std::max<int64_t>(y0 - margin, 0);
    x1 = std::min<int64_t>(x1 + margin + 1, t->width), y1 = std::min<int64_t>(y1 + margin + 1, t->height);
    // Nothing outside the clip rectangle can change, so the box shrinks to it.
    if (clipped_) {
      x0 = std::max<int64_t>(x0, clip_.left), y0 = std::max<int64_t>(y0, clip_.top);
      x1 = std::min<int64_t>(x1, clip_.right), y1 = std::min<int64_t>(y1, clip_.bottom);
    }
    if (x0 >= x1 || y0 >= y1) return;
    const int w = int(x1 - x0), h = int(y1 - y0);
    // A point at x0, y0 lands at 0, 0 in the scratch bitmap.
    const gdi_point shift{int(x0), int(y0)};
    gdi_dc* scratch = gdi_create_compatible_dc(dc_);
    gdi_bitmap* bits = scratch ? gdi_create_compatible_bitmap(dc_, w, h) : nullptr;
    // old stays null if the scratch context or bitmap cannot be made or selected; then nothing is
    // drawn, but both are still released.
    gdi_bitmap* old = bits ? gdi_select(scratch, bits) : nullptr;
    if (old) {
      std::vector<uint8_t> filled, inked;
      // Black marks a pixel neither pass touched.
      auto clear = [&]() {
        gdi_brush* b = gdi_select(scratch, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_BLACK_BRUSH)));
        gdi_pat_blt(scratch, 0, 0, w, h, GDI_PATCOPY);
        gdi_select(scratch, b);
      };
      // What each pass set: 0 nothing, 1 ink, 2 a dash's gap.
      auto read = [&](std::vector<uint8_t>& out) {
        gdi_bitmap* s = gdi_dc_target(scratch);
        gdi_bitmap_begin_pixels(s);
        out.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++) {
            const uint32_t v = gdi_row32(s, y)[x] & 0xFFFFFF;
            out[size_t(y) * size_t(w) + size_t(x)] = v == 0xFFFFFF ? 1 : v != 0 ? 2 : 0;
          }
      };
      // The fill pass draws white, so filled holds 1 wherever the fill reaches.
      if (fills) {
        clear();
        fill_solid(scratch, figures, 0xFFFFFF, fill_mode, shift);
        read(filled);
      }
      if (strokes) {
        clear();
        // In opaque mode dash gaps come out grey 0x808080 and read as 2; in transparent mode they
        // stay black, 0.
        gdi_set_bk_mode(scratch, bk_mode_);
        gdi_set_bk_color(scratch, 0x808080);
        stroke_with(scratch, figures, pen, 0xFFFFFF, shift);
        read(inked);
      }
      gdi_bitmap_begin_pixels(t);
      const pixels_of px{t};
      // Ink takes the pen colour, a dash gap the background colour.
      const uint32_t ink = gdi_rgb_to_pixel(pen.color), gap = gdi_rgb_to_pixel(bk_color_);
      for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
          const size_t i = size_t(y) * size_t(w) + size_t(x);
          const int dx = x + shift.x, dy = y + shift.y;
          const uint8_t f = fills ? filled[i] : 0, s = strokes ? inked[i] : 0;
          // Pixels neither pass set, and pixels outside the context's clip, keep the destination.
          if ((!f && !s) || !gdi_dc_clip_contains(dc_, dx, dy)) continue;
          uint32_t d = px.get(dx, dy), p = 0;
          // The fill is applied first and the stroke over it, each through the raster operation;
          // brush_pixel with blit false skips a hatch's gaps when transparent.
          if (f && brush_pixel(brush, dx, dy, false, &p)) d = binary_rop(rop2_, p, d);
          if (s) d = binary_rop(rop2_, s == 1 ? ink : gap, d);
          px.set(dx, dy, d);
        }
      }
      gdi_bitmap_end_pixels(t, shift.x, shift.y, w, h);
      gdi_dc_changed(dc_, {shift.x, shift.y, shift.x + w, shift.y + h});
      // The scratch context gets its own bitmap back before that bitmap and the scratch context
      // are deleted.
      gdi_select(scratch, old);
    }
    gdi_delete_object(bits);
    gdi_delete_dc(scratch);
  }

  // The context every call draws into; the destructor does not delete it.
  gdi_dc* dc_;
  // Set by raster_op; through_mask combines every pixel with it.
  int rop2_ = GDI_R2_COPYPEN;
  // Opaque and white until background is called.
  int bk_mode_ = GDI_OPAQUE;
  gdi_color bk_color_ = 0xFFFFFF;
  // Mirror the last clip call, so through_mask can bound its box.
  bool clipped_ = false;
  gdi_rect clip_{};
  // Null until the first text call.
  gdi_metafile_fonts* fonts_ = nullptr;
};

}  // namespace

bool gdi_metafile_play(gdi_dc* dc, const uint8_t* data, size_t size, const gdi_metafile_info& info,
                       const gdi_rect& dest) {
  // A null context plays nothing and returns false.
  if (!dc) return false;
  dc_target target(dc);
  const bool whole = gdi_metafile_play_to(target, data, size, info, dest);
  // Drops any clip the records left selected, so later drawing on the context is unclipped; the
  // result tells whether the records ran to their end record.
  gdi_select_clip_region(dc, nullptr);
  return whole;
}

#include "platform/gdi/gdi_metafile.h"

namespace {

// Draws what the player hands on through the drawing layer's own calls.
class dc_target : public gdi_metafile_target {
 public:
  explicit dc_target(gdi_dc* dc) : dc_(dc) {}

  void shape(const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen,
             const gdi_metafile_brush& brush, bool fill, bool stroke, int fill_mode) override {
    if (fill && !brush.null) {
      gdi_brush* b = gdi_create_solid_brush(brush.color);
      gdi_brush* old = gdi_select(dc_, b);
      gdi_set_poly_fill_mode(dc_, fill_mode);
      if (trace(figures, true)) gdi_fill_path(dc_);
      gdi_select(dc_, old);
      gdi_delete_object(b);
    }
    if (stroke && !pen.null) {
      gdi_pen* p = pen.width <= 1 ? gdi_create_pen(GDI_PS_SOLID, 1, pen.color, 0, nullptr)
                                  : gdi_create_pen(GDI_PS_GEOMETRIC | pen.style, pen.width, pen.color, 0, nullptr);
      gdi_pen* old = gdi_select(dc_, p);
      bool open = true;
      for (const gdi_metafile_figure& f : figures) open = open && !f.closed;
      if (open) {
        // Lines end short of their last point, as a line drawn directly does.
        for (const gdi_metafile_figure& f : figures) gdi_polyline(dc_, f.points.data(), int(f.points.size()));
      } else if (trace(figures, false)) {
        gdi_stroke_path(dc_);
      }
      gdi_select(dc_, old);
      gdi_delete_object(p);
    }
  }

  void clip(const gdi_rect* rect) override {
    if (!rect) {
      gdi_select_clip_region(dc_, nullptr);
      return;
    }
    gdi_region* r = gdi_create_rect_region(rect->left, rect->top, rect->right, rect->bottom);
    gdi_select_clip_region(dc_, r);
    gdi_delete_object(r);
  }

  void background(int mode, gdi_color color) override {
    gdi_set_bk_mode(dc_, mode);
    gdi_set_bk_color(dc_, color);
  }

  void picture(int x, int y, int width, int height, int pic_width, int pic_height,
               const std::vector<uint32_t>& pixels) override {
    gdi_dib_header h{};
    h.size = sizeof h;
    h.width = pic_width;
    h.height = -pic_height;
    h.planes = 1;
    h.bit_count = 32;
    gdi_stretch_dib_bits(dc_, x, y, width, height, 0, 0, pic_width, pic_height, pixels.data(), pixels.size() * 4,
                         &h, nullptr, GDI_SRCCOPY);
  }

 private:
  // Builds the figures as the context's path; filling takes open figures as
  // closed, outlining leaves them open.
  bool trace(const std::vector<gdi_metafile_figure>& figures, bool filling) {
    bool any = false;
    gdi_begin_path(dc_);
    for (const gdi_metafile_figure& f : figures) {
      if (f.points.size() < 2) continue;
      gdi_move_to(dc_, f.points[0].x, f.points[0].y, nullptr);
      gdi_polyline_to(dc_, f.points.data() + 1, int(f.points.size() - 1));
      if (f.closed || filling) gdi_close_figure(dc_);
      any = true;
    }
    gdi_end_path(dc_);
    return any;
  }

  gdi_dc* dc_;
};

}  // namespace

bool gdi_metafile_play(gdi_dc* dc, const uint8_t* data, size_t size, const gdi_metafile_info& info,
                       const gdi_rect& dest) {
  if (!dc) return false;
  dc_target target(dc);
  const bool whole = gdi_metafile_play_to(target, data, size, info, dest);
  gdi_select_clip_region(dc, nullptr);
  return whole;
}

// Text of played metafiles, rendered by FreeType without smoothing, like the
// rest of the drawing layer.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <sys/stat.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_metafile.h"

// Holds the FreeType library and the regular and bold faces. gdi_metafile_draw_text creates it
// through the caller's pointer on first use, and gdi_metafile_fonts_free releases it.
struct gdi_metafile_fonts {
  FT_Library library = nullptr;
  FT_Face regular = nullptr, bold = nullptr;
  // Set before any step of opening, so a missing font is reported once, not on every text record.
  bool opened = false;  // opening was tried
};

namespace {

// Used when KIVO_METAFILE_FONT is unset or empty.
constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The character height of a font made with height 0.
constexpr int DEFAULT_EM = 12;
// Upper bound on the pixel size, so a huge record height still gives a size FreeType accepts.
constexpr int MAX_EM = 2048;

// True only for an existing regular file, so a directory or missing path is rejected before
// FT_New_Face.
bool is_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every failure leaves the pointer it concerns null. A null library or regular face makes every
// later draw return 0, while a missing bold face only means heavy text is emboldened from the
// regular one.
void open_fonts(gdi_metafile_fonts* f) {
  f->opened = true;
  const char* env = std::getenv("KIVO_METAFILE_FONT");
  const std::string path = env && *env ? env : DEFAULT_FONT;
  if (FT_Init_FreeType(&f->library) != 0) {
    f->library = nullptr;
    gdi_metafile_report("metafile: text is not drawn: the font library does not start");
    return;
  }
  if (!is_file(path) || FT_New_Face(f->library, path.c_str(), 0, &f->regular) != 0) {
    f->regular = nullptr;
    const std::string text = "metafile: text is not drawn: no font file \"" + path + "\" (KIVO_METAFILE_FONT)";
    gdi_metafile_report(text.c_str());
    return;
  }
  // A bold file beside the face, named as DejaVu names it.
  const size_t dot = path.rfind(".ttf");
  // Only a path ending exactly in ".ttf" gets a bold sibling, e.g. "/f/Sans.ttf" gives
  // "/f/Sans-Bold.ttf". A bold file that fails to load leaves bold null.
  if (dot != std::string::npos && dot + 4 == path.size()) {
    const std::string bold = path.substr(0, dot) + "-Bold.ttf";
    if (is_file(bold) && FT_New_Face(f->library, bold.c_str(), 0, &f->bold) != 0) f->bold = nullptr;
  }
}

struct vec {
  double x, y;
};

// Whether a pixel's centre lies inside the parallelogram at `o` spanned by
// `a` and `b`.
bool in_box(vec o, vec a, vec b, double px, double py) {
  // A zero determinant means a flat parallelogram, which covers no pixel.
  const double det = a.x * b.y - a.y * b.x;
  if (det == 0) return false;
  const double rx = px - o.x, ry = py - o.y;
  // s and t are the point's coordinates in the basis a, b. Half-open ranges keep a pixel on a
  // shared edge from belonging to two adjoining boxes.
  const double s = (rx * b.y - ry * b.x) / det, t = (a.x * ry - a.y * rx) / det;
  return s >= 0 && s < 1 && t >= 0 && t < 1;
}

}  // namespace

// Faces are released before the library that owns them. A null pointer is accepted.
void gdi_metafile_fonts_free(gdi_metafile_fonts* fonts) {
  if (!fonts) return;
  if (fonts->bold) FT_Done_Face(fonts->bold);
  if (fonts->regular) FT_Done_Face(fonts->regular);
  if (fonts->library) FT_Done_FreeType(fonts->library);
  delete fonts;
}

// Returns the signed whole-pixel distance the run moves the reference point: +width for left
// alignment, -width for right, 0 for centre. That value is returned even with no target bitmap. It
// returns 0 when there is no context, no text or no usable font.
int gdi_metafile_draw_text(gdi_dc* dc, const gdi_metafile_text& text, int bk_mode, gdi_color bk_color,
                           gdi_metafile_fonts** fonts) {
  if (!dc || !fonts || text.chars.empty()) return 0;
  if (!*fonts) *fonts = new gdi_metafile_fonts;
  gdi_metafile_fonts* f = *fonts;
  if (!f->opened) open_fonts(f);
  // A weight of 600 or more uses the bold face when one was loaded, otherwise the regular face,
  // which is emboldened below.
  FT_Face face = text.weight >= 600 && f->bold ? f->bold : f->regular;
  if (!face) return 0;

  // A positive height is the cell's (ascent and descent), a negative one
  // the character's.
  double em = DEFAULT_EM;
  const int64_t h = text.height;
  if (h < 0) {
    em = double(-h);
  } else if (h > 0) {
    const double cell = double(face->ascender) - face->descender;
    // Scales the cell height to an em. E.g. height 24 with ascender 1901, descender -483 and 2048
    // units per em gives cell 2384 and em 24*2048/2384 ≈ 20.6, so 21 pixels.
    em = cell > 0 ? double(h) * face->units_per_EM / cell : double(h);
  }
  // Height 0 falls back to DEFAULT_EM, and any result is held to 1..MAX_EM.
  const FT_UInt pixels = FT_UInt(std::clamp(std::lround(em), 1L, long(MAX_EM)));
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return 0;
  // Size metrics are 26.6 fixed point, so dividing by 64 gives pixels. Descent is made positive.
  const double ascent = face->size->metrics.ascender / 64.0, descent = -face->size->metrics.descender / 64.0;

  // Advances along the baseline: the caller's, else the font's.
  FT_Set_Transform(face, nullptr, nullptr);
  std::vector<double> advance(text.chars.size());
  std::unordered_map<uint32_t, double> known;  // a long run repeats its characters
  double width = 0;
  for (size_t i = 0; i < text.chars.size(); i++) {
    // A non-empty dx is taken to hold one advance per character.
    if (!text.dx.empty()) {
      advance[i] = text.dx[i];
    } else if (auto k = known.find(text.chars[i]); k != known.end()) {
      advance[i] = k->second;
    } else {
      // The 26.6 advance is truncated to whole pixels. A character that fails to load keeps
      // advance 0, and that 0 is cached too.
      if (FT_Load_Char(face, text.chars[i], FT_LOAD_DEFAULT) == 0) advance[i] = double(face->glyph->advance.x >> 6);
      known[text.chars[i]] = advance[i];
    }
    width += advance[i];
  }

  // The baseline's direction and the way up, in device pixels (y down).
  const double angle = text.escapement / 10.0 * M_PI / 180;
  // The sines are negated because device y grows downwards.
  const vec along{std::cos(angle), -std::sin(angle)}, up{-std::sin(angle), -std::cos(angle)};
  double shift = 0;
  switch (text.align & GDI_TA_HORIZONTAL_MASK) {
    case GDI_TA_RIGHT: shift = width; break;
    case GDI_TA_CENTER: shift = width / 2; break;
    default: break;
  }
  double rise = 0;  // from the reference point to the baseline, upwards
  switch (text.align & GDI_TA_VERTICAL_MASK) {
    case GDI_TA_BASELINE: break;
    case GDI_TA_BOTTOM: rise = descent; break;
    // For top alignment the baseline lies one ascent below the reference point, so rise is
    // negative.
    default: rise = -ascent; break;  // top
  }
  // The baseline origin of the first glyph, after alignment along and across the baseline.
  const vec start{text.at.x - along.x * shift + up.x * rise, text.at.y - along.y * shift + up.y * rise};

  gdi_bitmap* t = gdi_dc_target(dc);
  // Advances from a record may add up past any coordinate.
  const double far = double(int64_t(1) << 30);
  // Clamping to ±2^30 before rounding keeps the result within int.
  const int span = int(std::lround(std::clamp(width, -far, far)));
  int moved = 0;
  switch (text.align & GDI_TA_HORIZONTAL_MASK) {
    case GDI_TA_RIGHT: moved = -span; break;
    case GDI_TA_CENTER: break;
    default: moved = span; break;
  }
  if (!t) return moved;
  const bool clipped = (text.options & GDI_ETO_CLIPPED) != 0;
  const gdi_rect& cr = text.rect;
  // A pixel may be set only inside the bitmap and the context's clip, and also inside the record's
  // rectangle when ETO_CLIPPED is given.
  auto may_set = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < t->width && y < t->height && gdi_dc_clip_contains(dc, x, y) &&
           (!clipped || (x >= cr.left && x < cr.right && y >= cr.top && y < cr.bottom));
  };
  // Masking clears the top byte, so the background colour is always read as plain RGB, never as a
  // palette index.
  const uint32_t ink = gdi_pixel_for(dc, t, text.color), paper = gdi_pixel_for(dc, t, bk_color & 0xFFFFFF);
  auto set = [&](int x, int y, uint32_t v) {
    if (t->bits_per_pixel == 1)
      gdi_row8(t, y)[x] = uint8_t(v);
    else
      gdi_row32(t, y)[x] = v;
  };
  gdi_bitmap_begin_pixels(t);
  gdi_rect touched{0, 0, 0, 0};

  // The opaque rectangle ignores ETO_CLIPPED but still honours the context's clip.
  if (text.options & GDI_ETO_OPAQUE) {
    const int x0 = std::max(cr.left, 0), y0 = std::max(cr.top, 0);
    const int x1 = std::min(cr.right, t->width), y1 = std::min(cr.bottom, t->height);
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (gdi_dc_clip_contains(dc, x, y)) set(x, y, paper);
    gdi_rect_add(&touched, {x0, y0, x1, y1});
  }
  if (bk_mode == GDI_OPAQUE) {
    // The text's cell, from its ascent to its descent over its advance.
    const vec o{start.x + up.x * ascent, start.y + up.y * ascent};
    const vec a{along.x * width, along.y * width}, b{-up.x * (ascent + descent), -up.y * (ascent + descent)};
    const double xs[4] = {o.x, o.x + a.x, o.x + b.x, o.x + a.x + b.x};
    const double ys[4] = {o.y, o.y + a.y, o.y + b.y, o.y + a.y + b.y};
    // The loops scan only the bounding box of the four corners, held to the bitmap.
    const int x0 = int(std::max(0.0, std::floor(*std::min_element(xs, xs + 4))));
    const int y0 = int(std::max(0.0, std::floor(*std::min_element(ys, ys + 4))));
    const int x1 = int(std::min(double(t->width), std::ceil(*std::max_element(xs, xs + 4))));
    const int y1 = int(std::min(double(t->height), std::ceil(*std::max_element(ys, ys + 4))));
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (in_box(o, a, b, x + 0.5, y + 0.5) && may_set(x, y)) set(x, y, paper);
    if (x0 < x1 && y0 < y1) gdi_rect_add(&touched, {x0, y0, x1, y1});
  }

  // Glyphs turned by the escapement and slanted when italic.
  const double slant = text.italic ? 0.2 : 0;
  const double c = std::cos(angle), s = std::sin(angle);
  FT_Matrix m;
  // FreeType matrices are 16.16 fixed point. This is the rotation times a shear that moves x by
  // 0.2·y when italic: [[c, c·slant − s], [s, s·slant + c]].
  m.xx = FT_Fixed(std::lround(c * 65536));
  m.xy = FT_Fixed(std::lround((c * slant - s) * 65536));
  m.yx = FT_Fixed(std::lround(s * 65536));
  m.yy = FT_Fixed(std::lround((s * slant + c) * 65536));
  FT_Set_Transform(face, &m, nullptr);
  // Heavy text with no bold face is thickened from the regular outline instead.
  const bool embolden = text.weight >= 600 && face != f->bold;
  // Only glyphs that may reach the target are rendered, and a run renders
  // no more glyph pixels than a generous multiple of the target's: a lying
  // record of thousands of huge characters piled on one spot costs little.
  const double reach = 3.0 * pixels;
  int64_t budget = 16 * int64_t(t->width) * t->height + (int64_t(1) << 22);
  double pen = 0;
  for (size_t i = 0; i < text.chars.size() && budget > 0; i++) {
    // The origin is taken before the pen advances, so the first glyph sits at start. Skipped
    // glyphs still advance the pen.
    const double gx = start.x + along.x * pen, gy = start.y + along.y * pen;
    pen += advance[i];
    if (!(gx > -reach && gy > -reach && gx < t->width + reach && gy < t->height + reach)) continue;
    const int px = int(std::lround(gx)), py = int(std::lround(gy));
    if (FT_Load_Char(face, text.chars[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    if (embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Embolden(&face->glyph->outline, FT_Pos(pixels) * 2);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // Only 1-bit bitmaps are read, since the loop below reads single bits.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    budget -= int64_t(bm.rows) * bm.width;
    // bitmap_top counts upwards from the baseline, so it is subtracted in y-down device space.
    const int left = px + face->glyph->bitmap_left, top = py - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bm.rows; row++) {
      const unsigned char* bits = bm.buffer + ptrdiff_t(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; col++) {
        // Mono rows are packed most significant bit first.
        if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
        const int x = left + int(col), y = top + int(row);
        if (may_set(x, y)) set(x, y, ink);
      }
    }
    gdi_rect_add(&touched, gdi_rect{std::max(left, 0), std::max(top, 0), std::min(left + int(bm.width), t->width),
                                    std::min(top + int(bm.rows), t->height)});
  }
  // The transform stays on the face across calls, so it is reset here; the advance loads of the
  // next run are then unrotated.
  FT_Set_Transform(face, nullptr, nullptr);
  if (touched.left < touched.right && touched.top < touched.bottom) {
    gdi_bitmap_end_pixels(t, touched.left, touched.top, touched.right - touched.left, touched.bottom - touched.top);
    gdi_dc_changed(dc, touched);
  }
  return moved;
}

/*
 * Plays enhanced and Windows metafiles by walking their records and turning each one into drawing
 * calls on a gdi_metafile_target. gdi_metafile_identify reads a file's header into a
 * gdi_metafile_info. gdi_metafile_play_to then builds a player over that info and the destination
 * box. The player's record loops update one dc_state (mapping, world transform, selected pen,
 * brush and font, clip, position) and an object table of slots, and map logical coordinates to
 * device points through window_mapping and mapping before sending shapes, text and pictures to the
 * target. A record whose fields do not fit is skipped, while a record length that overruns the
 * data ends playback with false.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_metafile.h"
#include "platform/os/byte_order.h"

namespace {

constexpr uint32_t PLACEABLE_KEY = 0x9AC6CDD7;
constexpr uint32_t EMF_SIGNATURE = 0x464D4520;
// Bytes before the Windows header in a placeable file; gdi_metafile_play_to skips them and
// identify requires them plus a full header.
constexpr size_t PLACEABLE_SIZE = 22;
// Nine 16-bit words; play_windows starts reading records right after them.
constexpr size_t WMF_HEADER_SIZE = 18;
// Object tables larger than this are cut down: an index past it is refused.
constexpr uint32_t MAX_SLOTS = 4096;
// Device coordinates are held within this so that later sums cannot overflow.
constexpr double COORD_LIMIT = double(1 << 26);
// Saves beyond this count are dropped by save(), so restore() can only count back through the ones
// kept.
constexpr int MAX_SAVED = 256;
// Cap on the total points gathered between BEGINPATH and ENDPATH; add_or_draw, polyline and
// move_to drop points that would pass it.
constexpr size_t MAX_PATH_POINTS = size_t{1} << 20;
// Points on a whole ellipse; arc_points uses a share of this count in proportion to the fraction
// of a turn it sweeps.
constexpr int ELLIPSE_STEPS = 64;

// Little-endian readers over raw record bytes; the signed forms sign-extend, so the 16-bit pair FF
// FF reads as -1 through s16.
uint32_t u16(const uint8_t* p) { return get_le16(p); }
int32_t s16(const uint8_t* p) { return int16_t(uint16_t(u16(p))); }
uint32_t u32(const uint8_t* p) { return get_le32(p); }
int32_t s32(const uint8_t* p) { return int32_t(u32(p)); }

int32_t held(double v) {
  if (!(v == v)) return 0;
  if (v > COORD_LIMIT) return int32_t(COORD_LIMIT);
  if (v < -COORD_LIMIT) return -int32_t(COORD_LIMIT);
  return int32_t(std::lround(v));
}

// A logical pen or brush as a record described it; pens are sized when drawn
// because the mapping may change after they are made.
struct font_spec {
  // Sign is kept here; text() scales it by the vertical mapping and clamps it to ±4096.
  double height = 0;  // logical units
  int32_t weight = 400;
  bool italic = false;
  int32_t escapement = 0;
};

// One entry of the object table, or a selected pen, brush or font; kind says which fields matter.
// EMPTY marks a free slot for free_slot, and select() ignores an EMPTY entry.
struct object_spec {
  enum kind_t { EMPTY, PEN, BRUSH, FONT } kind = EMPTY;
  // A null pen or brush is still passed to the target, with this flag set.
  bool null = false;
  double width = 0;  // logical units; 0 is one pixel
  bool cosmetic = true;
  // Pen style bits; a CREATEPEN record keeps only the style bits, while EXTCREATEPEN keeps the
  // whole word, end cap, join and geometric bits included.
  uint32_t style = 0;
  gdi_color color = 0;
  // Hatch index, set only for hatched brushes whose index is no greater than GDI_HS_DIAGCROSS.
  int hatch = GDI_HATCH_NONE;
  // A user-styled pen's dashes (logical units for a geometric pen).
  std::vector<uint32_t> dashes;
  // A pattern brush's pixels, shared by the copies saved states hold.
  std::shared_ptr<const std::vector<uint32_t>> pattern;
  // Tile size in pixels; pattern_brush stores the height as a positive value whatever the
  // picture's row order.
  int32_t pattern_width = 0, pattern_height = 0;
  font_spec font;
};

// All the drawing state that save() and restore() copy as one value. Selected objects are held by
// value, so deleting or replacing their slot later leaves the selection unchanged.
struct dc_state {
  // Only map modes 7 and 8 make an enhanced file's window and viewport count; every other mode
  // maps logical units one to one onto reference pixels.
  int map_mode = 1;
  double window_x = 0, window_y = 0, window_w = 1, window_h = 1;
  double view_x = 0, view_y = 0, view_w = 1, view_h = 1;
  // A Windows metafile maps its window onto the destination only after a window extent record has
  // set this.
  bool window_ext_set = false;
  object_spec pen, brush, font;
  // Only the values 1 and 2 are accepted by the records; each change is passed on to
  // target_.background.
  int bk_mode = 2;
  int rop2 = GDI_R2_COPYPEN;
  // Set by SETARCDIRECTION value 2; it makes arc() sweep from the start ray to the end ray the
  // other way.
  bool arc_clockwise = false;
  gdi_color text_color = 0;
  uint32_t text_align = 0;
  gdi_color bk_color = 0xFFFFFF;
  // 1 or 2, passed with every shape to the target.
  int fill_mode = 1;
  // The clip box is in device pixels and only meaningful while clipped is true.
  bool clipped = false;
  gdi_rect clip{};
  // Current position, already in device units; lines, curves and text that update it work from
  // here.
  gdi_point position{};
  // The world transform, applied to logical points before the window and viewport.
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, mdx = 0, mdy = 0;
  // True when the transform shears or rotates, so an upright logical box no longer maps to an
  // upright device box.
  bool turned() const { return m12 != 0 || m21 != 0; }
};

// Stock objects: the top bit is dropped, indexes 0 to 4 give solid brushes with the colours
// listed, 5 a null brush, 6 and 7 pens, 8 a null pen. Any other index returns EMPTY, which
// select() ignores.
object_spec stock(uint32_t index) {
  object_spec s;
  switch (index & 0x7FFFFFFF) {
    case 0: s.kind = object_spec::BRUSH, s.color = 0xFFFFFF; break;
    case 1: s.kind = object_spec::BRUSH, s.color = 0xC0C0C0; break;
    case 2: s.kind = object_spec::BRUSH, s.color = 0x808080; break;
    case 3: s.kind = object_spec::BRUSH, s.color = 0x404040; break;
    case 4: s.kind = object_spec::BRUSH, s.color = 0; break;
    case 5: s.kind = object_spec::BRUSH, s.null = true; break;
    case 6: s.kind = object_spec::PEN, s.color = 0xFFFFFF; break;
    case 7: s.kind = object_spec::PEN, s.color = 0; break;
    case 8: s.kind = object_spec::PEN, s.null = true; break;
    default: break;
  }
  return s;
}

// One playback: built per call by gdi_metafile_play_to and holding references to the target and
// info, which must outlive it.
class player {
 public:
  // Starts with stock pen 7 and stock brush 0 selected, and sends the background once so the
  // target starts in step with state_.
  player(gdi_metafile_target& target, const gdi_metafile_info& info, const gdi_rect& dest)
      : target_(target), info_(info), dest_(dest) {
    state_.pen = stock(7);
    state_.brush = stock(0);
    target_.background(state_.bk_mode, state_.bk_color);
  }

  // Each returns true only on reaching an end-of-file record; running out of data first, or a
  // record length that does not fit, returns false.
  bool play_enhanced(const uint8_t* data, size_t size);
  bool play_windows(const uint8_t* data, size_t size);

 private:
  // Logical to device, as x' = ax x + bx.
  void mapping(double& ax, double& bx, double& ay, double& by) const;
  // Window and viewport only, without the world transform.
  void window_mapping(double& ax, double& bx, double& ay, double& by) const;
  void world(const uint8_t* r, uint32_t mode);
  gdi_point to_device(double x, double y) const;
  gdi_metafile_pen device_pen() const;
  gdi_metafile_brush device_brush() const;

  // Figures go to the path being built while one is open; otherwise they are drawn at once with
  // the current pen and brush.
  void add_or_draw(std::vector<gdi_metafile_figure> figures, bool fill, bool stroke);
  void polygons(std::vector<gdi_metafile_figure> figures) { add_or_draw(std::move(figures), true, true); }
  void polyline(const std::vector<gdi_point>& points, bool from_position);
  void line_to(gdi_point p);
  void move_to(gdi_point p);
  void rectangle(double l, double t, double r, double b, bool ellipse);
  enum arc_kind { ARC, ARC_TO, CHORD, PIE };
  void arc(double l, double t, double r, double b, double xs, double ys, double xe, double ye, arc_kind kind);
  void angle_arc(double x, double y, double radius, double start, double sweep);
  void round_rect(double l, double t, double r, double b, double w, double h);
  void bezier(const std::vector<gdi_point>& points, bool from_position);
  void poly_draw(const std::vector<gdi_point>& points, const uint8_t* types);
  void text(double x, double y, std::vector<uint32_t> chars, const std::vector<int32_t>& dx, uint32_t options,
            const gdi_rect* rect);
  void set_rop2(int rop2);
  void intersect_clip(double l, double t, double r, double b);
  void select_clip(const uint8_t* data, size_t size, uint32_t mode);
  void clip_to(const gdi_point& a, const gdi_point& c);
  void device_box(double l, double t, double r, double b, double& x0, double& x1, double& y0, double& y1);
  void save();
  void restore(int32_t which);
  void select(uint32_t index, bool enhanced);
  void remove(uint32_t index);
  void store(uint32_t index, const object_spec& spec);
  uint32_t free_slot();
  void path_paint(bool fill, bool stroke);
  void dib(const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size, int32_t x, int32_t y,
           int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop, uint32_t usage,
           bool top_origin = false);
  void pattern_blt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
  void box_blt(double l, double t, double r, double b, uint32_t rop);
  void region(const uint8_t* data, size_t size, uint32_t rop, uint32_t brush, bool with_brush, int32_t frame_w,
              int32_t frame_h);
  void pattern_brush(uint32_t index, const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size,
                     uint32_t usage);

  // Target and info belong to the caller; dest_ is copied.
  gdi_metafile_target& target_;
  const gdi_metafile_info& info_;
  gdi_rect dest_;
  dc_state state_;
  // Stack for SAVEDC and RESTOREDC, at most MAX_SAVED deep.
  std::vector<dc_state> saved_;
  // Object table sized from the file header; records index into it, and store and remove ignore
  // any index past its end.
  std::vector<object_spec> slots_;
  bool in_path_ = false;
  // Chooses which of the two mapping rules window_mapping follows; each play function sets it
  // first.
  bool enhanced_ = true;
  // built_ gathers figures between BEGINPATH and ENDPATH; path_ holds the last ended path until a
  // fill or stroke record paints and clears it.
  std::vector<gdi_metafile_figure> path_, built_;
  // Points counted towards MAX_PATH_POINTS in the path being built.
  size_t path_points_ = 0;
};

// Example: a window mapping of ax 2, bx 10 with m11 3 and mdx 5 gives bx 20 and ax 6, so x 1 lands
// on 26, the same as to_device gives when there is no shear.
void player::mapping(double& ax, double& bx, double& ay, double& by) const {
  // Figures measured along the axes (boxes, radii, pen widths) take the world
  // transform's scale and offset; only to_device follows its shear and turn.
  window_mapping(ax, bx, ay, by);
  const dc_state& s = state_;
  bx += ax * s.mdx;
  by += ay * s.mdy;
  ax *= s.m11;
  ay *= s.m22;
}

void player::window_mapping(double& ax, double& bx, double& ay, double& by) const {
  // Logical to the metafile's own device units through its window and viewport.
  double lx = 1, lbx = 0, ly = 1, lby = 0;
  const dc_state& s = state_;
  // Windows metafiles use their own branch below; in an enhanced file, modes other than 7 and 8
  // keep the one-to-one values.
  if (enhanced_ ? (s.map_mode == 7 || s.map_mode == 8) : false) {
    lx = s.view_w / s.window_w;
    ly = s.view_h / s.window_h;
    lbx = s.view_x - s.window_x * lx;
    lby = s.view_y - s.window_y * ly;
  }
  const double dw = double(dest_.right) - dest_.left, dh = double(dest_.bottom) - dest_.top;
  // Example: a reference device of 1000 pixels over 250 mm gives px 25 hundredths of a millimetre
  // per pixel; a frame 5000 wide drawn into 500 pixels gives sx 0.1, so one logical unit in mode 1
  // becomes 2.5 device pixels.
  if (enhanced_) {
    // Reference pixels to hundredths of a millimetre, then the frame onto the destination.
    const double px = info_.device_width > 0 && info_.device_mm_width > 0
                          ? info_.device_mm_width * 100.0 / info_.device_width : 1;
    const double py = info_.device_height > 0 && info_.device_mm_height > 0
                          ? info_.device_mm_height * 100.0 / info_.device_height : 1;
    const double fw = double(info_.frame.right) - info_.frame.left, fh = double(info_.frame.bottom) - info_.frame.top;
    // An empty frame leaves that axis at scale 1 rather than dividing by zero.
    const double sx = fw != 0 ? dw / fw : 1, sy = fh != 0 ? dh / fh : 1;
    ax = lx * px * sx;
    bx = (lbx * px - info_.frame.left) * sx + dest_.left;
    ay = ly * py * sy;
    by = (lby * py - info_.frame.top) * sy + dest_.top;
    return;
  }
  // A Windows metafile's window lands on the destination; without one, a
  // placeable file's box does.
  double wx = 0, wy = 0, ww = 0, wh = 0;
  // Example: a window at 0,0 of extent 1000 by 500 onto a destination 200 wide gives ax 0.2. With
  // neither a window nor a placeable box, ww stays 0, so the scale is 1 and only the destination's
  // corner is added. The viewport plays no part in a Windows metafile here.
  if (s.window_ext_set) {
    wx = s.window_x, wy = s.window_y, ww = s.window_w, wh = s.window_h;
  } else if (info_.kind == GDI_METAFILE_PLACEABLE) {
    wx = info_.box.left, wy = info_.box.top;
    ww = double(info_.box.right) - info_.box.left, wh = double(info_.box.bottom) - info_.box.top;
  }
  ax = ww != 0 ? dw / ww : 1;
  ay = wh != 0 ? dh / wh : 1;
  bx = dest_.left - wx * ax;
  by = dest_.top - wy * ay;
}

// The only mapping that applies the full world transform, shear and rotation included, before the
// window mapping; the result is rounded and clamped by held().
gdi_point player::to_device(double x, double y) const {
  double ax, bx, ay, by;
  window_mapping(ax, bx, ay, by);
  const dc_state& s = state_;
  const double wx = s.m11 * x + s.m21 * y + s.mdx, wy = s.m12 * x + s.m22 * y + s.mdy;
  return {held(ax * wx + bx), held(ay * wy + by)};
}

// Mode 1 resets to identity, 2 and 3 combine the given transform with the current one in the
// orders noted below, 4 replaces it, and any other mode is ignored. If any input or result is not
// finite or passes COORD_LIMIT, the transform stays as it was. Example for mode 2: a current scale
// m11 of 2 and a given offset eDx of 10 give mdx 20, because the given offset is scaled by the
// current transform.
void player::world(const uint8_t* r, uint32_t mode) {
  // r holds eM11, eM12, eM21, eM22, eDx, eDy as floats.
  double m[6];
  for (int i = 0; i < 6; i++) {
    float f;
    const uint32_t bits = u32(r + 4 * i);
    std::memcpy(&f, &bits, 4);
    m[i] = f;
    if (!std::isfinite(m[i]) || std::fabs(m[i]) > COORD_LIMIT) return;  // a lying transform is ignored
  }
  dc_state& s = state_;
  const double c[6] = {s.m11, s.m12, s.m21, s.m22, s.mdx, s.mdy};
  double n[6];
  switch (mode) {
    case 1: n[0] = 1, n[1] = 0, n[2] = 0, n[3] = 1, n[4] = 0, n[5] = 0; break;
    case 2:  // the given transform first, then the current one
      n[0] = m[0] * c[0] + m[1] * c[2], n[1] = m[0] * c[1] + m[1] * c[3];
      n[2] = m[2] * c[0] + m[3] * c[2], n[3] = m[2] * c[1] + m[3] * c[3];
      n[4] = m[4] * c[0] + m[5] * c[2] + c[4], n[5] = m[4] * c[1] + m[5] * c[3] + c[5];
      break;
    case 3:  // the current transform first, then the given one
      n[0] = c[0] * m[0] + c[1] * m[2], n[1] = c[0] * m[1] + c[1] * m[3];
      n[2] = c[2] * m[0] + c[3] * m[2], n[3] = c[2] * m[1] + c[3] * m[3];
      n[4] = c[4] * m[0] + c[5] * m[2] + m[4], n[5] = c[4] * m[1] + c[5] * m[3] + m[5];
      break;
    case 4: std::memcpy(n, m, sizeof n); break;
    default: return;
  }
  for (double v : n)
    if (!std::isfinite(v) || std::fabs(v) > COORD_LIMIT) return;
  s.m11 = n[0], s.m12 = n[1], s.m21 = n[2], s.m22 = n[3], s.mdx = n[4], s.mdy = n[5];
}

// Builds the pen the target draws with. A cosmetic pen is one pixel wide; a geometric one is its
// logical width times |ax|, held between 1 and 4096, with NaN giving 1. Colour keeps 24 bits, and
// style keeps only end cap and join bits, since the dash pattern is passed separately.
gdi_metafile_pen player::device_pen() const {
  gdi_metafile_pen p;
  p.null = state_.pen.null;
  p.color = state_.pen.color & 0xFFFFFF;
  p.style = state_.pen.style & (GDI_PS_ENDCAP_MASK | GDI_PS_JOIN_MASK);
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  const double w = state_.pen.cosmetic ? 1 : std::fabs(state_.pen.width * ax);
  p.width = w < 1 || !(w == w) ? 1 : w > 4096 ? 4096 : int32_t(std::lround(w));
  // The classic dash lengths of one-pixel pens; a wide pen's grow with it.
  static const uint32_t thin[5][6] = {{0}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  // Example: style 1 at width 3 uses the wide row, giving dashes 9 and 3; at width 1 it uses the
  // thin row, 18 and 6.
  static const uint32_t wide[5][6] = {{0}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  static const int counts[5] = {0, 2, 2, 4, 6};
  const uint32_t kind = state_.pen.style & GDI_PS_STYLE_MASK;
  if (kind >= 1 && kind <= 4) {
    p.dash_count = counts[kind];
    for (int i = 0; i < p.dash_count; i++)
      p.dashes[i] = p.width <= 1 ? thin[kind][i] : wide[kind][i] * uint32_t(p.width);
  } else if (kind == 8) {
    p.dash_count = 2;
    p.dashes[0] = p.dashes[1] = 1;
  } else if (kind == GDI_PS_USERSTYLE && !state_.pen.dashes.empty()) {
    uint64_t total = 0;
    const double k = state_.pen.cosmetic ? 1 : std::fabs(ax);
    for (size_t i = 0; i < state_.pen.dashes.size() && i < GDI_MAX_DASHES; i++) {
      const double d = state_.pen.dashes[i] * k;
      p.dashes[i] = !(d == d) || d < 0 ? 0 : d > 32767 ? 32767 : uint32_t(std::lround(d));
      total += p.dashes[i];
      p.dash_count = int32_t(i + 1);
    }
    if (total == 0) p.dash_count = 0;
  }
  return p;
}

// Builds the brush for the target; b.pattern is filled from the tile shared with saved states, and
// its size is given only when there is one.
gdi_metafile_brush player::device_brush() const {
  gdi_metafile_brush b;
  b.null = state_.brush.null;
  b.color = state_.brush.color & 0xFFFFFF;
  b.hatch = state_.brush.hatch;
  if (state_.brush.pattern) {
    b.pattern = *state_.brush.pattern;
    b.pattern_width = state_.brush.pattern_width;
    b.pattern_height = state_.brush.pattern_height;
  }
  return b;
}

// In a path, figures are appended in order until one would pass MAX_PATH_POINTS; that one and the
// rest of the call are dropped, and those already appended stay. Outside a path, all figures go to
// the target in one shape call.
void player::add_or_draw(std::vector<gdi_metafile_figure> figures, bool fill, bool stroke) {
  if (in_path_) {
    for (gdi_metafile_figure& f : figures) {
      if (path_points_ + f.points.size() > MAX_PATH_POINTS) return;
      path_points_ += f.points.size();
      built_.push_back(std::move(f));
    }
    return;
  }
  target_.shape(figures, device_pen(), device_brush(), fill, stroke, state_.fill_mode);
}

// With from_position, the line starts at the current position, which then moves to the last point;
// this happens before the path cap is checked.
void player::polyline(const std::vector<gdi_point>& points, bool from_position) {
  if (points.empty()) return;
  gdi_metafile_figure f;
  if (from_position) f.points.push_back(state_.position);
  f.points.insert(f.points.end(), points.begin(), points.end());
  if (from_position) state_.position = points.back();
  // Only lines that continue from the position extend the last figure; a closed or missing figure
  // makes a new one that begins with the position.
  if (in_path_ && from_position && !built_.empty() && !built_.back().closed) {
    // Continues the open figure.
    if (path_points_ + points.size() > MAX_PATH_POINTS) return;
    path_points_ += points.size();
    built_.back().points.insert(built_.back().points.end(), points.begin(), points.end());
    return;
  }
  std::vector<gdi_metafile_figure> one;
  one.push_back(std::move(f));
  add_or_draw(std::move(one), false, true);
}

// A one-point line from the current position, which then moves to p.
void player::line_to(gdi_point p) { polyline({p}, true); }

// Outside a path only the position changes; inside one it also starts a one-point open figure that
// later lines continue.
void player::move_to(gdi_point p) {
  state_.position = p;
  if (in_path_) {
    if (path_points_ + 1 > MAX_PATH_POINTS) return;
    path_points_++;
    built_.push_back({{p}, false});
  }
}

// Rectangles and ellipses go through polygons, so they are filled and stroked. An ellipse becomes
// ELLIPSE_STEPS points.
void player::rectangle(double l, double t, double r, double b, bool ellipse) {
  if (state_.turned()) {
    // A turned or sheared box is no longer upright: map its outline point by point.
    gdi_metafile_figure f;
    f.closed = true;
    if (!ellipse) {
      f.points = {to_device(l, t), to_device(r, t), to_device(r, b), to_device(l, b)};
    } else {
      const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
      for (int i = 0; i < ELLIPSE_STEPS; i++) {
        const double angle = 2 * M_PI * i / ELLIPSE_STEPS;
        f.points.push_back(to_device(cx + rx * std::cos(angle), cy + ry * std::sin(angle)));
      }
    }
    std::vector<gdi_metafile_figure> one;
    one.push_back(std::move(f));
    polygons(std::move(one));
    return;
  }
  // Upright case: only two corners are mapped, then ordered, so a mapping that flips an axis still
  // gives left below right.
  const gdi_point a = to_device(l, t), c = to_device(r, b);
  int32_t x0 = a.x < c.x ? a.x : c.x, x1 = a.x < c.x ? c.x : a.x;
  int32_t y0 = a.y < c.y ? a.y : c.y, y1 = a.y < c.y ? c.y : a.y;
  // The box excludes its right and bottom edges.
  if (x1 > x0) x1--;
  if (y1 > y0) y1--;
  gdi_metafile_figure f;
  f.closed = true;
  if (!ellipse) {
    f.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  } else {
    const double cx = (double(x0) + x1) / 2, cy = (double(y0) + y1) / 2, rx = (double(x1) - x0) / 2,
                 ry = (double(y1) - y0) / 2;
    for (int i = 0; i < ELLIPSE_STEPS; i++) {
      const double angle = 2 * M_PI * i / ELLIPSE_STEPS;
      f.points.push_back({held(cx + rx * std::cos(angle)), held(cy + ry * std::sin(angle))});
    }
  }
  std::vector<gdi_metafile_figure> one;
  one.push_back(std::move(f));
  polygons(std::move(one));
}

// The points of an elliptic arc inside the device box, from angle `from`
// over `sweep` radians (positive: counterclockwise as seen), y growing down.
static std::vector<gdi_point> arc_points(double cx, double cy, double rx, double ry, double from, double sweep) {
  std::vector<gdi_point> out;
  const double turn = std::fabs(sweep) / (2 * M_PI);
  const int steps = int(ELLIPSE_STEPS * (turn > 1 ? 1 : turn)) + 1;
  for (int i = 0; i <= steps; i++) {
    const double a = from + sweep * i / steps;
    out.push_back({held(cx + rx * std::cos(a)), held(cy - ry * std::sin(a))});
  }
  return out;
}

// The device box of a logical one, ordered; as for an ellipse, it leaves
// out its right and bottom edges.
void player::device_box(double l, double t, double r, double b, double& x0, double& x1, double& y0,
                        double& y1) {
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  x0 = ax * l + bx, x1 = ax * r + bx, y0 = ay * t + by, y1 = ay * b + by;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (x1 - x0 >= 1) x1 -= 1;
  if (y1 - y0 >= 1) y1 -= 1;
}

// The ellipse is the device box of the bounding rectangle, and the start and end points only give
// directions from its centre.
void player::arc(double l, double t, double r, double b, double xs, double ys, double xe, double ye,
                 arc_kind kind) {
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  double x0, x1, y0, y1;
  device_box(l, t, r, b, x0, x1, y0, y1);
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  // A NaN from a huge or degenerate mapping stops the arc before any angle is taken.
  if (!(cx == cx && cy == cy && rx == rx && ry == ry)) return;
  // The arc runs between the rays from the centre through the two points.
  auto angle_of = [&](double x, double y) {
    const double dx = ax * x + bx - cx, dy = -(ay * y + by - cy);
    // Scaling dy by rx and dx by ry gives the ellipse's own parameter angle for the ray, not the
    // plain angle of the point, so the arc meets each ray where the ellipse does.
    return std::atan2(dy * rx, dx * ry);
  };
  const double from = angle_of(xs, ys), to = angle_of(xe, ye);
  double sweep = state_.arc_clockwise ? from - to : to - from;
  // fmod keeps the sweep within one turn, and a sweep at or below zero gets a full turn added.
  // Equal start and end rays therefore draw the whole ellipse, and counterclockwise from 0 to
  // -pi/2 sweeps 3pi/2.
  sweep = std::fmod(sweep, 2 * M_PI);
  if (!(sweep == sweep)) return;
  if (sweep <= 1e-9) sweep += 2 * M_PI;
  if (state_.arc_clockwise) sweep = -sweep;
  std::vector<gdi_point> pts = arc_points(cx, cy, rx, ry, from, sweep);
  // ARC_TO draws a line from the position to the arc's start, and the position ends at the arc's
  // end.
  if (kind == ARC_TO) {
    polyline(pts, true);
    return;
  }
  if (kind == ARC) {
    // In a path, a plain arc starts a figure of its own at its first point; outside one it is a
    // standalone line that leaves the position alone.
    if (in_path_) {
      move_to(pts[0]);
      polyline(std::vector<gdi_point>(pts.begin() + 1, pts.end()), true);
    } else {
      polyline(pts, false);
    }
    return;
  }
  // A chord is the arc closed straight across; a pie adds the centre first, so its two radii are
  // drawn too.
  if (kind == PIE) pts.insert(pts.begin(), {held(cx), held(cy)});
  std::vector<gdi_metafile_figure> one;
  one.push_back({std::move(pts), true});
  polygons(std::move(one));
}

// Angles are in degrees and are turned to radians. The radius is scaled separately on each axis,
// so an unequal mapping draws an elliptic arc. A line runs from the position to the arc's start,
// and the position ends at the arc's end.
void player::angle_arc(double x, double y, double radius, double start, double sweep) {
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  const double cx = ax * x + bx, cy = ay * y + by, rx = std::fabs(radius * ax), ry = std::fabs(radius * ay);
  const double from = start * M_PI / 180, turn = sweep * M_PI / 180;
  if (!(cx == cx && cy == cy && rx == rx && ry == ry && from == from && turn == turn) ||
      std::fabs(from) > 1e6 || std::fabs(turn) > 1e6)
    return;
  // More than one turn draws the ellipse once.
  const double held_turn = turn > 2 * M_PI ? 2 * M_PI : turn < -2 * M_PI ? -2 * M_PI : turn;
  polyline(arc_points(cx, cy, rx, ry, from, held_turn), true);
}

// w and h are the full sizes of the corner ellipses, halved here into radii.
void player::round_rect(double l, double t, double r, double b, double w, double h) {
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  double x0, x1, y0, y1;
  device_box(l, t, r, b, x0, x1, y0, y1);
  double rx = std::fabs(w * ax) / 2, ry = std::fabs(h * ay) / 2;
  if (!(x0 == x0 && x1 == x1 && y0 == y0 && y1 == y1 && rx == rx && ry == ry)) return;
  // Corners larger than the box are cut to it.
  if (rx > (x1 - x0) / 2) rx = (x1 - x0) / 2;
  if (ry > (y1 - y0) / 2) ry = (y1 - y0) / 2;
  gdi_metafile_figure f;
  f.closed = true;
  // The four quarter arcs run counterclockwise as seen, from the top-right corner; each is 18
  // points, so the outline has 72.
  const double corners[4][3] = {{x1 - rx, y0 + ry, 0}, {x0 + rx, y0 + ry, M_PI / 2}, {x0 + rx, y1 - ry, M_PI},
                                {x1 - rx, y1 - ry, 3 * M_PI / 2}};
  for (const auto& c : corners) {
    std::vector<gdi_point> q = arc_points(c[0], c[1], rx, ry, c[2], M_PI / 2);
    f.points.insert(f.points.end(), q.begin(), q.end());
  }
  std::vector<gdi_metafile_figure> one;
  one.push_back(std::move(f));
  polygons(std::move(one));
}

// Cubic pieces flattened into lines: each piece's start is the point
// before it.
static void flatten(gdi_point p0, const gdi_point* c, std::vector<gdi_point>& out) {
  const double len = std::hypot(double(c[0].x) - p0.x, double(c[0].y) - p0.y) +
                     std::hypot(double(c[1].x) - c[0].x, double(c[1].y) - c[0].y) +
                     std::hypot(double(c[2].x) - c[1].x, double(c[2].y) - c[1].y);
  const int steps = len < 8 ? 2 : len > 256 ? 64 : int(len / 4);
  for (int i = 1; i <= steps; i++) {
    const double t = double(i) / steps, u = 1 - t;
    const double x = u * u * u * p0.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
    const double y = u * u * u * p0.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
    out.push_back({held(x), held(y)});
  }
}

void player::bezier(const std::vector<gdi_point>& points, bool from_position) {
  // A curve from the pen position takes pieces of three points; one of its
  // own starts with its first point.
  size_t first = from_position ? 0 : 1;
  // Point counts that do not fit, such as 4 points from the position or 3 of a curve's own, draw
  // nothing. Each piece starts where the last one ended.
  if (points.size() < first + 3 || (points.size() - first) % 3 != 0) return;
  const gdi_point start = from_position ? state_.position : points[0];
  std::vector<gdi_point> line;
  gdi_point at = start;
  for (size_t i = first; i + 3 <= points.size(); i += 3) {
    flatten(at, &points[i], line);
    at = points[i + 2];
  }
  if (from_position) {
    polyline(line, true);
  } else if (in_path_) {
    move_to(start);
    polyline(line, true);
  } else {
    line.insert(line.begin(), start);
    polyline(line, false);
  }
}

// Lines and curves start from the current position. A point with the close bit closes its figure,
// and the next figure begins at the closed figure's first point. Only figures of two or more
// points are kept, and they are stroked, never filled.
void player::poly_draw(const std::vector<gdi_point>& points, const uint8_t* types) {
  // Point kinds: move 6, line 2, curve 4 (three in a row), close bit 1.
  std::vector<gdi_metafile_figure> figures;
  gdi_metafile_figure current{{state_.position}, false};
  auto flush = [&]() {
    if (current.points.size() >= 2) figures.push_back(current);
    // The next figure starts where the last ended, so a move is the only way to leave a gap.
    current = {{current.points.empty() ? state_.position : current.points.back()}, false};
  };
  size_t i = 0;
  while (i < points.size()) {
    // The low bit is the close flag, so it is masked off before the kind is compared.
    const uint8_t t = types[i] & 0xFE;
    if (t == 6) {
      flush();
      current.points = {points[i]};
      i++;
    } else if (t == 2) {
      current.points.push_back(points[i]);
      i++;
    } else if (t == 4 && i + 3 <= points.size() && (types[i + 1] & 0xFE) == 4 && (types[i + 2] & 0xFE) == 4) {
      flatten(current.points.back(), &points[i], current.points);
      i += 3;
      if (types[i - 1] & 1) {
        current.closed = true;
        const gdi_point back = current.points.front();
        flush();
        current.points = {back};
      }
      continue;
    } else {
      return;  // a kind unknown, or a curve cut short: nothing is drawn
    }
    if (types[i - 1] & 1) {
      current.closed = true;
      const gdi_point back = current.points.front();
      flush();
      current.points = {back};
    }
  }
  // Reached only when every point was read, so a refused record leaves the position where it was.
  state_.position = current.points.back();
  flush();
  if (figures.empty()) return;
  add_or_draw(std::move(figures), false, true);
}

// With UPDATECP set, the text starts at the current position and x then moves by the advance the
// target reports; otherwise the record's point is mapped with to_device.
void player::text(double x, double y, std::vector<uint32_t> chars, const std::vector<int32_t>& dx, uint32_t options,
                  const gdi_rect* rect) {
  double ax, bx, ay, by;
  mapping(ax, bx, ay, by);
  gdi_metafile_text t;
  const bool update = (state_.text_align & GDI_TA_UPDATECP) != 0;
  t.at = update ? state_.position : to_device(x, y);
  t.chars = std::move(chars);
  for (int32_t d : dx) t.dx.push_back(held(d * std::fabs(ax)));
  // Spacing whose count differs from the characters (after surrogate pairs are joined) is dropped,
  // so the target uses its own advances.
  if (!t.dx.empty() && t.dx.size() != t.chars.size()) t.dx.clear();
  const font_spec& f = state_.font.font;
  const double h = f.height * std::fabs(ay);
  // Height keeps its sign and is held within ±4096; NaN gives 0.
  t.height = h != h ? 0 : h > 4096 ? 4096 : h < -4096 ? -4096 : int32_t(std::lround(h));
  t.weight = f.weight;
  t.italic = f.italic;
  t.escapement = f.escapement % 3600;
  // A mapping that turns y up keeps the escapement turning the same way as seen.
  if (ay < 0 && t.escapement != 0) t.escapement = -t.escapement;
  t.align = state_.text_align;
  t.color = state_.text_color;
  t.options = options & (GDI_ETO_OPAQUE | GDI_ETO_CLIPPED);
  if (rect) {
    const gdi_point a = to_device(rect->left, rect->top), c = to_device(rect->right, rect->bottom);
    t.rect = {a.x < c.x ? a.x : c.x, a.y < c.y ? a.y : c.y, a.x < c.x ? c.x : a.x, a.y < c.y ? c.y : a.y};
  } else {
    // Opaque and clipped options need a rectangle; without one both are cleared.
    t.options = 0;
  }
  // Returns before the target is called, so the position does not move either.
  if (in_path_) return;  // text outlines in a path are not kept
  const int advance = target_.text(t);
  if (update) state_.position.x = held(double(state_.position.x) + advance);
}

void player::set_rop2(int rop2) {
  // Values outside 1 to 16 leave both the state and the target unchanged.
  if (rop2 < 1 || rop2 > 16) return;
  state_.rop2 = rop2;
  target_.raster_op(rop2);
}

void player::intersect_clip(double l, double t, double r, double b) {
  clip_to(to_device(l, t), to_device(r, b));
}

// The clip becomes the box of the two device corners, within the clip there
// was.
void player::clip_to(const gdi_point& a, const gdi_point& c) {
  gdi_rect r2{a.x < c.x ? a.x : c.x, a.y < c.y ? a.y : c.y, a.x < c.x ? c.x : a.x, a.y < c.y ? c.y : a.y};
  if (state_.clipped) {
    const gdi_rect& o = state_.clip;
    r2 = {r2.left > o.left ? r2.left : o.left, r2.top > o.top ? r2.top : o.top,
          r2.right < o.right ? r2.right : o.right, r2.bottom < o.bottom ? r2.bottom : o.bottom};
    if (r2.right < r2.left) r2.right = r2.left;
    if (r2.bottom < r2.top) r2.bottom = r2.top;
  }
  state_.clipped = true;
  state_.clip = r2;
  target_.clip(&state_.clip);
}

// A clipping region, in the reference device's pixels. Only what stays one
// rectangle is kept: a copied or intersected single rectangle, or no region.
void player::select_clip(const uint8_t* d, size_t size, uint32_t mode) {
  // Mode 5 without region data removes the clip.
  if (mode == 5 && size == 0) {
    state_.clipped = false;
    target_.clip(nullptr);
    return;
  }
  // Only a region whose header is 32 bytes, of type 1, holding one rectangle passes; the rectangle
  // sits at offsets 32 to 47. Mode 5 replaces the clip, and mode 1 intersects with it.
  if ((mode != 1 && mode != 5) || size < 48 || u32(d) != 32 || u32(d + 4) != 1 || u32(d + 8) != 1) return;
  // The device's pixels land as logical units do under the plain text mapping.
  const dc_state kept = state_;
  state_.map_mode = 1;
  state_.m11 = 1, state_.m12 = 0, state_.m21 = 0, state_.m22 = 1, state_.mdx = 0, state_.mdy = 0;
  const gdi_point a = to_device(s32(d + 32), s32(d + 36)), c = to_device(s32(d + 40), s32(d + 44));
  // The whole state is put back, so only the two mapped corners survive the change of mapping
  // above.
  state_ = kept;
  // Clearing the flag first makes clip_to take the box as it is instead of intersecting it.
  if (mode == 5) state_.clipped = false;
  clip_to(a, c);
}

// The saved copy holds the clip, objects and transform too, so restore returns all of them.
void player::save() {
  if (saved_.size() < MAX_SAVED) saved_.push_back(state_);
}

// Example with three saves: -1 gives index 2, restores it and leaves two saves; 1 gives index 0
// and empties the stack; 0 or a count past the stack is ignored.
void player::restore(int32_t which) {
  // Negative counts back from the latest save; positive names one.
  int64_t at = which < 0 ? int64_t(saved_.size()) + which : int64_t(which) - 1;
  if (at < 0 || at >= int64_t(saved_.size())) return;
  state_ = saved_[size_t(at)];
  saved_.resize(size_t(at));
  // Clip, background and raster op are only sent to the target when they change, so each is sent
  // again to match the restored state.
  target_.clip(state_.clipped ? &state_.clip : nullptr);
  target_.background(state_.bk_mode, state_.bk_color);
  target_.raster_op(state_.rop2);
}

// The stock-object bit counts only in enhanced files. An out-of-range or empty slot, or a stock
// index stock() does not know, leaves the selection unchanged. A selected object is copied into
// state_.
void player::select(uint32_t index, bool enhanced) {
  object_spec s;
  if (enhanced && (index & 0x80000000u)) {
    s = stock(index);
  } else if (index < slots_.size()) {
    s = slots_[index];
  }
  if (s.kind == object_spec::PEN) state_.pen = s;
  if (s.kind == object_spec::BRUSH) state_.brush = s;
  if (s.kind == object_spec::FONT) state_.font = s;
}

void player::remove(uint32_t index) {
  // Empties the slot for free_slot to reuse; a copy already selected into state_ keeps drawing.
  if (index < slots_.size()) slots_[index] = object_spec{};
}

void player::store(uint32_t index, const object_spec& spec) {
  // Indexes past the table, including UINT32_MAX from a full table, are ignored and the object is
  // lost.
  if (index < slots_.size()) slots_[index] = spec;
}

// The lowest EMPTY slot, or UINT32_MAX when none is free.
uint32_t player::free_slot() {
  for (uint32_t i = 0; i < slots_.size(); i++)
    if (slots_[i].kind == object_spec::EMPTY) return i;
  return UINT32_MAX;
}

void player::path_paint(bool fill, bool stroke) {
  // Nothing is painted while a path is still open or when no ended path waits. A path is painted
  // once: a later fill or stroke record finds it empty.
  if (in_path_ || path_.empty()) return;
  target_.shape(path_, device_pen(), device_brush(), fill, stroke, state_.fill_mode);
  path_.clear();
  path_points_ = 0;
}

// A picture of 1, 4, 8, 24 or 32 bits, uncompressed, to 32-bit top-down
// pixels. Null `bits`: they follow the colour table inside `bi`. Sets the
// height stored (negative: top-down).
// The default system palette's twenty colours as 0xRRGGBB. The player keeps
// no logical palette, so palette-relative pictures index this one; indexes
// past it are grey.
constexpr uint32_t SYSTEM_PALETTE[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// One channel of a bit-field pixel, widened to eight bits.
static uint32_t channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) shift++;
  const uint64_t top = mask >> shift;
  return uint32_t(uint64_t((v & mask) >> shift) * 255 / top);
}

// Run-length pictures, bottom row first, into colour indexes. Pixels no run
// reaches keep index 0; a run cut short by the end of the data ends the picture.
static void decode_rle(const uint8_t* d, size_t size, bool four, int64_t width, int64_t height,
                       std::vector<uint8_t>& index) {
  // Row y counts from the bottom of the picture; decode_dib flips it. Pixels past the width are
  // dropped, but x still moves.
  uint64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < uint64_t(width) && y < uint64_t(height)) index[size_t(y * uint64_t(width) + x)] = v;
    x++;
  };
  size_t pos = 0;
  while (pos + 2 <= size && y < uint64_t(height)) {
    const uint8_t count = d[pos], value = d[pos + 1];
    pos += 2;
    if (count > 0) {
      // A run of count pixels; four-bit pictures alternate the byte's high and low nibble.
      for (int i = 0; i < count; i++) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      // Value 0 ends the row, 1 ends the picture, 2 moves by the next two bytes, and a larger
      // value starts an absolute run of that many pixels.
      x = 0, y++;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (pos + 2 > size) return;
      x += d[pos], y += d[pos + 1];
      pos += 2;
    } else {
      // Absolute runs take whole bytes padded to an even count; five four-bit pixels take 3 bytes,
      // padded to 4.
      const size_t bytes = four ? (value + 1u) / 2 : value, padded = (bytes + 1) & ~size_t{1};
      if (pos + bytes > size) return;
      for (int i = 0; i < value; i++) put(four ? (i % 2 ? d[pos + size_t(i / 2)] & 15 : d[pos + size_t(i / 2)] >> 4)
                                               : d[pos + size_t(i)]);
      pos += padded;
    }
  }
}

// `usage` 1: the colour table holds 16-bit palette indexes instead of colours.
static bool decode_dib(const uint8_t* bi, size_t bi_size, const uint8_t* bits, size_t bits_size, int32_t* width_out,
                       int32_t* height_out, std::vector<uint32_t>& pixels, uint32_t usage = 0) {
  if (!bi || bi_size < 40 || usage > 1) return false;
  const uint32_t header = u32(bi);
  const int32_t width = s32(bi + 4), height_raw = s32(bi + 8);
  const uint32_t bpp = u16(bi + 14), compression = u32(bi + 16), used = u32(bi + 32);
  if (header < 40 || header > bi_size || width <= 0 || height_raw == 0 || height_raw == INT32_MIN) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const bool rle = compression == 1 || compression == 2;
  if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      (compression == 3 && bpp != 16 && bpp != 32) || (rle && height_raw < 0))
    return false;
  const int64_t height = height_raw < 0 ? -int64_t(height_raw) : height_raw;
  if (uint64_t(width) * uint64_t(height) > GDI_METAFILE_MAX_PICTURE) return false;
  // Pictures of 8 bits or fewer have a colour table; a count of 0 or more than 2^bpp means the
  // full 2^bpp.
  const uint64_t colors = bpp <= 8 ? (used == 0 || used > (1u << bpp) ? (1u << bpp) : used) : 0;
  // Bit-field masks follow a short header; a longer one holds them itself.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  uint64_t table_bytes = colors * (usage == 1 ? 2 : 4);
  if (compression == 3) {
    if (header >= 52) {
      for (int i = 0; i < 3; i++) masks[i] = u32(bi + 40 + 4 * i);
    } else {
      if (header + uint64_t{12} > bi_size) return false;
      for (int i = 0; i < 3; i++) masks[i] = u32(bi + header + 4 * i);
      table_bytes = 12;
    }
  }
  // The header and the table must both lie inside bi before either is read.
  if (header + table_bytes > bi_size) return false;
  if (!bits) {
    // The pixels follow the header and colour table in the same block.
    bits = bi + header + table_bytes;
    bits_size = bi_size - size_t(header + table_bytes);
  }
  const uint8_t* table = bi + header;
  auto color_of = [&](uint32_t index) -> uint32_t {
    // Indexes past the table give black.
    if (index >= colors) return 0;
    if (usage == 1) {
      const uint32_t entry = u16(table + 2 * size_t(index));
      return entry < 20 ? SYSTEM_PALETTE[entry] : 0x808080;
    }
    const uint8_t* e = table + 4 * size_t(index);
    return e[0] | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16;
  };
  pixels.assign(size_t(width) * size_t(height), 0);
  if (rle) {
    std::vector<uint8_t> index(size_t(width) * size_t(height), 0);
    decode_rle(bits, bits_size, compression == 2, width, height, index);
    for (int64_t row = 0; row < height; row++)
      for (int32_t col = 0; col < width; col++)
        pixels[size_t(row) * size_t(width) + size_t(col)] =
            color_of(index[size_t(height - 1 - row) * size_t(width) + size_t(col)]);
  } else {
    // Rows are padded to four bytes: 10 pixels at 4 bits give 8 bytes, and 3 pixels at 24 bits
    // give 12.
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    if (stride * uint64_t(height) > bits_size) return false;
    for (int64_t row = 0; row < height; row++) {
      // A positive height stores the bottom row first, so output row 0 reads the last stored row.
      const uint8_t* r = bits + stride * uint64_t(height_raw > 0 ? height - 1 - row : row);
      uint32_t* out = &pixels[size_t(row) * size_t(width)];
      for (int32_t col = 0; col < width; col++) {
        // 16-bit pixels always go through masks, by default 5 bits per channel; 32-bit pixels do
        // so only with bit fields.
        if (bpp == 16 || (bpp == 32 && compression == 3)) {
          const uint32_t v = bpp == 16 ? u16(r + size_t(col) * 2) : u32(r + size_t(col) * 4);
          out[col] = channel(v, masks[0]) << 16 | channel(v, masks[1]) << 8 | channel(v, masks[2]);
          continue;
        }
        if (bpp >= 24) {
          const uint8_t* p = r + size_t(col) * (bpp / 8);
          // Stored bytes are blue, green, red; a 32-bit pixel's fourth byte is not used.
          out[col] = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
          continue;
        }
        const uint32_t index = bpp == 8   ? r[col]
                               : bpp == 4 ? (r[col / 2] >> (col % 2 ? 0 : 4)) & 15
                                          : (r[col / 8] >> (7 - col % 8)) & 1;
        out[col] = color_of(index);
      }
    }
  }
  *width_out = width;
  *height_out = height_raw;
  return true;
}

// A picture scaled into the destination under a raster code. `top_origin`:
// the source rectangle's y counts from the top, else from the bottom of a
// bottom-up picture.
void player::dib(const uint8_t* bi, size_t bi_size, const uint8_t* bits, size_t bits_size, int32_t x, int32_t y,
                 int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop,
                 uint32_t usage, bool top_origin) {
  int32_t width = 0, height_raw = 0;
  std::vector<uint32_t> pixels;
  if (!decode_dib(bi, bi_size, bits, bits_size, &width, &height_raw, pixels, usage)) return;
  const int64_t height = height_raw < 0 ? -int64_t(height_raw) : height_raw;
  // Example: a bottom-up picture 100 rows high with sy 10 and sh 20 gives top 70 when sy counts
  // from the bottom.
  const int64_t top = height_raw > 0 && !top_origin ? height - int64_t(sy) - sh : sy;
  if (sx < 0 || sw <= 0 || sh <= 0 || top < 0 || int64_t(sx) + sw > width || top + sh > height) return;
  std::vector<uint32_t> part(size_t(sw) * size_t(sh));
  for (int32_t row = 0; row < sh; row++)
    memcpy(&part[size_t(row) * size_t(sw)], &pixels[size_t(top + row) * size_t(width) + size_t(sx)],
           size_t(sw) * 4);
  const gdi_point a = to_device(x, y), c = to_device(double(x) + w, double(y) + h);
  target_.picture(a.x, a.y, c.x - a.x, c.y - a.y, sw, sh, part, rop, device_brush());
}

// A raster operation with no source pixels: the target gets zero source size, an empty picture and
// the current brush.
void player::pattern_blt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  const gdi_point a = to_device(x, y), c = to_device(double(x) + w, double(y) + h);
  target_.picture(a.x, a.y, c.x - a.x, c.y - a.y, 0, 0, {}, rop, device_brush());
}

void player::box_blt(double l, double t, double r, double b, uint32_t rop) {
  const gdi_point a = to_device(l, t), c = to_device(r, b);
  target_.picture(a.x, a.y, c.x - a.x, c.y - a.y, 0, 0, {}, rop, device_brush());
}

// A region: a 32-byte header (size, type, count, bytes, bounds) then `count`
// rectangles in logical units. Each rectangle is painted, or framed when
// frame_w/frame_h are given, with the brush in slot `brush` or the current one.
void player::region(const uint8_t* d, size_t size, uint32_t rop, uint32_t brush, bool with_brush, int32_t frame_w,
                    int32_t frame_h) {
  // Bounds in the header are not used; only the listed rectangles are.
  if (size < 32 || u32(d) != 32 || u32(d + 4) != 1) return;
  const uint64_t count = u32(d + 8);
  if (count > (size - 32) / 16) return;  // more rectangles than the record holds
  const object_spec current = state_.brush;
  if (with_brush) {
    // The brush comes from stock when the top bit is set, else from a slot, and is put back after
    // the rectangles; anything but a brush draws nothing.
    object_spec s = (brush & 0x80000000u) ? stock(brush) : brush < slots_.size() ? slots_[brush] : object_spec{};
    if (s.kind != object_spec::BRUSH) return;
    state_.brush = s;
  }
  for (uint64_t i = 0; i < count; i++) {
    const uint8_t* q = d + 32 + 16 * i;
    const double l = s32(q), t = s32(q + 4), r = s32(q + 8), b = s32(q + 12);
    if (frame_w <= 0 || frame_h <= 0) {
      box_blt(l, t, r, b, rop);
      continue;
    }
    // A frame is four bands: top and bottom across the full width, left and right between them.
    // Example: box 0,0 to 100,50 with frame 2 by 3 gives bands 0 to 3 and 47 to 50 down, and 0 to
    // 2 and 98 to 100 across.
    box_blt(l, t, r, t + frame_h, rop);
    box_blt(l, b - frame_h, r, b, rop);
    box_blt(l, t + frame_h, l + frame_w, b - frame_h, rop);
    box_blt(r - frame_w, t + frame_h, r, b - frame_h, rop);
  }
  state_.brush = current;
}

// Patterns larger than this are passed over: a brush repeats a small tile.
constexpr uint64_t MAX_PATTERN = 256 * 256;

// Width and height from the header are checked against MAX_PATTERN before any decoding; the width
// is read unsigned there. The brush is stored at index whether or not its picture reads.
void player::pattern_brush(uint32_t index, const uint8_t* bi, size_t bi_size, const uint8_t* bits, size_t bits_size,
                           uint32_t usage) {
  object_spec s;
  s.kind = object_spec::BRUSH;
  int32_t width = 0, height_raw = 0;
  std::vector<uint32_t> pixels;
  if (bi_size >= 40 && uint64_t(u32(bi + 4)) * uint64_t(s32(bi + 8) < 0 ? -int64_t(s32(bi + 8)) : s32(bi + 8)) <= MAX_PATTERN &&
      decode_dib(bi, bi_size, bits, bits_size, &width, &height_raw, pixels, usage)) {
    s.pattern = std::make_shared<const std::vector<uint32_t>>(std::move(pixels));
    s.pattern_width = width;
    s.pattern_height = height_raw < 0 ? -height_raw : height_raw;
  } else {
    // A pattern that cannot be read fills grey rather than not at all.
    s.color = 0x808080;
  }
  store(index, s);
}

// ---------------------------------------------------------------------------

enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYLINETO = 6, EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_STRETCHDIBITS = 81,
  EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYLINETO16 = 89, EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95, EMR_POLYBEZIER = 2, EMR_POLYBEZIERTO = 5, EMR_SETROP2 = 20, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_ANGLEARC = 41, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
  EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_BITBLT = 76, EMR_STRETCHBLT = 77,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
  EMR_POLYBEZIERTO16 = 88, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SETGRAPHICSMODE = 67,
};

// An 8-bit character of the Western code page as a code point.
uint32_t ansi(uint8_t c) {
  static const uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

// Whether [offset, offset + size) lies inside a record of `length` bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t length) { return offset <= length && size <= length - offset; }

// The table size comes from the 16-bit handle count in the header record, capped at MAX_SLOTS.
bool player::play_enhanced(const uint8_t* data, size_t size) {
  enhanced_ = true;
  size_t at = 0;
  const uint32_t handles = size >= 58 ? u16(data + 56) : 0;
  slots_.assign(handles < MAX_SLOTS ? handles : MAX_SLOTS, object_spec{});
  while (size - at >= 8) {
    const uint8_t* r = data + at;
    const uint32_t type = u32(r), length = u32(r + 4);
    // Lengths must be at least 8, a multiple of four and within the data left; otherwise playback
    // ends with false.
    if (length < 8 || length % 4 != 0 || length > size - at) return false;
    at += length;
    auto has = [&](size_t n) { return length >= n; };
    // Reads count points from offset first, as 16-bit or 32-bit pairs, mapped with to_device; a
    // count that does not fit in the record refuses the list.
    auto point_list = [&](size_t first, uint64_t count, bool small, std::vector<gdi_point>& out) {
      const uint64_t each = small ? 4 : 8;
      if (count > (length - first) / each) return false;
      out.clear();
      out.reserve(size_t(count));
      for (uint64_t i = 0; i < count; i++) {
        const uint8_t* p = r + first + i * each;
        out.push_back(small ? to_device(s16(p), s16(p + 2)) : to_device(s32(p), s32(p + 4)));
      }
      return true;
    };
    std::vector<gdi_point> pts;
    switch (type) {
      case EMR_EOF: return true;
      case EMR_POLYGON: case EMR_POLYGON16: case EMR_POLYLINE: case EMR_POLYLINE16: case EMR_POLYLINETO:
      case EMR_POLYLINETO16: {
        const bool small = type == EMR_POLYGON16 || type == EMR_POLYLINE16 || type == EMR_POLYLINETO16;
        if (!has(28) || !point_list(28, u32(r + 24), small, pts)) break;
        if (type == EMR_POLYGON || type == EMR_POLYGON16) {
          std::vector<gdi_metafile_figure> one;
          one.push_back({pts, true});
          if (!pts.empty()) polygons(std::move(one));
        } else if (type == EMR_POLYLINE || type == EMR_POLYLINE16) {
          // In a path, a polyline starts its own figure at its first point and continues from it;
          // outside one it leaves the position alone.
          if (in_path_ && !pts.empty()) {
            move_to(pts[0]);
            polyline(std::vector<gdi_point>(pts.begin() + 1, pts.end()), true);
          } else {
            polyline(pts, false);
          }
        } else {
          polyline(pts, true);
        }
        break;
      }
      case EMR_POLYPOLYGON: case EMR_POLYPOLYGON16: {
        if (!has(32)) break;
        const bool small = type == EMR_POLYPOLYGON16;
        // The per-polygon counts sit at offset 32 and the points after them. A count that passes
        // the points left drops the whole record, and points past the sum of the counts are
        // unused.
        const uint64_t polys = u32(r + 24), total = u32(r + 28);
        if (polys > (length - 32) / 4) break;
        const size_t first = 32 + size_t(polys) * 4;
        if (!point_list(first, total, small, pts)) break;
        std::vector<gdi_metafile_figure> figures;
        uint64_t used = 0;
        bool ok = true;
        for (uint64_t i = 0; i < polys && ok; i++) {
          const uint64_t n = u32(r + 32 + i * 4);
          if (n > total - used) ok = false;
          else figures.push_back({std::vector<gdi_point>(pts.begin() + long(used), pts.begin() + long(used + n)), true});
          used += n;
        }
        if (ok) polygons(std::move(figures));
        break;
      }
      case EMR_SETWINDOWEXTEX:
        // Zero extents are refused, so window_mapping never divides by zero.
        if (has(16) && s32(r + 8) != 0 && s32(r + 12) != 0)
          state_.window_w = s32(r + 8), state_.window_h = s32(r + 12), state_.window_ext_set = true;
        break;
      case EMR_SETWINDOWORGEX:
        if (has(16)) state_.window_x = s32(r + 8), state_.window_y = s32(r + 12);
        break;
      case EMR_SETVIEWPORTEXTEX:
        if (has(16) && s32(r + 8) != 0 && s32(r + 12) != 0) state_.view_w = s32(r + 8), state_.view_h = s32(r + 12);
        break;
      case EMR_SETVIEWPORTORGEX:
        if (has(16)) state_.view_x = s32(r + 8), state_.view_y = s32(r + 12);
        break;
      case EMR_SETMAPMODE:
        if (has(12) && u32(r + 8) >= 1 && u32(r + 8) <= 8) state_.map_mode = int(u32(r + 8));
        break;
      case EMR_SETBKMODE:
        if (has(12) && (u32(r + 8) == 1 || u32(r + 8) == 2)) {
          state_.bk_mode = int(u32(r + 8));
          target_.background(state_.bk_mode, state_.bk_color);
        }
        break;
      case EMR_SETBKCOLOR:
        if (has(12)) {
          state_.bk_color = u32(r + 8) & 0xFFFFFF;
          target_.background(state_.bk_mode, state_.bk_color);
        }
        break;
      case EMR_SETPOLYFILLMODE:
        if (has(12) && (u32(r + 8) == 1 || u32(r + 8) == 2)) state_.fill_mode = int(u32(r + 8));
        break;
      case EMR_MOVETOEX:
        if (has(16)) move_to(to_device(s32(r + 8), s32(r + 12)));
        break;
      case EMR_LINETO:
        if (has(16)) line_to(to_device(s32(r + 8), s32(r + 12)));
        break;
      case EMR_INTERSECTCLIPRECT:
        if (has(24)) intersect_clip(s32(r + 8), s32(r + 12), s32(r + 16), s32(r + 20));
        break;
      case EMR_SAVEDC: save(); break;
      // Region data may not run past its record.
      case EMR_FILLRGN:
        // Region size at 24, brush index at 28, region data at 32.
        if (has(32) && u32(r + 24) <= length - 32) region(r + 32, u32(r + 24), GDI_PATCOPY, u32(r + 28), true, 0, 0);
        break;
      case EMR_FRAMERGN: {
        if (!has(40) || u32(r + 24) > length - 40) break;
        const int32_t fw = s32(r + 32), fh = s32(r + 36);
        // Frame sizes must be positive and at most 2^20 logical units, or nothing is drawn.
        if (fw > 0 && fh > 0 && fw <= (1 << 20) && fh <= (1 << 20))
          region(r + 40, u32(r + 24), GDI_PATCOPY, u32(r + 28), true, fw, fh);
        break;
      }
      case EMR_INVERTRGN: case EMR_PAINTRGN:
        if (has(28) && u32(r + 24) <= length - 28)
          region(r + 28, u32(r + 24), type == EMR_INVERTRGN ? 0x00550009u : uint32_t(GDI_PATCOPY), 0, false, 0, 0);
        break;
      case EMR_EXTSELECTCLIPRGN:
        // Region size at 8, mode at 12, data at 16.
        if (has(16) && u32(r + 8) <= length - 16) select_clip(r + 16, u32(r + 8), u32(r + 12));
        break;
      case EMR_SETWORLDTRANSFORM:
        if (has(32)) world(r + 8, 4);
        break;
      case EMR_MODIFYWORLDTRANSFORM:
        // The mode follows the six floats, at offset 32.
        if (has(36)) world(r + 8, u32(r + 32));
        break;
      // Playing always honours the world transform, as an advanced-mode device does.
      case EMR_SETGRAPHICSMODE: break;
      case EMR_RESTOREDC:
        if (has(12)) restore(s32(r + 8));
        break;
      case EMR_SELECTOBJECT:
        if (has(12)) select(u32(r + 8), true);
        break;
      case EMR_DELETEOBJECT:
        if (has(12)) remove(u32(r + 8));
        break;
      case EMR_CREATEPEN:
        if (has(28)) {
          object_spec s;
          s.kind = object_spec::PEN;
          s.style = u32(r + 12) & GDI_PS_STYLE_MASK;
          s.null = s.style == GDI_PS_NULL;
          s.width = s32(r + 16);
          // A width of 0 or 1 makes a cosmetic, one-pixel pen; wider pens scale with the mapping.
          s.cosmetic = s.width <= 1;
          s.color = u32(r + 24);
          store(u32(r + 8), s);
        }
        break;
      case EMR_EXTCREATEPEN:
        if (has(52)) {
          object_spec s;
          s.kind = object_spec::PEN;
          s.style = u32(r + 28);
          // The pen is also null when the field at offset 36 is 1, the value CREATEBRUSHINDIRECT
          // treats as null in its own style field.
          s.null = (s.style & GDI_PS_STYLE_MASK) == GDI_PS_NULL || u32(r + 36) == 1;
          s.cosmetic = (s.style & GDI_PS_GEOMETRIC) == 0;
          // Widths above INT32_MAX become 0, which draws one pixel wide.
          s.width = u32(r + 32) > INT32_MAX ? 0 : u32(r + 32);
          s.color = u32(r + 40);
          const uint64_t entries = u32(r + 48);
          // Dashes are read only for a user-styled pen whose count fits both GDI_MAX_DASHES and
          // the record; otherwise the pen has none and draws solid.
          if ((s.style & GDI_PS_STYLE_MASK) == GDI_PS_USERSTYLE && entries <= GDI_MAX_DASHES &&
              entries <= (length - 52) / 4)
            for (uint64_t i = 0; i < entries; i++) s.dashes.push_back(u32(r + 52 + 4 * i));
          store(u32(r + 8), s);
        }
        break;
      case EMR_CREATEBRUSHINDIRECT:
        if (has(24)) {
          object_spec s;
          s.kind = object_spec::BRUSH;
          s.null = u32(r + 12) == 1;
          s.color = u32(r + 16);
          // Style 1 is null and style 2 hatched; any other style keeps just the colour.
          if (u32(r + 12) == 2 && u32(r + 20) <= GDI_HS_DIAGCROSS) s.hatch = int(u32(r + 20));
          store(u32(r + 8), s);
        }
        break;
      case EMR_RECTANGLE: case EMR_ELLIPSE:
        if (has(24)) rectangle(s32(r + 8), s32(r + 12), s32(r + 16), s32(r + 20), type == EMR_ELLIPSE);
        break;
      case EMR_ARC: case EMR_ARCTO: case EMR_CHORD: case EMR_PIE:
        if (has(40))
          arc(s32(r + 8), s32(r + 12), s32(r + 16), s32(r + 20), s32(r + 24), s32(r + 28), s32(r + 32), s32(r + 36),
              type == EMR_ARC ? ARC : type == EMR_ARCTO ? ARC_TO : type == EMR_CHORD ? CHORD : PIE);
        break;
      case EMR_ROUNDRECT:
        if (has(32)) round_rect(s32(r + 8), s32(r + 12), s32(r + 16), s32(r + 20), s32(r + 24), s32(r + 28));
        break;
      case EMR_ANGLEARC:
        if (has(28)) {
          float start, sweep;
          memcpy(&start, r + 20, 4);
          memcpy(&sweep, r + 24, 4);
          // Centre at 8 and 12, unsigned radius at 16, then start and sweep angles as floats in
          // degrees.
          angle_arc(s32(r + 8), s32(r + 12), u32(r + 16), start, sweep);
        }
        break;
      case EMR_SETARCDIRECTION:
        if (has(12) && (u32(r + 8) == 1 || u32(r + 8) == 2)) state_.arc_clockwise = u32(r + 8) == 2;
        break;
      case EMR_POLYBEZIER: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16: {
        const bool small = type == EMR_POLYBEZIER16 || type == EMR_POLYBEZIERTO16;
        if (has(28) && point_list(28, u32(r + 24), small, pts))
          bezier(pts, type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16);
        break;
      }
      case EMR_POLYDRAW: case EMR_POLYDRAW16: {
        const bool small = type == EMR_POLYDRAW16;
        const uint64_t count = has(28) ? u32(r + 24) : 0;
        // Each point's kind byte follows the points.
        if (count == 0 || count > (length - 28) / (small ? 5 : 9) || !point_list(28, count, small, pts)) break;
        poly_draw(pts, r + 28 + count * (small ? 4 : 8));
        break;
      }
      case EMR_SETROP2:
        // Values above 16 become 0, which set_rop2 refuses.
        if (has(12)) set_rop2(int(u32(r + 8) > 16 ? 0 : u32(r + 8)));
        break;
      case EMR_SETTEXTCOLOR:
        if (has(12)) state_.text_color = u32(r + 8) & 0xFFFFFF;
        break;
      case EMR_SETTEXTALIGN:
        if (has(12)) state_.text_align = u32(r + 8) & (GDI_TA_UPDATECP | GDI_TA_HORIZONTAL_MASK | GDI_TA_VERTICAL_MASK);
        break;
      case EMR_EXTCREATEFONTINDIRECTW:
        if (has(36)) {
          object_spec s;
          s.kind = object_spec::FONT;
          s.font.height = s32(r + 12);
          // Height at 12, escapement at 20, weight at 28, italic byte at 32.
          s.font.escapement = s32(r + 20) % 3600;
          s.font.weight = s32(r + 28);
          s.font.italic = r[32] != 0;
          store(u32(r + 8), s);
        }
        break;
      case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
        if (!has(76)) break;
        // Reference point at 36 and 40, rectangle at 56 to 68; the count of 16-bit units at 44 is
        // capped at 0x10000 and must fit with its string in the record.
        const uint64_t chars = u32(r + 44), off_string = u32(r + 48), options = u32(r + 52), off_dx = u32(r + 72);
        const bool wide = type == EMR_EXTTEXTOUTW;
        if (chars == 0 || chars > 0x10000 || !inside(off_string, chars * (wide ? 2 : 1), length)) break;
        std::vector<uint32_t> text_chars;
        for (uint64_t i = 0; i < chars; i++) {
          if (!wide) {
            text_chars.push_back(ansi(r[off_string + i]));
            continue;
          }
          const uint32_t c = u16(r + off_string + 2 * i);
          // A high surrogate followed by a low one joins into one code point; a lone surrogate is
          // passed on as it is.
          if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars) {
            const uint32_t low = u16(r + off_string + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
              text_chars.push_back(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
              i++;
              continue;
            }
          }
          text_chars.push_back(c);
        }
        std::vector<int32_t> dx;
        // Spacing has one entry per code unit; the entry for a pair's second unit is skipped.
        // Example: units D83D, DE00, 0041 give two characters and keep entries 0 and 2.
        if (off_dx != 0 && inside(off_dx, chars * 4, length))
          for (uint64_t i = 0; i < chars; i++) {
            const int32_t d = s32(r + off_dx + 4 * i);
            // A pair of units advances once, by its first unit's entry.
            if (!(wide && i > 0 && u16(r + off_string + 2 * i) >= 0xDC00 && u16(r + off_string + 2 * i) < 0xE000 &&
                  u16(r + off_string + 2 * i - 2) >= 0xD800 && u16(r + off_string + 2 * i - 2) < 0xDC00))
              dx.push_back(d);
          }
        const gdi_rect rect{s32(r + 56), s32(r + 60), s32(r + 64), s32(r + 68)};
        text(s32(r + 36), s32(r + 40), std::move(text_chars), dx, uint32_t(options), &rect);
        break;
      }
      case EMR_BITBLT: case EMR_STRETCHBLT: {
        if (!has(type == EMR_BITBLT ? 100 : 108)) break;
        const int32_t x = s32(r + 24), y = s32(r + 28), w = s32(r + 32), h = s32(r + 36);
        const uint32_t rop = u32(r + 40), off_bmi = u32(r + 84), cb_bmi = u32(r + 88), off_bits = u32(r + 92),
                       cb_bits = u32(r + 96);
        // No picture: the brush alone is painted.
        if (cb_bmi == 0) {
          pattern_blt(x, y, w, h, rop);
          break;
        }
        if (!inside(off_bmi, cb_bmi, length) || !inside(off_bits, cb_bits, length)) break;
        // BITBLT copies at the destination size; STRETCHBLT gives its own source size at 100 and
        // 104. Source x and y are at 44 and 48, usage at 80, and y counts from the top.
        const int32_t sw = type == EMR_STRETCHBLT ? s32(r + 100) : w, sh = type == EMR_STRETCHBLT ? s32(r + 104) : h;
        dib(r + off_bmi, cb_bmi, r + off_bits, cb_bits, x, y, w, h, s32(r + 44), s32(r + 48), sw, sh, rop,
            u32(r + 80), true);
        break;
      }
      case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH: {
        if (!has(32)) break;
        // Slot index at 8, usage at 12, picture and its bits stored separately.
        const uint32_t off_bmi = u32(r + 16), cb_bmi = u32(r + 20), off_bits = u32(r + 24), cb_bits = u32(r + 28);
        if (!inside(off_bmi, cb_bmi, length) || !inside(off_bits, cb_bits, length)) break;
        pattern_brush(u32(r + 8), r + off_bmi, cb_bmi, r + off_bits, cb_bits, u32(r + 12));
        break;
      }
      case EMR_BEGINPATH:
        // A new path drops any unfinished one; path_ from an earlier ENDPATH stays until painted
        // or replaced.
        in_path_ = true;
        built_.clear();
        path_points_ = 0;
        break;
      case EMR_ENDPATH:
        // Only an open path replaces path_; an ENDPATH without BEGINPATH keeps the old one.
        if (in_path_) path_ = std::move(built_);
        built_.clear();
        in_path_ = false;
        break;
      case EMR_CLOSEFIGURE:
        if (in_path_ && !built_.empty()) {
          // A closed last figure also keeps later lines from extending it: polyline then starts a
          // new figure.
          built_.back().closed = true;
          // A figure after a close starts at the close point.
          if (!built_.back().points.empty()) state_.position = built_.back().points.front();
        }
        break;
      case EMR_FILLPATH: path_paint(true, false); break;
      case EMR_STROKEPATH: path_paint(false, true); break;
      case EMR_STROKEANDFILLPATH: path_paint(true, true); break;
      case EMR_STRETCHDIBITS: {
        if (!has(80)) break;
        // Destination x and y at 24 and 28, source box at 32 to 44, usage at 64, raster code at
        // 68, destination size at 72 and 76. The source y counts from the bottom of a bottom-up
        // picture.
        const uint32_t off_bmi = u32(r + 48), cb_bmi = u32(r + 52), off_bits = u32(r + 56), cb_bits = u32(r + 60);
        if (off_bmi > length || cb_bmi > length - off_bmi || off_bits > length || cb_bits > length - off_bits) break;
        dib(r + off_bmi, cb_bmi, r + off_bits, cb_bits, s32(r + 24), s32(r + 28), s32(r + 72), s32(r + 76),
            s32(r + 32), s32(r + 36), s32(r + 40), s32(r + 44), u32(r + 68), u32(r + 64));
        break;
      }
      default: break;
    }
  }
  // Data ran out before an end-of-file record.
  return false;
}

// Windows metafile function numbers this player handles; others are skipped.
enum : uint32_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106, META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_POLYPOLYGON = 0x0538,
  META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43, META_SETROP2 = 0x0104, META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_SETTEXTCOLOR = 0x0209, META_CREATEFONTINDIRECT = 0x02FB,
  META_TEXTOUT = 0x0521, META_PATBLT = 0x061D, META_ROUNDRECT = 0x061C, META_ARC = 0x0817, META_PIE = 0x081A,
  META_CHORD = 0x0830, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32,
};

bool player::play_windows(const uint8_t* data, size_t size) {
  enhanced_ = false;
  if (size < WMF_HEADER_SIZE) return false;
  // Object count from the header word at offset 10; the table is not capped here.
  const uint32_t objects = u16(data + 10);
  slots_.assign(objects, object_spec{});
  size_t at = WMF_HEADER_SIZE;
  while (size - at >= 6) {
    const uint8_t* r = data + at;
    // The size field counts 16-bit words and covers the 6-byte record head. Example: 5 words give
    // 10 bytes, leaving 4 parameter bytes.
    const uint64_t length = uint64_t(u32(r)) * 2;
    const uint32_t function = u16(r + 4);
    if (length < 6 || length > size - at) return false;
    at += size_t(length);
    const uint8_t* p = r + 6;
    const size_t n = size_t(length) - 6;  // parameter bytes
    // Parameters are stored last argument first, so word(0) is the final argument and coordinates
    // come as y then x.
    auto word = [&](size_t i) { return s16(p + 2 * i); };
    auto points = [&](size_t first, uint64_t count, std::vector<gdi_point>& out) {
      // A list that starts past the parameters or does not fit in them is refused.
      if (count > (n - first) / 4 || first > n) return false;
      out.clear();
      for (uint64_t i = 0; i < count; i++) out.push_back(to_device(s16(p + first + 4 * i), s16(p + first + 4 * i + 2)));
      return true;
    };
    std::vector<gdi_point> pts;
    switch (function) {
      case META_EOF: return true;
      case META_SAVEDC: save(); break;
      case META_RESTOREDC:
        if (n >= 2) restore(word(0));
        break;
      case META_SETBKMODE:
        if (n >= 2 && (word(0) == 1 || word(0) == 2)) {
          state_.bk_mode = word(0);
          target_.background(state_.bk_mode, state_.bk_color);
        }
        break;
      case META_SETBKCOLOR:
        if (n >= 4) {
          state_.bk_color = u32(p) & 0xFFFFFF;
          target_.background(state_.bk_mode, state_.bk_color);
        }
        break;
      case META_SETMAPMODE:
        if (n >= 2 && word(0) >= 1 && word(0) <= 8) state_.map_mode = word(0);
        break;
      case META_SETPOLYFILLMODE:
        if (n >= 2 && (word(0) == 1 || word(0) == 2)) state_.fill_mode = word(0);
        break;
      case META_SETWINDOWORG:
        if (n >= 4) state_.window_y = word(0), state_.window_x = word(1);
        break;
      case META_SETWINDOWEXT:
        if (n >= 4 && word(0) != 0 && word(1) != 0)
          state_.window_h = word(0), state_.window_w = word(1), state_.window_ext_set = true;
        break;
      case META_SETVIEWPORTORG:
        if (n >= 4) state_.view_y = word(0), state_.view_x = word(1);
        break;
      case META_SETVIEWPORTEXT:
        if (n >= 4 && word(0) != 0 && word(1) != 0) state_.view_h = word(0), state_.view_w = word(1);
        break;
      case META_MOVETO:
        if (n >= 4) move_to(to_device(word(1), word(0)));
        break;
      case META_LINETO:
        if (n >= 4) line_to(to_device(word(1), word(0)));
        break;
      case META_POLYGON: case META_POLYLINE:
        // The point count is word 0, with the points after it; a negative count is refused.
        if (n >= 2 && word(0) >= 0 && points(2, uint64_t(word(0)), pts) && !pts.empty()) {
          if (function == META_POLYLINE) {
            polyline(pts, false);
          } else {
            std::vector<gdi_metafile_figure> one;
            one.push_back({pts, true});
            polygons(std::move(one));
          }
        }
        break;
      case META_POLYPOLYGON: {
        if (n < 2) break;
        // Polygon count first, then one count per polygon, then all points; the counts add up to
        // the number of points read.
        const uint64_t polys = u16(p);
        if (polys > (n - 2) / 2) break;
        uint64_t total = 0;
        for (uint64_t i = 0; i < polys; i++) total += u16(p + 2 + 2 * i);
        if (!points(2 + size_t(polys) * 2, total, pts)) break;
        std::vector<gdi_metafile_figure> figures;
        uint64_t used = 0;
        for (uint64_t i = 0; i < polys; i++) {
          const uint64_t k = u16(p + 2 + 2 * i);
          figures.push_back({std::vector<gdi_point>(pts.begin() + long(used), pts.begin() + long(used + k)), true});
          used += k;
        }
        polygons(std::move(figures));
        break;
      }
      case META_RECTANGLE: case META_ELLIPSE:
        // Reversed order: bottom, right, top, left.
        if (n >= 8) rectangle(word(3), word(2), word(1), word(0), function == META_ELLIPSE);
        break;
      case META_INTERSECTCLIPRECT:
        if (n >= 8) intersect_clip(word(3), word(2), word(1), word(0));
        break;
      case META_SELECTOBJECT:
        if (n >= 2) select(u16(p), false);
        break;
      case META_DELETEOBJECT:
        if (n >= 2) remove(u16(p));
        break;
      case META_CREATEPENINDIRECT:
      case META_CREATEBRUSHINDIRECT: {
        // Each made object takes the lowest free slot, even when it is one
        // the player does not draw with.
        object_spec s;
        if (function == META_CREATEPENINDIRECT) {
          if (n < 10) break;
          s.kind = object_spec::PEN;
          s.style = u16(p) & GDI_PS_STYLE_MASK;
          s.null = s.style == GDI_PS_NULL;
          s.width = word(1);
          s.cosmetic = s.width <= 1;
          s.color = u32(p + 6);
        } else {
          if (n < 8) break;
          s.kind = object_spec::BRUSH;
          s.null = u16(p) == 1;
          s.color = u32(p + 2);
          if (u16(p) == 2 && u16(p + 6) <= GDI_HS_DIAGCROSS) s.hatch = int(u16(p + 6));
        }
        // When the table is full, free_slot gives UINT32_MAX and store drops the object.
        store(free_slot(), s);
        break;
      }
      case META_STRETCHDIB:
        // Raster code at 0, usage at 4, then reversed words from source height up to destination
        // x; the picture begins at 22 with its bits after the table.
        if (n >= 22 + 40)
          dib(p + 22, n - 22, nullptr, 0, word(10), word(9), word(8), word(7), word(6), word(5), word(4),
              word(3), u32(p), uint32_t(u16(p + 4)));
        break;
      case META_DIBSTRETCHBLT:
        // Same layout without the usage word, so the picture starts at 20.
        if (n >= 20 + 40)
          dib(p + 20, n - 20, nullptr, 0, word(9), word(8), word(7), word(6), word(5), word(4), word(3),
              word(2), u32(p), 0);
        else if (n == 22)  // no picture: the brush alone
          pattern_blt(word(10), word(9), word(8), word(7), u32(p));
        break;
      case META_DIBBITBLT:
        if (n >= 16 + 40)
          dib(p + 16, n - 16, nullptr, 0, word(7), word(6), word(5), word(4), word(3), word(2), word(5), word(4),
              u32(p), 0, true);
        else if (n == 18)
          pattern_blt(word(8), word(7), word(6), word(5), u32(p));
        break;
      case META_PATBLT:
        if (n >= 12) pattern_blt(word(5), word(4), word(3), word(2), u32(p));
        break;
      case META_DIBCREATEPATTERNBRUSH:
        // Takes a slot like every made object, whether or not its picture reads.
        if (n >= 4) pattern_brush(free_slot(), p + 4, n - 4, nullptr, 0, u16(p + 2));
        break;
      case META_ARC: case META_CHORD: case META_PIE:
        if (n >= 16)
          arc(word(7), word(6), word(5), word(4), word(3), word(2), word(1), word(0),
              function == META_ARC ? ARC : function == META_CHORD ? CHORD : PIE);
        break;
      case META_ROUNDRECT:
        if (n >= 12) round_rect(word(5), word(4), word(3), word(2), word(1), word(0));
        break;
      case META_SETROP2:
        if (n >= 2) set_rop2(word(0));
        break;
      case META_SETTEXTCOLOR:
        if (n >= 4) state_.text_color = u32(p) & 0xFFFFFF;
        break;
      case META_SETTEXTALIGN:
        if (n >= 2) state_.text_align = u16(p) & (GDI_TA_UPDATECP | GDI_TA_HORIZONTAL_MASK | GDI_TA_VERTICAL_MASK);
        break;
      case META_CREATEFONTINDIRECT: {
        object_spec s;
        s.kind = object_spec::FONT;
        // A short record still stores a font with default fields, taking a slot.
        if (n >= 12) {
          s.font.height = word(0);
          s.font.escapement = word(2) % 3600;
          s.font.weight = word(4);
          s.font.italic = p[10] != 0;
        }
        store(free_slot(), s);
        break;
      }
      case META_TEXTOUT: {
        if (n < 2 || word(0) <= 0) break;
        const size_t count = size_t(word(0)), padded = (count + 1) / 2 * 2;
        // Count, string padded to an even length, then y and x. Example: 3 characters pad to 4
        // bytes, y at 6 and x at 8 after the count.
        if (padded > n - 2 || n - 2 - padded < 4) break;
        std::vector<uint32_t> chars;
        for (size_t i = 0; i < count; i++) chars.push_back(ansi(p[2 + i]));
        text(s16(p + 2 + padded + 2), s16(p + 2 + padded), std::move(chars), {}, 0, nullptr);
        break;
      }
      case META_EXTTEXTOUT: {
        if (n < 8 || word(2) <= 0) break;
        const size_t count = size_t(word(2)), options = u16(p + 6);
        // The rectangle words 4 to 7 are present only with opaque or clipped set, which moves the
        // string from 8 to 16.
        const bool has_rect = (options & (GDI_ETO_OPAQUE | GDI_ETO_CLIPPED)) != 0;
        const size_t first = has_rect ? 16 : 8, padded = (count + 1) / 2 * 2;
        if (first > n || count > n - first) break;
        std::vector<uint32_t> chars;
        for (size_t i = 0; i < count; i++) chars.push_back(ansi(p[first + i]));
        std::vector<int32_t> dx;
        const size_t dx_at = first + padded;
        // Spacing follows the padded string and is used only when one entry per character fits.
        if (dx_at <= n && (n - dx_at) / 2 >= count)
          for (size_t i = 0; i < count; i++) dx.push_back(s16(p + dx_at + 2 * i));
        const gdi_rect rect = has_rect ? gdi_rect{word(4), word(5), word(6), word(7)} : gdi_rect{};
        text(word(1), word(0), std::move(chars), dx, uint32_t(options), has_rect ? &rect : nullptr);
        break;
      }
      default: break;
    }
  }
  return false;
}

}  // namespace

// When set, reports go to this service; otherwise gdi_metafile_report writes them to standard
// error.
const kx_metafile_reports_service* kx_metafile_reports = nullptr;

void gdi_metafile_report(const char* text) {
  // A null text is ignored; each report goes to one place only.
  if (!text) return;
  if (kx_metafile_reports)
    kx_metafile_reports->report(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

// Clears info first, so a failed call leaves it zeroed. An enhanced file needs type 1 and the
// signature at 40 within 88 bytes, and gives box, frame and the reference device's size in pixels
// and millimetres.
bool gdi_metafile_identify(const uint8_t* data, size_t size, gdi_metafile_info* info) {
  if (!info) return false;
  *info = gdi_metafile_info{};
  if (!data) return false;
  if (size >= 88 && u32(data) == 1 && u32(data + 40) == EMF_SIGNATURE) {
    info->kind = GDI_METAFILE_ENHANCED;
    info->box = {s32(data + 8), s32(data + 12), s32(data + 16), s32(data + 20)};
    info->frame = {s32(data + 24), s32(data + 28), s32(data + 32), s32(data + 36)};
    info->device_width = s32(data + 72);
    info->device_height = s32(data + 76);
    info->device_mm_width = s32(data + 80);
    info->device_mm_height = s32(data + 84);
    return true;
  }
  // The placeable box is in signed 16-bit units with the units per inch at 14. The frame turns it
  // into hundredths of a millimetre: a box 1440 wide at 1440 per inch gives 2540. A zero rate or
  // no room for the Windows header after it fails.
  if (size >= PLACEABLE_SIZE && u32(data) == PLACEABLE_KEY) {
    const uint32_t per_inch = u16(data + 14);
    if (per_inch == 0 || size < PLACEABLE_SIZE + WMF_HEADER_SIZE) return false;
    info->kind = GDI_METAFILE_PLACEABLE;
    info->box = {s16(data + 6), s16(data + 8), s16(data + 10), s16(data + 12)};
    info->frame = {0, 0, int32_t((int64_t(info->box.right) - info->box.left) * 2540 / per_inch),
                   int32_t((int64_t(info->box.bottom) - info->box.top) * 2540 / per_inch)};
    return true;
  }
  // A plain Windows file: type 1 or 2, and a header size of 9 words, 18 bytes; its frame is a
  // fixed extent.
  if (size >= WMF_HEADER_SIZE && (u16(data) == 1 || u16(data) == 2) && u16(data + 2) == 9) {
    info->kind = GDI_METAFILE_WINDOWS;
    info->frame = {0, 0, GDI_METAFILE_PLAIN_EXTENT, GDI_METAFILE_PLAIN_EXTENT};
    return true;
  }
  return false;
}

// A placeable file is played as the Windows metafile after its 22-byte prefix; an unknown kind
// returns false.
bool gdi_metafile_play_to(gdi_metafile_target& target, const uint8_t* data, size_t size,
                          const gdi_metafile_info& info, const gdi_rect& dest) {
  if (!data) return false;
  player p(target, info, dest);
  switch (info.kind) {
    case GDI_METAFILE_ENHANCED: return p.play_enhanced(data, size);
    case GDI_METAFILE_WINDOWS: return p.play_windows(data, size);
    case GDI_METAFILE_PLACEABLE:
      return size >= PLACEABLE_SIZE && p.play_windows(data + PLACEABLE_SIZE, size - PLACEABLE_SIZE);
    default: return false;
  }
}

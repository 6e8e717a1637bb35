// What a plot draws: its static part (grids, axis lines, ticks and labels)
// and the three passes over its traces (filled areas, drop lines, then
// connecting lines and markers).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display/classes/instrument.h"
#include "display/classes/plot/plot_private.h"
#include "display/classes/plot/plot_internal.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/port/font_front.h"
#include "support/data_set/buffer.h"
#include "support/data_set/data_set.h"

namespace {

// Walks from the plot's frame to its template; yields null when the plot has no frame or the frame
// has no description, and every template lookup below treats that null as "no such table".
const frame_template* template_of(const plot_object* p) {
  const auto* f = static_cast<const frame_instance*>(p->frame);
  const frame_desc* fd = f ? KX_frame_description(f) : nullptr;
  return fd ? fd->tmpl : nullptr;
}

// Returns -1 for a row outside the template's linestyle table, including a negative row or a
// missing table, so callers pass -1 straight to KX_set_pen_linestyle.
int32_t linestyle_of_row(const plot_object* p, int16_t row) {
  const frame_template* t = template_of(p);
  if (!t || !t->linestyles || row < 0 || row >= t->linestyle_count) return -1;
  return t->linestyles[row].linestyle_index;
}

void select_layer(const plot_object* p) {
  // Layer index 1 of the frame is the one every draw in this file selects before sending colours
  // and primitives; nothing is selected when the plot has no frame.
  if (const auto* f = static_cast<const frame_instance*>(p->frame)) KX_select_layer(f->layers[1]);
}

void send_color_row(const plot_object* p, int16_t row) {
  // A negative colour from the frame row lookup leaves the current fill colour as it was.
  const int32_t c = KX_frame_row_color(p, row);
  if (c >= 0) KX_set_fill_color(static_cast<int16_t>(c));
}

// Counts of ticks and grid lines: never more than the pixels the side
// crosses, so that a tiny interval cannot flood the graphics layer.
int32_t pixel_budget(float x1, float y1, float x2, float y2) {
  // Both ends are projected first, so the budget counts device pixels rather than drawing units.
  // For example, a side 160 pixels long gives 162.
  KX_prim_project_point(&x1, &y1);
  KX_prim_project_point(&x2, &y2);
  const double d = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
  // A non-finite length still allows two marks. A very long side is capped at 100002 so the cast
  // to int32_t cannot overflow.
  if (!std::isfinite(d)) return 2;
  return d > 100000.0 ? 100002 : static_cast<int32_t>(d) + 2;
}

// Holds the state shared by one drawing pass, filled by begin_pass and read by every point helper,
// so a pass must begin before any helper runs.
struct pass {
  plot_object* p = nullptr;
  float xmin = 0, xrange = 0, ymin = 0, yrange = 0;  // drawing units
  // Drawing units per axis unit. For example, a box 160 wide over an x range of 10 gives 16.
  float sx = 0, sy = 0;
  float off_x = 0, off_y = 0;  // the axis crossing inside the data area
  bool log_x = false, log_y = false;
  // Natural logarithms of the axis bases, used to change a natural log into a log in the axis
  // base.
  double lbx = 1, lby = 1;
  // INT32_MIN matches no real colour or style, so the first send_line_style of a pass always sends
  // both.
  int32_t last_color = INT32_MIN, last_style = INT32_MIN;
  bool ended = false;  // a value a logarithmic axis cannot show ends the pass
};

// Fails without touching the graphics state when the plot has no descriptor or axis pairs, or when
// the viewport or an axis extent cannot be had. Only a true return opens a viewport, which
// end_pass must then close.
bool begin_pass(plot_object* p, pass& c) {
  const plot_descriptor* d = p->desc;
  if (!d || !p->pairs || p->pair_count < 1) return false;
  // The environment is read once per process, on the first pass, and the result is kept for all
  // later passes.
  static const bool whole = getenv("DEBUG_PLOT_VIEWPORT") != nullptr;
  if (!KX_refresh_viewport(p, d->box, whole, &p->viewport, &p->viewport_valid, &p->viewport_matrix)) return false;
  c.p = p;
  if (!KX_plot_axis_extent(p, 0, false, &c.xmin, &c.xrange) || !KX_plot_axis_extent(p, 0, true, &c.ymin, &c.yrange)) {
    return false;
  }
  // The scales come from pair 0's extents, so every trace is placed on the first pair's axes.
  c.sx = (d->box[1] - d->box[0]) / c.xrange;
  c.sy = (d->box[3] - d->box[2]) / c.yrange;
  // A range of nothing maps every value to infinity: nothing to draw.
  if (!std::isfinite(c.sx) || !std::isfinite(c.sy) || !std::isfinite(c.xmin) || !std::isfinite(c.ymin)) return false;
  const plot_axis_pair& pair = p->pairs[0];
  c.log_x = pair.x->type == KX_PLOT_LOGARITHMIC;
  c.log_y = pair.y->type == KX_PLOT_LOGARITHMIC;
  c.lbx = std::log(static_cast<double>(pair.x->base));
  c.lby = std::log(static_cast<double>(pair.y->base));
  // The crossing is stored relative to the box corner because the translation below makes that
  // corner the origin for all later primitives.
  c.off_x = pair.cross_x - d->box[0];
  c.off_y = pair.cross_y - d->box[2];
  KX_prim_begin_viewport(&p->viewport, &p->viewport_matrix);
  // map_x and map_y therefore give offsets inside the data area, not absolute positions.
  KX_prim_translate(d->box[0], d->box[2]);
  select_layer(p);
  return true;
}

void end_pass() { KX_prim_end_viewport(); }

// A value in drawing units; false (and the pass ended) for a value a
// logarithmic axis cannot place.
bool to_units(pass& c, float& vx, float& vy) {
  if (c.log_x) {
    // The negated test also catches NaN, so any value that is not positive stops the pass.
    if (!(vx > 0)) {
      c.ended = true;
      return false;
    }
    // log(v)/log(base) is the logarithm in the axis base, matching the extent that
    // KX_plot_axis_extent gives for a logarithmic axis.
    vx = static_cast<float>(std::log(static_cast<double>(vx)) / c.lbx);
  }
  if (c.log_y) {
    if (!(vy > 0)) {
      c.ended = true;
      return false;
    }
    vy = static_cast<float>(std::log(static_cast<double>(vy)) / c.lby);
  }
  return true;
}

float map_x(const pass& c, float v) { return (v - c.xmin) * c.sx; }
float map_y(const pass& c, float v) { return (v - c.ymin) * c.sy; }

// The test is inclusive at both ends, so a point exactly on the edge of the data area counts as
// inside.
bool inside(const pass& c, float vx, float vy) {
  return c.xmin <= vx && vx <= c.xmin + c.xrange && c.ymin <= vy && vy <= c.ymin + c.yrange;
}

// Sets one bit per side the point lies beyond: 1 left, 2 right, 4 below, 8 above. A segment is
// skipped only when both ends share a bit, meaning both lie beyond the same side.
int outcode(const pass& c, float vx, float vy) {
  int code = 0;
  if (vx < c.xmin) code |= 1;
  if (vx > c.xmin + c.xrange) code |= 2;
  if (vy < c.ymin) code |= 4;
  if (vy > c.ymin + c.yrange) code |= 8;
  return code;
}

enum group_kind { kLines, kDrops, kFill };

// The group a point uses in a pass: its attribute row's when the colour word
// names a row there is, else the trace's own. valid: a row was named.
const plot_trace_style* style_of(const plot_object* p, const plot_data_set_node* n, uint32_t color, group_kind g,
                                 bool* valid) {
  // The row field is stored one higher than the row, so a field of 0 names no row and falls
  // through to the trace's own groups.
  const int32_t row = static_cast<int32_t>((color & KX_PLOT_ROW_MASK) >> KX_PLOT_ROW_SHIFT) - 1;
  if (row >= 0 && row < p->attr_row_count && p->attr_rows) {
    if (valid) *valid = true;
    const plot_attr_row& r = p->attr_rows[row];
    // Returns a pointer into the attribute row itself, so the result stays valid only while
    // attr_rows does.
    return g == kLines ? &r.lines : g == kDrops ? &r.drops : &r.fill;
  }
  if (valid) *valid = false;
  return g == kLines ? n->lines : g == kDrops ? n->drops : n->fill;
}

void send_line_style(pass& c, const plot_trace_style* s) {
  // Sends only what changed since the last call in this pass, to avoid repeating colour and pen
  // commands for runs of points that share a style.
  if (s->color != c.last_color) {
    c.last_color = s->color;
    send_color_row(c.p, s->color);
  }
  if (s->style != c.last_style) {
    c.last_style = s->style;
    KX_set_pen_linestyle(s->style);
  }
}

// One point of a trace as stored: x, y and its colour word. Non-finite
// values are gaps.
struct raw_point {
  float x, y;
  uint32_t color;
};

bool is_gap(const raw_point& r) {
  return (r.color & KX_PLOT_GAP) || !std::isfinite(r.x) || !std::isfinite(r.y);
}

// The points of the built-in trace a pass draws, in slots.
struct store_span {
  int32_t first = 0, count = 0;
};

// Decides how much of the built-in trace's ring buffer to draw. Without optimisation, or after a
// full or points-level redraw, it returns every filled slot starting at write_index. Otherwise it
// returns only the new points.
store_span span_of(const plot_object* p) {
  const plot_point_store* s = p->node0.store;
  const int32_t cap = p->node0.capacity;
  if (!s || cap <= 0 || s->filled <= 0) return {};
  const plot_redraw_record& r = s->redraw[0];
  if (!p->optimised || r.level == KX_PLOT_REDRAW_FULL || r.level == KX_PLOT_REDRAW_POINTS) {
    return {s->write_index, s->filled};
  }
  int32_t n = r.new_count < s->filled ? r.new_count : s->filled;
  if (n <= 0) return {};
  // Normalises a possibly negative index into the ring. For example, with cap 10 a first_new of -3
  // gives slot 7.
  int32_t first = ((r.first_new % cap) + cap) % cap;
  // When older points exist, one slot before the first new point is included so the first new
  // segment has a start point. With cap 10, first slot 0 wraps back to slot 9 and the count grows
  // by one.
  if (s->filled > n) {
    first = first == 0 ? cap - 1 : first - 1;
    ++n;
  }
  return {first, n};
}

raw_point store_point(const plot_object* p, int32_t slot) {
  const plot_point_store* s = p->node0.store;
  // Coordinates are interleaved in xy, so slot k holds x at 2k and y at 2k+1. The slot is not
  // range-checked here, so callers reduce it modulo the capacity.
  return {s->xy[2 * slot], s->xy[2 * slot + 1], s->colors[slot]};
}

// A data set's points, read only where its buffers hold them.
bool set_point(uint32_t handle, int32_t i, raw_point& r) {
  const data_set_rec* d = data_set_decode(handle);
  // The index must lie inside all three buffers, x, y and colour, before any of them is read.
  if (!d || i < 0 || i >= buf_count(d->x) || i >= buf_count(d->y) || i >= buf_count(d->color)) return false;
  data_set_get_point(handle, i, &r.x, &r.y, &r.color);
  return true;
}

float linked_sum(const plot_data_set_node* n, int32_t i) {
  float sum = 0;
  // Adds the y of each linked set at the same index; sets that cannot be read at i, or whose y is
  // not finite, add nothing. An empty links list gives 0.
  for (int32_t k = KX_plot_links_length(n->links) - 1; k >= 0; --k) {
    raw_point r{0, 0, 0};
    if (set_point(n->links[k], i, r) && std::isfinite(r.y)) sum += r.y;
  }
  return sum;
}

// The point with relative values applied when the node stacks.
bool node_point(const plot_data_set_node* n, int32_t i, raw_point& r, bool relative = true) {
  if (!set_point(n->data_set, i, r)) return false;
  // Only y is shifted: a stacked node is drawn on top of the sum of its links. The drop-line pass
  // calls this with relative false.
  if (relative && (n->flags & KX_PLOT_RELATIVE_VALUES)) r.y += linked_sum(n, i);
  return true;
}

bool index_range(const pass& c, const plot_data_set_node* n, int32_t* first, int32_t* last) {
  *first = 0;
  *last = -1;
  if (!data_set_decode(n->data_set)) return false;
  // Asks the data set for the indexes whose x lies in the visible range. A negative first is
  // clamped to 0, and the false return covers an undecodable handle or an empty range.
  data_set_index_range(n->data_set, c.xmin, c.xmin + c.xrange, first, last);
  if (*first < 0) *first = 0;
  return *first <= *last;
}

const plot_data_set_node* partner_of(const plot_object* p, const plot_data_set_node* n) {
  // Only the first link names a partner, and it is looked up among the attached nodes that follow
  // node0.
  if (!n->links || !n->links[0]) return nullptr;
  for (const plot_data_set_node* m = p->node0.next; m; m = m->next) {
    if (m->data_set == n->links[0]) return m;
  }
  return nullptr;
}

// Pass 1.
void fill_between(pass& c, const plot_data_set_node* n, const plot_data_set_node* partner) {
  int32_t first, last;
  if (!index_range(c, n, &first, &last)) return;
  const frame_template* t = template_of(c.p);
  // Each step fills the strip between indexes i-1 and i, with A the partner and B this node, so
  // the loop starts one past first.
  for (int32_t i = first + 1; i <= last && !c.ended; ++i) {
    raw_point a0, a1, b0, b1;
    if (!node_point(partner, i - 1, a0) || !node_point(partner, i, a1) || !node_point(n, i - 1, b0) ||
        !node_point(n, i, b1)) {
      continue;
    }
    if (is_gap(a1) || is_gap(b1) || is_gap(a0) || is_gap(b0)) continue;
    if (!to_units(c, a0.x, a0.y) || !to_units(c, a1.x, a1.y) || !to_units(c, b0.x, b0.y) ||
        !to_units(c, b1.x, b1.y)) {
      // A point a logarithmic axis cannot place has already ended the pass through to_units, so
      // the whole fill stops rather than skipping the strip.
      return;
    }
    // A strip is skipped when B is above A at neither end, or when either side is vertical, since
    // a vertical side has no slope for the crossing below.
    if (!(a0.y < b0.y || a1.y < b1.y) || a0.x == a1.x || b0.x == b1.x) continue;
    const plot_trace_style* s = style_of(c.p, n, b1.color, kFill, nullptr);
    if (!s || !s->mode) continue;
    send_color_row(c.p, s->color);
    // A fill group's style indexes the template's texture table; a style outside the table leaves
    // the current texture unchanged.
    if (t && t->textures && s->style >= 0 && s->style < t->texture_count) {
      KX_set_texture(t->textures[s->style].texture_index);
    }
    const float A0x = map_x(c, a0.x), A0y = map_y(c, a0.y), A1x = map_x(c, a1.x), A1y = map_y(c, a1.y);
    const float B0x = map_x(c, b0.x), B0y = map_y(c, b0.y), B1x = map_x(c, b1.x), B1y = map_y(c, b1.y);
    // B is at or above A at both ends, so the whole strip is the quadrilateral A0, B0, B1, A1.
    if (a0.y <= b0.y && a1.y <= b1.y) {
      const float quad[8] = {A0x, A0y, B0x, B0y, B1x, B1y, A1x, A1y};
      KX_prim_fill_polygon4(quad);
      continue;
    }
    // The lines cross between the two indexes: only the part where B lies
    // above A is filled.
    const double ma = (static_cast<double>(A1y) - A0y) / (static_cast<double>(A1x) - A0x);
    const double mb = (static_cast<double>(B1y) - B0y) / (static_cast<double>(B1x) - B0x);
    if (ma == mb || !std::isfinite(ma) || !std::isfinite(mb)) continue;
    // The crossing of the two lines y = A0y + ma(x - A0x) and y = B0y + mb(x - B0x). For example,
    // A from (0,2) to (10,8) and B from (0,6) to (10,4) give slopes 0.6 and -0.2, and a crossing
    // at x = (6 - 2)/0.8 = 5, y = 5.
    const double ix = (B0y - A0y + ma * A0x - mb * B0x) / (ma - mb);
    const double iy = A0y + ma * (ix - A0x);
    if (!std::isfinite(ix) || !std::isfinite(iy)) continue;
    const auto Ix = static_cast<float>(ix), Iy = static_cast<float>(iy);
    // When B starts below A, only the right-hand triangle from the crossing to the ends at index i
    // is filled. Otherwise only the left-hand triangle from the ends at i-1 to the crossing is
    // filled.
    if (b0.y < a0.y) {
      const float tri[6] = {Ix, Iy, B1x, B1y, A1x, A1y};
      KX_prim_fill_polygon3(tri);
    } else {
      const float tri[6] = {A0x, A0y, B0x, B0y, Ix, Iy};
      KX_prim_fill_polygon3(tri);
    }
  }
}

// Pass 2: a drop line from a point to the X axis.
void drop_to_axis(pass& c, const plot_data_set_node* n, raw_point r) {
  if (is_gap(r)) return;
  if (!to_units(c, r.x, r.y)) return;
  if (!inside(c, r.x, r.y)) return;
  bool valid = false;
  const plot_trace_style* s = style_of(c.p, n, r.color, kDrops, &valid);
  // A style named by an attribute row draws only in mode 1 or 2. The trace's own group draws
  // whenever it exists, because the callers already checked its mode.
  if (!s || (valid && s->mode != 1 && s->mode != 2)) return;
  send_line_style(c, s);
  const float x = map_x(c, r.x);
  // The line ends at off_y, the height of the X axis crossing inside the data area, not at the
  // bottom of the box.
  KX_prim_draw_line(x, map_y(c, r.y), x, c.off_y);
}

void linked_drops(pass& c, const plot_data_set_node* n, const plot_data_set_node* partner) {
  int32_t first, last;
  if (!index_range(c, n, &first, &last)) return;
  for (int32_t i = first; i <= last && !c.ended; ++i) {
    raw_point a, b;
    if (!node_point(partner, i, a) || !node_point(n, i, b) || is_gap(a) || is_gap(b)) continue;
    if (!to_units(c, a.x, a.y) || !to_units(c, b.x, b.y)) return;
    // Only x is checked against the visible range, so a drop whose ends leave the data area
    // vertically is still drawn.
    if (a.x < c.xmin || a.x > c.xmin + c.xrange || b.x < c.xmin || b.x > c.xmin + c.xrange) continue;
    bool valid = false;
    const plot_trace_style* s = style_of(c.p, n, b.color, kDrops, &valid);
    // A row-named style draws linked drops only in mode 1, unlike the single drops in
    // drop_to_axis, which also accept mode 2.
    if (!s || (valid && s->mode != 1)) continue;
    send_line_style(c, s);
    const float x = map_x(c, a.x);
    // A vertical line at A's x, from A's height to B's height.
    KX_prim_draw_line(x, map_y(c, a.y), x, map_y(c, b.y));
  }
}

// Pass 3: a line between two consecutive points.
struct line_walk {
  bool have_previous = false;
  raw_point previous{};
  // Kept in axis units, already passed through any logarithm, so each segment converts only its
  // new end.
  float px = 0, py = 0;  // drawing units of the previous point
};

void line_to(pass& c, const plot_data_set_node* n, line_walk& w, raw_point r) {
  if (is_gap(r)) {
    // A gap forgets the previous point, so no segment is drawn into the gap or out of it, and the
    // next point starts a new line.
    w.have_previous = false;
    return;
  }
  float vx = r.x, vy = r.y;
  if (!to_units(c, vx, vy)) return;
  if (w.have_previous) {
    bool valid = false;
    // The segment takes its style from the point it ends at, not the one it starts from.
    const plot_trace_style* s = style_of(c.p, n, r.color, kLines, &valid);
    const bool drawn = s && !(valid && s->mode != 1 && s->mode != 2);
    if (drawn && (outcode(c, w.px, w.py) & outcode(c, vx, vy)) == 0) {
      send_line_style(c, s);
      KX_prim_draw_line(map_x(c, w.px), map_y(c, w.py), map_x(c, vx), map_y(c, vy));
    }
  }
  // A point is remembered even when its segment was not drawn, so the next segment still starts
  // from it.
  w.have_previous = true;
  w.px = vx;
  w.py = vy;
}

void draw_marker(pass& c, raw_point r) {
  // The representation number is 1-based, and a value outside 1 to the pair's count draws nothing.
  const auto rep = static_cast<int32_t>(r.color & (KX_PLOT_GAP | KX_PLOT_MARKER_MASK));
  const plot_axis_pair& pair = c.p->pairs[0];
  if (rep < 1 || rep > pair.representation_count || !c.p->representations) return;
  if (!std::isfinite(r.x) || !std::isfinite(r.y)) return;
  if ((c.log_x && !(r.x > 0)) || (c.log_y && !(r.y > 0))) return;
  float vx = r.x, vy = r.y;
  // The logarithm checks above already reject what to_units would refuse, and the saved flag is
  // put back so a marker can never end the pass.
  bool saved = c.ended;
  to_units(c, vx, vy);
  c.ended = saved;
  if (!inside(c, vx, vy)) return;
  sub_gnode* node = &c.p->representations[rep - 1];
  node_transform& t = node->transform;
  // The stored scale is kept so it can be restored after this marker; the node's transform is
  // shared by every marker of the same representation.
  const float scale_y = t.scale_y;
  const int32_t mode = pair.representation_modes ? pair.representation_modes[rep - 1] : 0;
  if (mode == 0) {
    t.x = map_x(c, vx);
    t.y = map_y(c, vy);
    t.flags |= KX_TRANSFORM_TRANSLATE;
  } else {
    const float height = pair.representation_heights ? pair.representation_heights[rep - 1] : 0;
    // A bar mode stretches the representation from the X axis crossing to the point. For example,
    // a height of 10 with the point 80 above the crossing at 0 gives a scale of ×8, centred at 40.
    const float h = map_y(c, vy) - c.off_y;
    // A bar of no height cannot be stretched to any length.
    if (height == 0 || !std::isfinite(h / height)) return;
    t.x = map_x(c, vx);
    t.y = h / 2 + c.off_y;
    t.scale_y = scale_y * (h / height);
    t.flags |= KX_TRANSFORM_TRANSLATE | KX_TRANSFORM_SCALE;
  }
  // Marks the node dirty on its own layers for this frame and, with double buffering, for the next
  // frame too, so KX_draw_child repaints it at the new transform.
  node->dirty |= node->layer_mask;
  node->draw_flags |= KX_DRAW_FULL_UPDATE | KX_DRAW_PROPAGATE;
  if (KX_double_buffering()) {
    node->dirty_next |= node->layer_mask;
    node->draw_flags_next |= KX_DRAW_PROPAGATE;
  }
  KX_draw_child(c.p, node);
  // Restoring the scale keeps the stretch of one bar from accumulating into the next.
  t.scale_y = scale_y;
}

}  // namespace

// Gives an axis's minimum and range in drawing units. A logarithmic axis uses log-base values, and
// a pair other than 0 derives its extent from pair 0's axis.
bool KX_plot_axis_extent(const plot_object* p, int32_t pair, bool y, float* minimum, float* range) {
  if (!p || !p->pairs || pair < 0 || pair >= p->pair_count) return false;
  const plot_axis* a = y ? p->pairs[pair].y : p->pairs[pair].x;
  const plot_axis* m = y ? p->pairs[0].y : p->pairs[0].x;
  if (!a || !m) return false;
  float mn, rg;
  if (a->type == KX_PLOT_LOGARITHMIC) {
    if (!(m->range > 0) || !(m->minimum > 0) || a->base == 1.0f || !(a->base > 0)) return false;
    const double lb = std::log(static_cast<double>(a->base));
    // log_b(range/min + 1) equals log_b((min + range)/min). For example, a minimum of 1 and a
    // range of 99 in base 10 give a range of 2 decades and a minimum of 0.
    rg = static_cast<float>(std::log(static_cast<double>(m->range) / m->minimum + 1) / lb);
    mn = static_cast<float>(std::log(static_cast<double>(m->minimum)) / lb);
    if (pair != 0) {
      // On a secondary pair, that axis's minimum acts as a scale and its range as an offset on
      // pair 0's extent.
      mn = mn * a->minimum + a->range;
      rg = rg * a->minimum;
    }
  } else if (pair == 0) {
    mn = m->minimum;
    rg = m->range;
  } else {
    rg = a->minimum * m->range;
    mn = a->minimum * m->minimum + a->range;
  }
  *minimum = mn;
  *range = rg;
  return true;
}

// Lays out marks every s units, aligned to b, over the window from m to m + r drawn across length.
// Returns the count n, the first value w0, the spacing d in drawing units and the first offset p0.
// n is 0 when nothing can be laid out.
plot_tick_layout KX_plot_tick_layout(float length, float m, float r, float s, float b, int32_t max_count) {
  plot_tick_layout out{0, 0, 0, 0};
  if (length == 0 || r == 0 || s == 0) return out;
  const double ratio = static_cast<double>(r) / s;
  if (!std::isfinite(ratio) || !std::isfinite(m) || !std::isfinite(b)) return out;
  // Starts with one mark more than whole intervals fit, capped by max_count, then trims marks that
  // fall past the window below.
  double n = std::trunc(ratio) + 1;
  if (n <= 0) return out;
  if (n > max_count) n = max_count;
  const double f = (static_cast<double>(m) - b) / s;
  double t = 0;
  // t is the fraction of an interval from m up to the next multiple of s counted from b. For
  // example, m 1, b 0, s 2 gives f 0.5, t 0.5 and w0 2; m -1 gives t 0.5 and w0 0.
  if (f > 0) {
    t = 1 - (f - std::trunc(f));
  } else if (f < 0) {
    t = std::trunc(f) - f;
  }
  // A step of exactly one interval means m already lies on a mark, so it is placed at m.
  if (t == 1.0) t = 0;
  const double w0 = t * s + m;
  while (n > 0 && (n - 1) * s + w0 > static_cast<double>(m) + r) n -= 1;
  out.n = static_cast<int32_t>(n);
  out.w0 = static_cast<float>(w0);
  // With length 160, r 10, s 2, m 1, b 0: the count starts at 6 and is trimmed to 5 (marks 2 to
  // 10), d is 32 and p0 is 16.
  out.d = static_cast<float>(static_cast<double>(length) * s / r);
  out.p0 = static_cast<float>((w0 - m) * out.d / s);
  if (!std::isfinite(out.d) || !std::isfinite(out.p0)) out.n = 0;
  return out;
}

void KX_plot_format_label(const plot_label* l, double value, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!l) return;
  // The format field is copied with a terminator added, so a format that fills the field still
  // ends.
  char format[sizeof l->format + 1];
  memcpy(format, l->format, sizeof l->format);
  format[sizeof l->format] = '\0';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  switch (l->kind) {
    case 0: {
      // Kind 0 takes an integer format: the value is rounded, then truncated to long.
      const long v = static_cast<long>(KX_trunc_long(std::round(value)));
      snprintf(out, size, format, v);
      break;
    }
    case 1:
      // A non-zero precision is passed as an extra int argument before the value, for a format
      // that takes its precision as an argument.
      if (l->precision != 0) {
        snprintf(out, size, format, static_cast<int>(l->precision), value);
      } else {
        snprintf(out, size, format, value);
      }
      break;
    case 2: {
      int64_t t = KX_trunc_long(value);
      struct tm tm {};
      const int32_t style = l->precision;
      // Styles 6 to 11 show the time of day, with negative seconds wrapped into the day. For
      // example, -3600 gives 82800, which is 23:00:00. Styles 9 and up use a 12-hour clock in
      // which hour 0 shows as 12.
      if (style >= 6 && style <= 11) {
        int64_t day = t % 86400;
        if (day < 0) day += 86400;
        tm.tm_hour = static_cast<int>(day / 3600);
        tm.tm_min = static_cast<int>(day / 60 % 60);
        tm.tm_sec = static_cast<int>(day % 60);
        if (style >= 9) {
          tm.tm_hour %= 12;
          if (tm.tm_hour == 0) tm.tm_hour = 12;
        }
      } else {
        // Other styles show an elapsed time from the absolute value, with hours capped at 1000000.
        // For example, 90061 gives 25 hours, 1 minute and 1 second.
        const uint64_t a = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
        const uint64_t hours = a / 3600;
        tm.tm_hour = hours > 1000000 ? 1000000 : static_cast<int>(hours);
        tm.tm_min = static_cast<int>(a / 60 % 60);
        tm.tm_sec = static_cast<int>(a % 60);
      }
      char text[25];
      // strftime returns 0 when the text does not fit in 25 bytes, and the label is then left
      // empty.
      if (strftime(text, sizeof text, format, &tm) == 0) text[0] = '\0';
      snprintf(out, size, "%s", text);
      break;
    }
    default:
      break;
  }
#pragma GCC diagnostic pop
}

namespace {

void draw_label(const plot_label* l, float x, float y, double value, float w, float h) {
  char text[64];
  KX_plot_format_label(l, value, text, sizeof text);
  const size_t len = strlen(text);
  if (len == 0) return;
  // The width is the character count times one character width, so alignment 1 ends the text at x
  // and alignment 2 centres it. Any other alignment starts the text at x.
  if (l->alignment == 1) x -= static_cast<float>(len) * w;
  if (l->alignment == 2) x -= static_cast<float>(len) * w / 2;
  y -= h / 2;
  KX_draw_text(x, y, text);
}

// Where the marks every interval from start fall along an axis (0 x, 1 y)
// of the data area, no more of them than its pixels hold; false when the
// axis has no extent.
bool axis_layout(plot_object* p, int32_t pair, int axis, float interval, float start, plot_tick_layout* t) {
  float mn, rg;
  if (!KX_plot_axis_extent(p, pair, axis == 1, &mn, &rg)) return false;
  const float* box = p->desc->box;
  const float length = axis ? box[3] - box[2] : box[1] - box[0];
  // The budget is the pixel length of the data area's bottom edge for the X axis, or its left edge
  // for Y.
  const int32_t budget =
      axis ? pixel_budget(box[0], box[2], box[0], box[3]) : pixel_budget(box[0], box[2], box[1], box[2]);
  *t = KX_plot_tick_layout(length, mn, rg, interval, start, budget);
  return true;
}

void draw_grid(plot_object* p, int32_t pair) {
  const float* box = p->desc->box;
  for (int axis = 0; axis < 2; ++axis) {
    const plot_axis* a = axis ? p->pairs[pair].y : p->pairs[pair].x;
    const plot_grid* g = a ? a->grid : nullptr;
    if (!g || !g->visible) continue;
    plot_tick_layout t;
    if (!axis_layout(p, pair, axis, g->interval, g->start, &t)) continue;
    select_layer(p);
    send_color_row(p, g->color);
    KX_set_pen_linestyle(linestyle_of_row(p, g->line_style));
    for (int32_t i = 0; i < t.n; ++i) {
      const float at = t.p0 + static_cast<float>(i) * t.d;
      if (axis) {
        // A Y grid line spans the full width of the box and an X grid line its full height.
        KX_prim_draw_line(box[0], box[2] + at, box[1], box[2] + at);
      } else {
        KX_prim_draw_line(box[0] + at, box[2], box[0] + at, box[3]);
      }
    }
  }
}

void draw_ticks(plot_object* p, int32_t pair, bool major) {
  const float* box = p->desc->box;
  const plot_axis_pair& pr = p->pairs[pair];
  for (int axis = 0; axis < 2; ++axis) {
    const plot_axis* a = axis ? pr.y : pr.x;
    const plot_tick* tk = a ? (major ? a->major : a->minor) : nullptr;
    if (!tk) continue;
    plot_tick_layout t;
    if (!axis_layout(p, pair, axis, tk->interval, tk->start, &t)) continue;
    const float base = axis ? box[2] : box[0];
    // The ticks of one axis sit across the other axis's crossing: X ticks at cross_y, Y ticks at
    // cross_x.
    const float across = axis ? pr.cross_x : pr.cross_y;
    if (tk->visible && tk->length > 0) {
      select_layer(p);
      send_color_row(p, tk->color);
      KX_set_pen_linestyle(linestyle_of_row(p, tk->line_style));
      // Each tick is centred on the crossing plus its offset and runs half its length to each
      // side.
      const float lo = across + tk->offset - tk->length / 2, hi = across + tk->offset + tk->length / 2;
      for (int32_t i = 0; i < t.n; ++i) {
        const float at = base + t.p0 + static_cast<float>(i) * t.d;
        if (axis) {
          KX_prim_draw_line(lo, at, hi, at);
        } else {
          KX_prim_draw_line(at, lo, at, hi);
        }
      }
    }
    // Labels are drawn even when the tick lines are hidden or have no length.
    const plot_label* l = tk->label;
    if (!l || !l->visible || t.n <= 0) continue;
    const frame_template* tm = template_of(p);
    const int32_t font = tm && tm->fonts && l->font_row >= 0 && l->font_row < tm->font_count
                             ? tm->fonts[l->font_row].font_index
                             : -1;
    KX_select_font(font, static_cast<uint16_t>(l->font_size));
    float w = 0, h = 0;
    KX_get_char_size(&w, &h);
    select_layer(p);
    send_color_row(p, l->color);
    KX_set_pen_linestyle(linestyle_of_row(p, l->line_style));
    // On pair 0, a logarithmic axis lays marks out in exponents, so each label value is raised
    // back to the axis base.
    const bool log_values = pair == 0 && a->type == KX_PLOT_LOGARITHMIC;
    for (int32_t i = 0; i < t.n; ++i) {
      const float at = base + t.p0 + static_cast<float>(i) * t.d;
      // The value is recomputed from w0 and the interval rather than from the pixel position.
      double value = static_cast<double>(t.w0) + static_cast<double>(i) * tk->interval;
      if (log_values) value = std::pow(static_cast<double>(a->base), value);
      if (axis) {
        draw_label(l, pr.cross_x + l->offset, at, value, w, h);
      } else {
        draw_label(l, at, pr.cross_y + l->offset, value, w, h);
      }
    }
  }
}

}  // namespace

void KX_plot_draw_axes(plot_object* p) {
  if (!p || !p->desc || !p->pairs) return;
  const float* box = p->desc->box;
  // Grids of every pair are drawn before any axis line or tick, so no grid covers another pair's
  // axes.
  for (int32_t i = 0; i < p->pair_count; ++i) draw_grid(p, i);
  for (int32_t i = 0; i < p->pair_count; ++i) {
    const plot_axis_pair& pr = p->pairs[i];
    if (pr.x && pr.x->line_visible) {
      select_layer(p);
      send_color_row(p, pr.x->line_color);
      KX_set_pen_linestyle(linestyle_of_row(p, pr.x->line_style));
      KX_prim_draw_line(box[0], pr.cross_y, box[1], pr.cross_y);
    }
    if (pr.y && pr.y->line_visible) {
      select_layer(p);
      send_color_row(p, pr.y->line_color);
      KX_set_pen_linestyle(linestyle_of_row(p, pr.y->line_style));
      KX_prim_draw_line(pr.cross_x, box[2], pr.cross_x, box[3]);
    }
    draw_ticks(p, i, true);
    draw_ticks(p, i, false);
  }
}

void KX_plot_draw_fills(plot_object* p) {
  pass c;
  if (!begin_pass(p, c)) return;
  for (const plot_data_set_node* n = p->node0.next; n && !c.ended; n = n->next) {
    // Fills only nodes flagged for filled areas that have an active fill group and a links list
    // whose first entry names an attached partner.
    if (!(n->flags & KX_PLOT_USE_FILLED_AREAS) || !n->fill || !n->fill->mode || !n->links) continue;
    if (const plot_data_set_node* partner = partner_of(p, n)) fill_between(c, n, partner);
  }
  end_pass();
}

void KX_plot_draw_droplines(plot_object* p) {
  pass c;
  if (!begin_pass(p, c)) return;
  // The built-in trace is drawn from its ring buffer through span_of, then each attached node is
  // drawn from its data set.
  if (p->node0.drops && p->node0.drops->mode && p->node0.store) {
    const store_span span = span_of(p);
    for (int32_t i = 0; i < span.count && !c.ended; ++i) {
      drop_to_axis(c, &p->node0, store_point(p, (span.first + i) % p->node0.capacity));
    }
  }
  for (const plot_data_set_node* n = p->node0.next; n && !c.ended; n = n->next) {
    if (!n->drops || !n->drops->mode) continue;
    // Without the droplines flag, each point drops to the X axis and relative values are not
    // applied. With the flag, lines join the node to its partner at each index.
    if (!(n->flags & KX_PLOT_USE_DROPLINES)) {
      int32_t first, last;
      if (!index_range(c, n, &first, &last)) continue;
      for (int32_t i = first; i <= last && !c.ended; ++i) {
        raw_point r;
        if (node_point(n, i, r, false)) drop_to_axis(c, n, r);
      }
    } else if (const plot_data_set_node* partner = partner_of(p, n)) {
      linked_drops(c, n, partner);
    }
  }
  end_pass();
}

void KX_plot_draw_points(plot_object* p) {
  plot_point_store* s = p ? p->node0.store : nullptr;
  pass c;
  const bool drawing = p && begin_pass(p, c);
  // The span is taken before the redraw records turn over below, so it reflects the current
  // record.
  const store_span span = p ? span_of(p) : store_span{};
  if (drawing && s && p->node0.lines && p->node0.lines->mode) {
    line_walk w;
    for (int32_t i = 0; i < span.count && !c.ended; ++i) {
      line_to(c, &p->node0, w, store_point(p, (span.first + i) % p->node0.capacity));
    }
  }
  // The records turn over whether or not anything could be drawn.
  if (s) {
    // The pending record becomes the current one and a cleared record takes its place.
    s->redraw[0] = s->redraw[1];
    s->redraw[1] = plot_redraw_record{};
    if (s->filled == 0) s->filled = -1;
  }
  if (!drawing) return;
  if (s && s->filled > 0) {
    // A point that ended the line walk must not stop the markers, so the flag is reset. Markers
    // are drawn from the last slot back to the first.
    c.ended = false;
    for (int32_t i = span.count - 1; i >= 0; --i) {
      draw_marker(c, store_point(p, (span.first + i) % p->node0.capacity));
    }
  }
  for (const plot_data_set_node* n = p->node0.next; n; n = n->next) {
    int32_t first, last;
    if (!index_range(c, n, &first, &last)) continue;
    // Each attached node starts with the flag cleared, so a value that ended one trace's line does
    // not stop the next trace.
    c.ended = false;
    if (n->lines && n->lines->mode) {
      line_walk w;
      for (int32_t i = first; i <= last && !c.ended; ++i) {
        raw_point r;
        if (node_point(n, i, r)) line_to(c, n, w, r);
      }
    }
    // Markers cover the whole index range even after a line walk ended, since draw_marker itself
    // skips points it cannot place.
    for (int32_t i = first; i <= last; ++i) {
      raw_point r;
      if (node_point(n, i, r)) draw_marker(c, r);
    }
  }
  end_pass();
}

// The OpenGL renderer's drawing slots: polygons (plain, stippled or covered
// by texture tiles), thin lines (stippled with the dash phase carried from
// segment to segment) and wide lines, built of quadrilaterals with mitred
// or bevelled joints or drawn as wide OpenGL lines.
#include "platform/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "graphics/kxgl/opengl/ogl_surface.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"

namespace {

// A glFlush is issued once more than this many points have been sent since the last one.
constexpr int32_t kFlushPoints = 50;
// Extra entries by which the joins and texture-coordinate buffers grow beyond what a primitive
// needs.
constexpr int32_t kBufferStep = 500;
// A dashed wide segment longer than this many pattern repeats is cut short:
// no window is that wide.
constexpr double kMaxDashRepeats = 1 << 20;

// Shared by every renderer in the process and read back by ogl_flush_counter.
int32_t flush_counter = 0;

// Example: calls with 30 and then 25 points bring the count to 55, past 50, so the second call
// flushes and the count starts again from 0.
void count_points(int32_t n) {
  flush_counter += n;
  if (flush_counter > kFlushPoints) {
    glFlush();
    flush_counter = 0;
  }
}


// A single NaN or infinite coordinate rejects the whole primitive.
bool all_finite(const Kxgl_Point* p, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
  return true;
}

// The points of the renderer's current primitive, or null when it cannot
// be drawn.
const Kxgl_Point* primitive(Kxgl_Renderer* r, int32_t* n) {
  if (!r || !r->state) return nullptr;
  // Also null when there is no state or when the point count is zero or negative.
  const Kxgl_Point* p = kxgl_renderer_vertices(r);
  *n = r->point_count;
  if (!p || *n <= 0 || !all_finite(p, *n)) return nullptr;
  return p;
}

void send_vertices(const Kxgl_Point* p, int32_t n) {
  for (int32_t i = 0; i < n; i++) glVertex2f(p[i].x, p[i].y);
}

kxgl_setting setting(int32_t key) { return kxgl_get_setting(key); }

uint16_t pattern_bits(Kxgl_Renderer* r) {
  // A missing line style reads as all sixteen bits set, the solid pattern every drawing path tests
  // for.
  const Kxgl_Line_Style* style = r->state->line_style;
  return style ? style->bits : 0xFFFF;
}

// Device coordinates for the line builders: the model-view is the identity,
// and with normalised coordinates the projection covers the viewport.
struct device_matrices {
  Kxgl_Renderer* r;
  bool normalised;
  // The constructor pushes and clears the model-view and, for normalised coordinates, pushes a
  // projection mapping the viewport; the destructor pops in reverse order and leaves GL_MODELVIEW
  // current. Example: a 160 x 120 viewport at 0, 0 gives x from 0 to 159 and y from 0 to 119.
  explicit device_matrices(Kxgl_Renderer* renderer) : r(renderer), normalised(renderer->state->normalised) {
    glPushMatrix();
    glLoadIdentity();
    if (!normalised) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    r->ops->get_viewport(r, &x, &y, &w, &h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(x, double(x) + w - 1, y, double(y) + h - 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
  }
  ~device_matrices() {
    glPopMatrix();
    if (!normalised) return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
};

// The converted points live in the renderer's device_points buffer, which is reused on each call,
// so they hold only until the next conversion. A partial conversion gives null.
const Kxgl_Point* to_device(Kxgl_Renderer* r, const Kxgl_Point* p, int32_t n) {
  r->device_points.count = 0;
  r->ops->to_device(r, &r->device_points, p, n);
  return r->device_points.count == n ? static_cast<const Kxgl_Point*>(r->device_points.points) : nullptr;
}

// Each segment is its own GL_LINES pair with a rotated stipple, so the dash pattern carries on
// across joints instead of restarting at each vertex. A closed line adds the segment from the last
// point back to the first.
void stippled_line(Kxgl_Renderer* r, const Kxgl_Point* p, int32_t n, bool closed) {
  if (n < 2) return;
  const Kxgl_Point* d = to_device(r, p, n);
  if (!d) return;
  device_matrices matrices(r);
  const uint16_t bits = pattern_bits(r);
  int32_t phase = 0;
  auto segment = [&](const Kxgl_Point& a, const Kxgl_Point& b) {
    uint16_t stipple = bits;
    phase = ogl_segment_stipple(bits, std::hypot(b.x - a.x, b.y - a.y), phase, &stipple);
    glLineStipple(1, stipple);
    glBegin(GL_LINES);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glEnd();
  };
  for (int32_t i = 0; i + 1 < n; i++) segment(d[i], d[i + 1]);
  if (closed) segment(d[n - 1], d[0]);
  count_points(n);
}

// Uses the points as given, with the current GL line width. Round points 0.8 times the line width
// (at least 1) cover the joints: at every vertex when solid, only at the two ends when dashed and
// open, and none for a dashed closed line. Blending is switched on for the points only when it was
// off.
void native_wide_line(Kxgl_Renderer* r, const Kxgl_Point* p, int32_t n, bool closed) {
  const GLboolean blend = glIsEnabled(GL_BLEND);
  glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
  send_vertices(p, n);
  glEnd();
  const bool solid = pattern_bits(r) == 0xFFFF;
  if (solid || !closed) {
    glPointSize(std::max(kxgl_get_line_width() * 0.8f, 1.0f));
    glEnable(GL_POINT_SMOOTH);
    if (!blend) glEnable(GL_BLEND);
    glBegin(GL_POINTS);
    if (solid) {
      send_vertices(p, n);
    } else {
      glVertex2f(p[0].x, p[0].y);
      glVertex2f(p[n - 1].x, p[n - 1].y);
    }
    glEnd();
    glDisable(GL_POINT_SMOOTH);
    if (!blend) glDisable(GL_BLEND);
  }
  count_points(n);
}

Kxgl_Point add(Kxgl_Point a, float dx, float dy) { return {a.x + dx, a.y + dy}; }

void quad(const Kxgl_Point& a, const Kxgl_Point& b, const Kxgl_Point& c, const Kxgl_Point& d) {
  glBegin(GL_POLYGON);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glVertex2f(c.x, c.y);
  glVertex2f(d.x, d.y);
  glEnd();
}

// RA and RB are the 16 offsets ogl_compute_joins made for A and B: a segment's start takes
// RA[12..15] and its end RB[8..11].
void wide_segment(const Kxgl_Line_Style* style, const Kxgl_Point& A, const float* RA, const Kxgl_Point& B,
                  const float* RB) {
  const uint16_t bits = style ? style->bits : 0xFFFF;
  if (bits == 0xFFFF) {
    // The corners lie across the points themselves, as the dashes' do: a
    // wide line shares its middle with the thin line through the same
    // points and with WinGDI's wide pen.
    Kxgl_Point q0 = add(A, RA[13], RA[14]), q1 = add(A, RA[12], RA[15]);
    Kxgl_Point q2 = add(B, RB[9], RB[10]), q3 = add(B, RB[8], RB[11]);
    // When the two corners at a point land within 0.05 units of each other, one is mirrored
    // through the point so the quad keeps its width.
    if (std::fabs(q0.x - q1.x) < 0.05f && std::fabs(q0.y - q1.y) < 0.05f) q0 = add(A, -RA[13], -RA[14]);
    if (std::fabs(q2.x - q3.x) < 0.05f && std::fabs(q2.y - q3.y) < 0.05f) q3 = add(B, -RB[8], -RB[11]);
    // With smoothing on, the quad's outline is traced with a one-pixel line first. The line width
    // is then put back from the setting when that is finite and positive.
    if (kxgl_get_smoothing()) {
      const float width = kxgl_get_line_width();
      glLineWidth(1.0f);
      glBegin(GL_LINE_STRIP);
      for (const Kxgl_Point& q : {q0, q1, q2, q3, q0}) glVertex2f(q.x, q.y);
      glEnd();
      if (std::isfinite(width) && width > 0) glLineWidth(width);
    }
    quad(q0, q1, q2, q3);
    return;
  }
  // Dashed: the pattern spans 16 units along the segment, and each of up to 8 groups is a dash
  // from its first unit to one past its last.
  if (!style || style->group_count == 0) return;
  const double theta = std::atan2(double(B.y) - A.y, double(B.x) - A.x);
  const double ux = std::cos(theta), uy = std::sin(theta);
  const double left = std::min(A.x, B.x), right = std::max(A.x, B.x);
  const double bottom = std::min(A.y, B.y), top = std::max(A.y, B.y);
  auto outside = [&](double x, double y) { return x < left || x > right || y < bottom || y > top; };
  const double length = std::hypot(double(B.x) - A.x, double(B.y) - A.y);
  // Example: a 40-unit segment gives 4.5, so pattern origins at 0, 16, 32, 48 and 64 units are
  // tried until a dash leaves the box spanned by A and B.
  const double repeats = std::min(length / 16.0 + 2.0, kMaxDashRepeats);
  const uint32_t groups = std::min<uint32_t>(style->group_count, 8);
  double ox = A.x, oy = A.y;
  bool first = true, last = false, going = true;
  for (double repeat = 0; going && repeat < repeats; repeat++) {
    for (uint32_t k = 0; k < groups && going; k++) {
      const double start = style->groups[k][0], end = style->groups[k][1] + 1.0;
      const Kxgl_Point S{float(ox + start * ux), float(oy + start * uy)};
      Kxgl_Point E{float(ox + end * ux), float(oy + end * uy)};
      // A dash starting outside ends the segment; one ending outside is cut at B and gets B's end
      // corners.
      if (outside(S.x, S.y)) {
        going = false;
        break;
      }
      if (outside(E.x, E.y)) {
        E = B;
        last = true;
        going = false;
      }
      // Only the first dash takes A's joint corners, and only the cut one B's; the dashes between
      // use the plain perpendicular offsets.
      const Kxgl_Point s0 = first ? add(S, RA[13], RA[14]) : add(S, RA[5], RA[6]);
      const Kxgl_Point s1 = first ? add(S, RA[12], RA[15]) : add(S, RA[4], RA[7]);
      first = false;
      const Kxgl_Point e0 = last ? add(E, RB[9], RB[10]) : add(E, RB[1], RB[2]);
      const Kxgl_Point e1 = last ? add(E, RB[8], RB[11]) : add(E, RB[0], RB[3]);
      last = false;
      quad(s0, s1, e0, e1);
    }
    ox += 16.0 * ux;
    oy += 16.0 * uy;
  }
}

bool grow_joins(Kxgl_Renderer* r, int32_t n) {
  // backend_words[3] holds the joins buffer and [4] its capacity. It grows when n reaches the
  // capacity or no buffer exists, to max(n, capacity + 500): capacity 500 and n 700 give 1000. On
  // failure the old buffer stays.
  auto capacity = int32_t(r->backend_words[4]);
  if (n < capacity && r->backend_words[3]) return true;
  const int32_t wanted = std::max(n, capacity + kBufferStep);
  void* grown = realloc(reinterpret_cast<void*>(r->backend_words[3]), sizeof(Ogl_Join) * size_t(wanted));
  if (!grown) return false;
  r->backend_words[3] = reinterpret_cast<uintptr_t>(grown);
  r->backend_words[4] = uintptr_t(wanted);
  return true;
}

// Works in device coordinates and records the join count in backend_words[5]. The mitre limit is
// the line width times the state's miter_factor. A closed line of only two points gets no closing
// segment, which would retrace the first.
void polygon_wide_line(Kxgl_Renderer* r, const Kxgl_Point* p, int32_t n, bool closed) {
  if (n < 2) return;
  const Kxgl_Point* d = to_device(r, p, n);
  if (!d) return;
  device_matrices matrices(r);
  if (!grow_joins(r, n)) return;
  auto* joins = reinterpret_cast<Ogl_Join*>(r->backend_words[3]);
  r->backend_words[5] = uintptr_t(n);
  const float width = r->state->line_width;
  const auto* state = static_cast<Ogl_Render_State*>(r->state);
  ogl_compute_joins(d, n, closed, width, width * state->miter_factor, joins);
  const Kxgl_Line_Style* style = r->state->line_style;
  for (int32_t i = 0; i + 1 < n; i++) wide_segment(style, d[i], joins[i].r, d[i + 1], joins[i + 1].r);
  if (closed && n > 2) wide_segment(style, d[n - 1], joins[n - 1].r, d[0], joins[0].r);
  count_points(n);
}

void draw_lines(Kxgl_Renderer* r, bool closed) {
  int32_t n = 0;
  const Kxgl_Point* p = primitive(r, &n);
  if (!p) return;
  ogl_send_color(r);
  const auto* state = static_cast<Ogl_Render_State*>(r->state);
  // A width at or above the state's threshold takes the wide paths. Narrower solid lines go
  // straight to OpenGL in the current matrices, and narrower dashed ones through stippled_line.
  if (float(state->line_polygon_threshold) <= state->line_width) {
    // Polygon stipple is off while the wide line is drawn, and is turned back on afterwards only
    // for a stipple fill pattern with a nonzero id.
    glDisable(GL_POLYGON_STIPPLE);
    if (setting(KXGL_KEY_OUTLINE_FLAG) != 0)
      native_wide_line(r, p, n, closed);
    else
      polygon_wide_line(r, p, n, closed);
    const Kxgl_Pattern* fill = r->state->fill_pattern;
    if (fill && fill->kind == KXGL_PATTERN_STIPPLE && fill->id != 0) glEnable(GL_POLYGON_STIPPLE);
  } else if (pattern_bits(r) == 0xFFFF) {
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    send_vertices(p, n);
    glEnd();
    count_points(n);
  } else {
    stippled_line(r, p, n, closed);
  }
}

// Takes p[0] and p[2] as opposite corners, P0 low and P2 high, and covers the box between them
// from the tile set of the pattern's cached surface.
void textured_polygon(Kxgl_Renderer* r, const Kxgl_Point* p, int32_t n) {
  const Kxgl_Pattern* pattern = r->state->fill_pattern;
  Ogl_Surface* texture = pattern ? ogl_surface_of(pattern->cached_surface) : nullptr;
  Ogl_Tile_Set* set = texture ? texture->tiles : nullptr;
  if (!set || n < 3 || pattern->width <= 0 || pattern->height <= 0) return;
  const Kxgl_Point P0 = p[0], P2 = p[2];
  const float* m = r->state->matrix;
  const bool scaled = m && std::fabs(m[0] - 1.0f) > 0.01f;
  const Kxgl_Box* clip = r->state->clip;
  const bool small_clip = clip && (std::abs(clip->right - clip->left) < pattern->width ||
                                   std::abs(clip->top - clip->bottom) < pattern->height);
  // Tiles are used when the matrix scales x (m[0] more than 0.01 from 1), when the clip is
  // narrower or lower than the pattern, or when the texture-limit setting is not 1. Otherwise the
  // pattern image is drawn once as pixels.
  const bool textures = scaled || small_clip || setting(KXGL_KEY_LIMIT_TEXTURES) != 1;
  // Tile size in polygon units: tiles 256 wide from a 300-wide pattern on a 600-wide box give 512.
  const float tw = float(set->tile_width) * (P2.x - P0.x) / float(pattern->width);
  const float th = float(set->tile_height) * (P2.y - P0.y) / float(pattern->height);
  if (textures) {
    glEnable(GL_TEXTURE_2D);
    // Rows run down from P2.y and columns right from P0.x; the last ones are clipped to the box.
    for (int32_t row = 0; row < set->down; row++) {
      for (int32_t column = 0; column < set->across; column++) {
        const Ogl_Tile* tile = set->tiles[row * set->across + column];
        if (!tile) continue;
        glColor4f(1, 1, 1, 1);
        const float x0 = float(column) * tw + P0.x;
        const float x1 = x0 + tw < P2.x ? x0 + tw : P2.x;
        const float yt = P2.y - float(row) * th;
        const float yb = yt - th > P0.y ? yt - th : P0.y;
        if (glIsTexture(tile->name)) glBindTexture(GL_TEXTURE_2D, tile->name);
        glBegin(GL_POLYGON);
        glTexCoord2f(0, 0);
        glVertex2f(x0, yt);
        glTexCoord2f(0, tile->t_extent);
        glVertex2f(x0, yb);
        glTexCoord2f(tile->s_extent, tile->t_extent);
        glVertex2f(x1, yb);
        glTexCoord2f(tile->s_extent, 0);
        glVertex2f(x1, yt);
        glEnd();
      }
    }
  } else {
    // glDrawPixels takes rows bottom first, so a copy with the rows reversed is made once and kept
    // in the tile set.
    if (!set->flipped) {
      const size_t row_bytes = size_t(pattern->width) * 4;
      set->flipped = static_cast<uint8_t*>(calloc(size_t(pattern->height), row_bytes));
      if (!set->flipped) return;
      const auto* image = static_cast<const uint8_t*>(pattern->data);
      for (int32_t y = 0; y < pattern->height; y++)
        std::copy_n(image + size_t(pattern->height - 1 - y) * row_bytes, row_bytes, set->flipped + size_t(y) * row_bytes);
    }
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    ogl_raster_pos(P0.x + 0.1f, P0.y + 0.1f);
    glDrawPixels(pattern->width, pattern->height, GL_RGBA, GL_UNSIGNED_BYTE, set->flipped);
  }
}

}  // namespace

int32_t ogl_flush_counter() { return flush_counter; }

// Rotates the pattern right by the phase and returns the phase after the segment's whole length.
// Example: bits 0x00FF and phase 4 give 0xF00F, and a 37.6-unit segment then moves the phase to (4
// + 37 % 16) % 16 = 9. Negative phases wrap into 0..15, and a non-finite length counts as 0.
int32_t ogl_segment_stipple(uint16_t bits, float length, int32_t phase, uint16_t* pattern) {
  const int32_t k = ((phase % 16) + 16) % 16;
  *pattern = uint16_t((bits >> k) | (bits << (16 - k)));
  // Only the phase within the pattern matters: the sum is kept small.
  const double whole = std::isfinite(length) ? std::trunc(std::fabs(double(length))) : 0.0;
  return int32_t((k + int64_t(std::fmod(whole, 16.0))) % 16);
}

// Intersects the infinite lines through each pair in slope-intercept form. Example: slope 1
// through the origin and y = 2x - 1 meet at y = (2 * 0 - 1 * -1) / (2 - 1) = 1 and x = 1. Equal or
// opposite slopes, or two vertical lines, give false. With one vertical line, its x and the other
// line's y are used.
bool ogl_line_intersection(const Kxgl_Point& a1, const Kxgl_Point& a2, const Kxgl_Point& b1,
                           const Kxgl_Point& b2, Kxgl_Point* out) {
  const float dx1 = a2.x - a1.x, dy1 = a2.y - a1.y, dx2 = b2.x - b1.x, dy2 = b2.y - b1.y;
  if (dx1 != 0 && dx2 != 0) {
    const float m1 = dy1 / dx1, m2 = dy2 / dx2;
    if (m1 == m2 || m1 == -m2) return false;
    const float c1 = a1.y - m1 * a1.x, c2 = b1.y - m2 * b1.x;
    const float y = (m2 * c1 - m1 * c2) / (m2 - m1);
    // x comes from the first line unless that line is flat; the second, which is then not flat,
    // serves instead.
    const float x = m1 == 0 ? (y - c2) / m2 : (y - c1) / m1;
    *out = {x, y};
    return true;
  }
  if (dx1 == 0 && dx2 != 0) {
    const float m2 = dy2 / dx2;
    *out = {a1.x, m2 * a1.x + (b1.y - m2 * b1.x)};
    return true;
  }
  if (dx2 == 0 && dx1 != 0) {
    const float m1 = dy1 / dx1;
    *out = {b1.x, m1 * b1.x + (a1.y - m1 * a1.x)};
    return true;
  }
  return false;
}

// For each point, fills 16 offsets. R[0..3] point toward the previous point and R[4..7] toward the
// next, as the two perpendicular offsets of half the width. R[8..11] are the corners a segment
// ending here uses, and R[12..15] those for a segment starting here. Open ends keep zeros on their
// missing side.
void ogl_compute_joins(const Kxgl_Point* p, int32_t n, bool closed, float width, float limit, Ogl_Join* joins) {
  enum class corner { plain, bevel, mitre };
  const float h = width / 2.0f;
  auto offsets = [h](const Kxgl_Point& from, const Kxgl_Point& to, float* o) {
    const float theta = std::atan2(to.y - from.y, to.x - from.x);
    const float s = std::sin(theta), c = std::cos(theta);
    // Example: with width 4 and a segment heading along +x, o is {0, 0, -2, 2}, so the pairs
    // (o[1], o[2]) and (o[0], o[3]) lie 2 below and 2 above.
    o[0] = -h * s;
    o[1] = h * s;
    o[2] = -h * c;
    o[3] = h * c;
  };
  // A corner counts as near when it lies within the limit of P in both x and y; with width 4 and a
  // factor of 2, the limit is 8.
  auto within = [limit](const Kxgl_Point& x, const Kxgl_Point& at) {
    return x.x - at.x >= -limit && x.x - at.x <= limit && x.y - at.y >= -limit && x.y - at.y <= limit;
  };
  for (int32_t i = 0; i < n; i++) {
    float* R = joins[i].r;
    std::fill(R, R + 16, 0.0f);
    const Kxgl_Point& P = p[i];
    const bool has_previous = i > 0 || closed;
    const bool has_next = i + 1 < n || closed;
    const Kxgl_Point& prev = p[i > 0 ? i - 1 : n - 1];
    const Kxgl_Point& next = p[i + 1 < n ? i + 1 : 0];
    if (has_previous) offsets(P, prev, R);
    if (has_next) offsets(P, next, R + 4);
    // One side's corner, where the edge from prev offset by R[a], R[b] meets
    // the edge to next offset by R[c], R[d]: kept as an offset from P in
    // R[x1], R[x2] and R[y1], R[y2]; plain when the edges run parallel, a
    // bevel when they meet beyond the limit.
    auto corner_of = [&](int a, int b, int c, int d, int x1, int x2, int y1, int y2) {
      Kxgl_Point at{};
      if (!ogl_line_intersection(add(P, R[a], R[b]), add(prev, R[a], R[b]), add(P, R[c], R[d]),
                                 add(next, R[c], R[d]), &at))
        return corner::plain;
      if (!within(at, P)) return corner::bevel;
      R[x1] = R[x2] = at.x - P.x;
      R[y1] = R[y2] = at.y - P.y;
      return corner::mitre;
    };
    // A mitre holds only when both sides meet within the limit. The second side is tried only
    // after a first mitre, and if it comes out plain or bevel, its values overwrite both sides.
    corner joint = has_previous && has_next ? corner_of(1, 2, 4, 7, 9, 12, 10, 15) : corner::plain;
    if (joint == corner::mitre) joint = corner_of(0, 3, 5, 6, 8, 13, 11, 14);
    if (joint == corner::plain) {
      // Plain: the corners are the offsets themselves, as at open ends.
      std::copy(R, R + 8, R + 8);
    } else if (joint == corner::bevel) {
      // Bevel: both the ending and the starting corners take the previous-side offset (R[1], R[2])
      // and the next-side offset (R[4], R[7]), so the quads of both segments meet on the same two
      // points.
      R[8] = R[12] = R[4];
      R[11] = R[15] = R[7];
      R[9] = R[13] = R[1];
      R[10] = R[14] = R[2];
    }
  }
}

void ogl_renderer_draw_polygon(Kxgl_Renderer* r, Kxgl_Surface* surface) {
  int32_t n = 0;
  const Kxgl_Point* p = primitive(r, &n);
  if (!p) return;
  const Kxgl_Pattern* fill = r->state->fill_pattern;
  // An RGBA fill with a nonzero id is drawn as tiles or pixels. Afterwards, on a surface with
  // display colours, the colour is sent again and texturing, blending and smoothing are switched
  // off.
  if (fill && fill->kind == KXGL_PATTERN_RGBA && fill->id != 0) {
    textured_polygon(r, p, n);
    if (surface && surface->display_colors) {
      ogl_send_color(r);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_BLEND);
      kxgl_set_smoothing(0);
    }
    return;
  }
  ogl_send_color(r);
  glBegin(GL_POLYGON);
  send_vertices(p, n);
  glEnd();
  count_points(n);
}

void ogl_renderer_draw_closed_polyline(Kxgl_Renderer* r, Kxgl_Surface*) { draw_lines(r, true); }
void ogl_renderer_draw_polyline(Kxgl_Renderer* r, Kxgl_Surface*) { draw_lines(r, false); }

void ogl_renderer_flush(Kxgl_Renderer* r) {
  if (r) glFlush();
}

void ogl_renderer_draw_point(Kxgl_Renderer*, Kxgl_Surface*, float, float) {}

// Fills backend_words[0] with an (s, t) pair per point, keeps its capacity in points in [1] and
// the count in [2]. The buffer grows before the texture check: n * 8 + 4000 bytes is room for n +
// 500 float pairs, the capacity recorded.
void ogl_renderer_compute_tex_coords(Kxgl_Renderer* r) {
  int32_t n = 0;
  const Kxgl_Point* p = primitive(r, &n);
  if (!p) return;
  if (n >= int32_t(r->backend_words[1])) {
    void* grown = realloc(reinterpret_cast<void*>(r->backend_words[0]), size_t(n) * 8 + 4000);
    if (!grown) return;
    r->backend_words[0] = reinterpret_cast<uintptr_t>(grown);
    r->backend_words[1] = uintptr_t(n + kBufferStep);
  }
  const Kxgl_Pattern* fill = r->state->fill_pattern;
  const Kxgl_Surface* texture = fill ? fill->cached_surface : nullptr;
  if (!texture || texture->width <= 0 || texture->height <= 0) return;
  // The box starts one unit past p[0], so it is at least 1 wide and high and the divisions below
  // never divide by zero; points all at x = 5 give s = 0.
  float min_x = p[0].x, min_y = p[0].y, max_x = p[0].x + 1, max_y = p[0].y + 1;
  for (int32_t i = 0; i < n; i++) {
    min_x = std::min(min_x, p[i].x);
    min_y = std::min(min_y, p[i].y);
    max_x = std::max(max_x, p[i].x);
    max_y = std::max(max_y, p[i].y);
  }
  // Limits the coordinates to the share of the texture the pattern covers: a 100-wide pattern on a
  // 128-wide texture gives 0.78125.
  const float s_scale = std::min(1.0f, float(fill->width) / float(texture->width));
  const float t_scale = std::min(1.0f, float(fill->height) / float(texture->height));
  auto* st = reinterpret_cast<float*>(r->backend_words[0]);
  for (int32_t i = 0; i < n; i++) {
    st[2 * i] = (p[i].x - min_x) / (max_x - min_x) * s_scale;
    // t runs from 1 at the bottom of the box to 0 at the top before scaling.
    st[2 * i + 1] = (1.0f - (p[i].y - min_y) / (max_y - min_y)) * t_scale;
  }
  r->backend_words[2] = uintptr_t(n);
}

// Regions: sets of pixels kept as banded rectangles, made from rectangles or
// polygons, combined, measured and selected as the clip of a device context.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace {

// Rows and columns outside this range never reach a bitmap.
constexpr int kLimit = 1 << 16;

// The region object and its pixman data are allocated separately; the data starts initialised and
// empty, so code that replaces it must finish it first, as the polygon and combine paths do.
gdi_region* region_new() {
  auto* r = new gdi_region{};
  r->kind = GDI_REGION;
  auto* data = new pixman_region32_t;
  pixman_region32_init(data);
  r->data = data;
  return r;
}

// Kind follows the rectangle count: none gives a null region, one a simple region, more a complex
// one, so an L shape of two bands is complex.
int region_kind(pixman_region32_t* data) {
  const int n = pixman_region32_n_rects(data);
  return n == 0 ? GDI_NULLREGION : n == 1 ? GDI_SIMPLEREGION : GDI_COMPLEXREGION;
}

// Bounds coordinates to ±kLimit; the double overload truncates toward zero after bounding, so
// 70000 becomes 65536 and 3.7 becomes 3.
int clamp(int v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v; }
int clamp(double v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : int(v); }

// Where one edge meets a row's centre line, with dir +1 for an edge going down and -1 for one
// going up; only winding mode uses dir.
struct crossing {
  double x;
  int dir;
};

}  // namespace

pixman_region32_t* gdi_region_data(gdi_region* region) {
  return static_cast<pixman_region32_t*>(region->data);
}

// Corners are ordered before clamping, and a zero width or height leaves the region empty, so
// (2,2,2,9) gives a null region while (4,3,1,1) equals (1,1,4,3).
gdi_region* gdi_create_rect_region(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = clamp(left), right = clamp(right), top = clamp(top), bottom = clamp(bottom);
  gdi_region* r = region_new();
  if (left < right && top < bottom)
    pixman_region32_init_rect(gdi_region_data(r), left, top, unsigned(right - left),
                              unsigned(bottom - top));
  return r;
}

gdi_region* gdi_create_polygon_region(const gdi_point* points, int count, int fill_mode) {
  // Fewer than three points, no points or an unknown fill mode give nullptr rather than an empty
  // region.
  if (!points || count < 3 || (fill_mode != GDI_ALTERNATE && fill_mode != GDI_WINDING))
    return nullptr;
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  // Only rows between the clamped top and bottom are walked, so even huge coordinates cost at most
  // 2 × kLimit rows.
  top = clamp(top), bottom = clamp(bottom);
  std::vector<pixman_box32_t> boxes;
  std::vector<crossing> xs;
  // Each row is sampled through its pixel centres: an edge counts when the
  // centre line lies in [upper end, lower end), and a pixel belongs when its
  // centre lies inside.
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const gdi_point a = points[i], b = points[(i + 1) % count];
      // Horizontal edges never cross a centre line and would divide by zero below.
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const gdi_point& p = down ? a : b;
      const gdi_point& q = down ? b : a;
      // The half-open range counts a vertex shared by an edge above and an edge below exactly
      // once.
      if (cy < p.y || cy >= q.y) continue;
      // For the edge (6,0)→(0,6) at row 0, cy is 0.5 and x = 6 + 0.5 × (−6) / 6 = 5.5.
      const double x = p.x + (cy - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
      xs.push_back({x, down ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const crossing& l, const crossing& r) { return l.x < r.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Alternate mode counts every crossing and tests parity; winding mode sums directions and
      // tests for nonzero.
      winding += fill_mode == GDI_WINDING ? xs[i].dir : 1;
      const bool inside = fill_mode == GDI_WINDING ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      // A pixel belongs when its centre x + 0.5 lies in [left crossing, right crossing), which is
      // what ceil(x − 0.5) gives. Crossings 0 and 5.5 give x0 = 0 and x1 = ceil(5.0) = 5, pixels 0
      // to 4.
      const int x0 = clamp(std::ceil(xs[i].x - 0.5)), x1 = clamp(std::ceil(xs[i + 1].x - 0.5));
      if (x0 < x1) boxes.push_back({x0, y, x1, y + 1});
    }
  }
  gdi_region* r = region_new();
  // The empty data from region_new is finished before the boxes are loaded, so it is not leaked;
  // with no boxes the region stays empty, as for a flat polygon.
  if (!boxes.empty()) {
    pixman_region32_fini(gdi_region_data(r));
    pixman_region32_init_rects(gdi_region_data(r), boxes.data(), int(boxes.size()));
  }
  return r;
}

int gdi_combine_region(gdi_region* dst, gdi_region* a, gdi_region* b, int mode) {
  if (!dst || !a || dst->kind != GDI_REGION || a->kind != GDI_REGION) return GDI_REGION_ERROR;
  if (mode != GDI_RGN_COPY && (!b || b->kind != GDI_REGION)) return GDI_REGION_ERROR;
  // The result is built in a temporary, so dst may be the same region as a or b, and on failure
  // dst is left untouched.
  pixman_region32_t result;
  pixman_region32_init(&result);
  pixman_region32_t* ra = gdi_region_data(a);
  bool ok = true;
  switch (mode) {
    case GDI_RGN_AND: ok = pixman_region32_intersect(&result, ra, gdi_region_data(b)); break;
    case GDI_RGN_OR: ok = pixman_region32_union(&result, ra, gdi_region_data(b)); break;
    case GDI_RGN_DIFF: ok = pixman_region32_subtract(&result, ra, gdi_region_data(b)); break;
    case GDI_RGN_COPY: ok = pixman_region32_copy(&result, ra); break;
    // XOR is built as the union minus the intersection.
    case GDI_RGN_XOR: {
      pixman_region32_t both;
      pixman_region32_init(&both);
      ok = pixman_region32_union(&result, ra, gdi_region_data(b)) &&
           pixman_region32_intersect(&both, ra, gdi_region_data(b)) &&
           pixman_region32_subtract(&result, &result, &both);
      pixman_region32_fini(&both);
      break;
    }
    default: ok = false;
  }
  if (!ok) {
    pixman_region32_fini(&result);
    return GDI_REGION_ERROR;
  }
  pixman_region32_fini(gdi_region_data(dst));
  *gdi_region_data(dst) = result;
  return region_kind(gdi_region_data(dst));
}

int gdi_get_region_box(gdi_region* region, gdi_rect* box) {
  if (!region || !box || region->kind != GDI_REGION) return GDI_REGION_ERROR;
  pixman_region32_t* data = gdi_region_data(region);
  const pixman_box32_t* e = pixman_region32_extents(data);
  if (pixman_region32_not_empty(data))
    *box = {e->x1, e->y1, e->x2, e->y2};
  else
    *box = {0, 0, 0, 0};
  return region_kind(data);
}

bool gdi_region_contains(gdi_region* region, int x, int y) {
  if (!region || region->kind != GDI_REGION) return false;
  return pixman_region32_contains_point(gdi_region_data(region), x, y, nullptr);
}

void gdi_clip_to_part(gdi_dc* dc, const gdi_rect* whole) {
  if (!dc) return;
  dc->clip_is_part = true;
  dc->part_of_whole = whole != nullptr;
  if (whole) dc->whole = *whole;
}

// The static counter skips 0 when it wraps, so a selected clip never gets the serial that marks no
// clip.
uint32_t gdi_next_clip_serial() {
  static uint32_t serial;
  if (++serial == 0) ++serial;  // 0 means "no clip"
  return serial;
}

// Every call deletes the old clip and resets the serial and part flag, even when selecting none.
// The region is copied into a fresh one, so the caller keeps ownership of its own; null removes
// the clip and reports a simple region.
int gdi_select_clip_region(gdi_dc* dc, gdi_region* region) {
  if (!dc) return GDI_REGION_ERROR;
  if (region && region->kind != GDI_REGION) return GDI_REGION_ERROR;
  if (dc->clip) {
    gdi_delete_object(dc->clip);
    dc->clip = nullptr;
  }
  dc->clip_serial = 0;
  dc->clip_is_part = false;
  if (!region) return GDI_SIMPLEREGION;
  dc->clip = region_new();
  pixman_region32_copy(gdi_region_data(dc->clip), gdi_region_data(region));
  dc->clip_serial = gdi_next_clip_serial();
  return region_kind(gdi_region_data(dc->clip));
}

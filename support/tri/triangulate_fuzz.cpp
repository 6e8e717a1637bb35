// libFuzzer target: bytes become a polygon with holes, which is classified
// and triangulated. Byte 0: mode (bit 0: coordinates are raw floats, else
// small integers) and the contour count (bits 1-3, plus one); then one byte
// per contour, its vertex count; then the coordinates. Whatever the points,
// the triangulation gives 0 or all n + 2c - 4 triangles with indices in
// range; a polygon on integer points that the validity test accepts must
// triangulate, and its triangles must cover exactly its area.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/polygon_util/polygon_util.h"
#include "support/util/msg.h"

namespace {

int quiet(const char*, ...) { return 0; }
void quiet_fatal(const char*, ...) {}

double area_of(const poly_float_point* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += double(p[i].x) * p[(i + 1) % n].y - double(p[(i + 1) % n].x) * p[i].y;
  return s / 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = quiet;
  msg_fatal_hook = quiet_fatal;
  if (size < 2) return 0;
  const bool floats = data[0] & 1;
  const int c = ((data[0] >> 1) & 7) + 1;
  size_t at = 1;
  std::vector<int32_t> counts;
  for (int k = 0; k < c && at < size; ++k) counts.push_back(data[at++] % 64);
  const int contours = int(counts.size());
  long n = 0;
  for (int32_t k : counts) n += k;
  std::vector<poly_float_point> pts;
  for (long i = 0; i < n; ++i) {
    poly_float_point p{0, 0};
    if (floats) {
      if (at + 8 <= size) {
        memcpy(&p.x, data + at, 4);
        memcpy(&p.y, data + at + 4, 4);
      }
      at += 8;
    } else {
      if (at + 2 <= size) p = {float(int8_t(data[at])), float(int8_t(data[at + 1]))};
      at += 2;
    }
    pts.push_back(p);
  }
  const int32_t total = poly_total_count(contours, counts.data());
  const bool concave = poly_is_concave(int32_t(n), pts.data());
  const bool valid = poly_is_valid(pts.data(), contours, counts.data());
  if (valid && total < 0) abort();
  std::vector<poly_point> d;
  for (const poly_float_point& p : pts) d.push_back({p.x, p.y});
  const long want = n + 2L * contours - 4;
  std::vector<int32_t> tris(size_t(want > 0 ? 3 * want : 3) + 3, -7);
  const uint8_t r = poly_triangulate(contours, counts.data(), d.data(), tris.data());
  if (r != 0 && r != 1) abort();
  if (tris[tris.size() - 1] != -7) abort();  // nothing past the list
  if (!r) {
    if (valid && !floats) {
      fprintf(stderr, "a valid polygon on integer points did not triangulate\n");
      abort();
    }
    return 0;
  }
  double sum = 0;
  for (long t = 0; t < want; ++t) {
    const int32_t* v = &tris[size_t(3 * t)];
    for (int j = 0; j < 3; ++j) {
      if (v[j] < 0 || v[j] >= n) abort();
    }
    const poly_float_point a = pts[size_t(v[0])], b = pts[size_t(v[1])], e = pts[size_t(v[2])];
    sum += ((double(b.x) - a.x) * (double(e.y) - a.y) - (double(b.y) - a.y) * (double(e.x) - a.x)) / 2;
  }
  if (valid && !floats) {
    double area = 0;
    size_t start = 0;
    for (int k = 0; k < contours; ++k) {
      const double a = std::fabs(area_of(pts.data() + start, counts[size_t(k)]));
      area += k == 0 ? a : -a;
      start += size_t(counts[size_t(k)]);
    }
    if (std::fabs(sum - area) > 1e-9 * std::fabs(area) + 1e-9) {
      fprintf(stderr, "triangles cover %g, the polygon %g\n", sum, area);
      abort();
    }
  }
  (void)concave;
  return 0;
}

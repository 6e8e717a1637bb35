// The drawing layer against the 2-D library it stands on: each primitive is
// drawn once through device contexts (Gdi/...) and once straight with the
// library (Direct/...), on the same 512 x 512 canvas, side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_reference_test_support.h"

namespace {

constexpr int kSide = 512;
constexpr gdi_color kInk = gdi_rgb(200, 40, 30);
// One dash pattern of four lengths, shared by both sides of each dashed pair.
const uint32_t kDashes[4] = {6, 2, 4, 4};

// The fixed seed gives both sides of a pair the same 200 points on every run; coordinates stay 8
// pixels inside the canvas, from 8 to 504.
std::vector<gdi_point> zigzag(int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pos(8, kSide - 8);
  std::vector<gdi_point> p(static_cast<size_t>(count));
  for (gdi_point& q : p) q = {pos(random), pos(random)};
  return p;
}

// Each step turns 4π/5, or 144 degrees, so joining the five points in order crosses itself into a
// pentagram; radius 240 about (256, 256) starting at -90 degrees puts point 0 at (256, 16).
std::vector<gdi_point> star() {
  std::vector<gdi_point> p;
  for (int i = 0; i < 5; ++i) {
    const double a = i * 4 * M_PI / 5 - M_PI / 2;
    p.push_back({int32_t(256 + 240 * std::cos(a)), int32_t(256 + 240 * std::sin(a))});
  }
  return p;
}

// The edge from the first point to the second is (111, 64): 111² + 64² = 16,417, about 128², and
// 64 / 111 ≈ tan 30°.
const gdi_point kTurned[3] = {{200, 40}, {311, 104}, {136, 151}};  // 128 x 128 turned by 30 degrees

// A memory context with a colour bitmap, the layer's side of each pair.
struct layer_canvas {
  gdi_dc* dc = gdi_create_compatible_dc(nullptr);
  gdi_bitmap* bitmap;
  gdi_bitmap* old;
  // Members are initialised in declaration order, so dc exists before the bitmap is selected into
  // it; mono makes a 1-bit bitmap for masks.
  explicit layer_canvas(bool mono = false)
      : bitmap(mono ? gdi_create_bitmap(kSide, kSide, 1, nullptr)
                    : gdi_create_compatible_bitmap(nullptr, kSide, kSide)),
        old(gdi_select(dc, bitmap)) {}
  // The old bitmap is selected back first, so the bitmap is not deleted while still selected.
  ~layer_canvas() {
    gdi_select(dc, old);
    gdi_delete_object(bitmap);
    gdi_delete_dc(dc);
  }
};

void pen_polyline(benchmark::State& state, uint32_t style, int width, const uint32_t* dashes, int n) {
  layer_canvas c;
  gdi_pen* pen = gdi_create_pen(style, width, kInk, n, dashes);
  gdi_select(c.dc, pen);
  const auto points = zigzag(200);
  for (auto _ : state) gdi_polyline(c.dc, points.data(), int(points.size()));
  // The stock pen goes back in before the created pen is deleted, so it is not deleted while
  // selected.
  gdi_select(c.dc, static_cast<gdi_pen*>(gdi_get_stock_object(GDI_BLACK_PEN)));
  gdi_delete_object(pen);
}

void direct_polyline(benchmark::State& state, uint32_t style, int width, const uint32_t* dashes, int n) {
  gdi_ref_canvas* c = gdi_ref_new(kSide, kSide, false);
  const auto points = zigzag(200);
  // The reference side takes no pen-type bits: only the flat end cap is passed for the wide dashed
  // case, 0 for the rest.
  for (auto _ : state) gdi_ref_polyline(c, points.data(), int(points.size()), width, style, dashes, n, kInk);
  gdi_ref_free(c);
}

void Gdi_ThinPolyline(benchmark::State& s) { pen_polyline(s, GDI_PS_SOLID, 1, nullptr, 0); }
void Direct_ThinPolyline(benchmark::State& s) { direct_polyline(s, 0, 1, nullptr, 0); }
void Gdi_ThinDashedPolyline(benchmark::State& s) { pen_polyline(s, GDI_PS_USERSTYLE, 1, kDashes, 4); }
void Direct_ThinDashedPolyline(benchmark::State& s) { direct_polyline(s, 0, 1, kDashes, 4); }
void Gdi_WidePolyline(benchmark::State& s) { pen_polyline(s, GDI_PS_GEOMETRIC, 5, nullptr, 0); }
void Direct_WidePolyline(benchmark::State& s) { direct_polyline(s, 0, 5, nullptr, 0); }
void Gdi_WideDashedPolyline(benchmark::State& s) {
  pen_polyline(s, GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE | GDI_PS_ENDCAP_FLAT, 3, kDashes, 4);
}
void Direct_WideDashedPolyline(benchmark::State& s) { direct_polyline(s, GDI_PS_ENDCAP_FLAT, 3, kDashes, 4); }

void Gdi_EvenOddFill(benchmark::State& state) {
  layer_canvas c;
  gdi_brush* brush = gdi_create_solid_brush(kInk);
  gdi_select(c.dc, brush);
  const auto p = star();
  for (auto _ : state) {
    // The path is built anew each iteration: a move to point 0, lines to the other four, closed,
    // then filled with the selected brush.
    gdi_begin_path(c.dc);
    gdi_move_to(c.dc, p[0].x, p[0].y, nullptr);
    gdi_polyline_to(c.dc, p.data() + 1, int(p.size()) - 1);
    gdi_close_figure(c.dc);
    gdi_end_path(c.dc);
    gdi_fill_path(c.dc);
  }
  gdi_select(c.dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_WHITE_BRUSH)));
  gdi_delete_object(brush);
}
void Direct_EvenOddFill(benchmark::State& state) {
  gdi_ref_canvas* c = gdi_ref_new(kSide, kSide, false);
  const auto p = star();
  for (auto _ : state) gdi_ref_fill(c, p.data(), int(p.size()), true, kInk);
  gdi_ref_free(c);
}

void Gdi_RectFill(benchmark::State& state) {
  layer_canvas c;
  gdi_brush* brush = gdi_create_solid_brush(kInk);
  gdi_select(c.dc, brush);
  // Both sides fill the same 300 x 200 rectangle at (100, 50).
  for (auto _ : state) gdi_pat_blt(c.dc, 100, 50, 300, 200, GDI_PATCOPY);
  gdi_select(c.dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_WHITE_BRUSH)));
  gdi_delete_object(brush);
}
void Direct_RectFill(benchmark::State& state) {
  gdi_ref_canvas* c = gdi_ref_new(kSide, kSide, false);
  for (auto _ : state) gdi_ref_rect(c, 100, 50, 300, 200, kInk);
  gdi_ref_free(c);
}

void Gdi_BlockCopy(benchmark::State& state) {
  layer_canvas a, b;
  // Both sides copy 256 x 256 pixels from (100, 100) of the second canvas to (10, 20) of the
  // first.
  for (auto _ : state) gdi_bit_blt(a.dc, 10, 20, 256, 256, b.dc, 100, 100, GDI_SRCCOPY);
}
void Direct_BlockCopy(benchmark::State& state) {
  gdi_ref_canvas *a = gdi_ref_new(kSide, kSide, false), *b = gdi_ref_new(kSide, kSide, false);
  for (auto _ : state) gdi_ref_copy(a, 10, 20, 256, 256, b, 100, 100);
  gdi_ref_free(a);
  gdi_ref_free(b);
}

void Gdi_TurnedParallelogram(benchmark::State& state) {
  layer_canvas a, b;
  // No mask: the masked variant below differs only in its last bitmap arguments.
  for (auto _ : state) gdi_plg_blt(a.dc, kTurned, b.dc, 0, 0, 128, 128, nullptr, 0, 0);
}
void Direct_TurnedParallelogram(benchmark::State& state) {
  gdi_ref_canvas *a = gdi_ref_new(kSide, kSide, false), *b = gdi_ref_new(kSide, kSide, false);
  for (auto _ : state) gdi_ref_parallelogram(a, kTurned, b, 0, 0, 128, 128, nullptr);
  gdi_ref_free(a);
  gdi_ref_free(b);
}

// Masks of 8 x 8 squares, every other one set.
void checker(gdi_dc* dc) {
  // Rows of 8 pixels with alternate rows shifted by 8 and squares 16 apart: y = 0 starts at x = 0,
  // y = 8 at x = 8, giving 16 rows of 8 squares over 128 x 128.
  for (int y = 0; y < 128; y += 8)
    for (int x = (y / 8 % 2) * 8; x < 128; x += 16) gdi_pat_blt(dc, x, y, 8, 8, GDI_PATCOPY);
}
// The same checker on the reference canvas, drawn in white.
void checker(gdi_ref_canvas* c) {
  for (int y = 0; y < 128; y += 8)
    for (int x = (y / 8 % 2) * 8; x < 128; x += 16) gdi_ref_rect(c, x, y, 8, 8, 0xFFFFFF);
}

void Gdi_TurnedParallelogramMasked(benchmark::State& state) {
  layer_canvas a, b, mask(true);
  checker(mask.dc);  // the context's stock white brush
  for (auto _ : state) gdi_plg_blt(a.dc, kTurned, b.dc, 0, 0, 128, 128, mask.bitmap, 0, 0);
}
void Direct_TurnedParallelogramMasked(benchmark::State& state) {
  gdi_ref_canvas *a = gdi_ref_new(kSide, kSide, false), *b = gdi_ref_new(kSide, kSide, false),
                 *m = gdi_ref_new(kSide, kSide, true);
  checker(m);
  for (auto _ : state) gdi_ref_parallelogram(a, kTurned, b, 0, 0, 128, 128, m);
  gdi_ref_free(a);
  gdi_ref_free(b);
  gdi_ref_free(m);
}

}  // namespace

// Each layer benchmark is registered just before its direct counterpart, so the pairs are listed
// side by side.
BENCHMARK(Gdi_ThinPolyline);
BENCHMARK(Direct_ThinPolyline);
BENCHMARK(Gdi_ThinDashedPolyline);
BENCHMARK(Direct_ThinDashedPolyline);
BENCHMARK(Gdi_WidePolyline);
BENCHMARK(Direct_WidePolyline);
BENCHMARK(Gdi_WideDashedPolyline);
BENCHMARK(Direct_WideDashedPolyline);
BENCHMARK(Gdi_EvenOddFill);
BENCHMARK(Direct_EvenOddFill);
BENCHMARK(Gdi_RectFill);
BENCHMARK(Direct_RectFill);
BENCHMARK(Gdi_BlockCopy);
BENCHMARK(Direct_BlockCopy);
BENCHMARK(Gdi_TurnedParallelogram);
BENCHMARK(Direct_TurnedParallelogram);
BENCHMARK(Gdi_TurnedParallelogramMasked);
BENCHMARK(Direct_TurnedParallelogramMasked);

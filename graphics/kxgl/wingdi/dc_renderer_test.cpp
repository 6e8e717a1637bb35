#include "graphics/kxgl/wingdi/dc_renderer.h"

#include <cmath>
#include <vector>

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

using dc_test::count;
using dc_test::picture;
using dc_test::pixel;
using dc_test::WinGdiTest;

class DcRenderer : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    ASSERT_TRUE(open_cleared(40, 30));
  }
  Kxgl_Rect dirty() { return back()->dirty; }
};

TEST_F(DcRenderer, RectanglesIncludeTheirRightAndBottomEdges) {
  // The four-point form is one fill of the box, the five-point form a path;
  // both cover 11 x 6 pixels.
  kxgl_set_color(RED);
  polygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  EXPECT_EQ(count(back(), kRed), 11 * 6);
  kxgl_set_color(GREEN);
  polygon({{20, 10}, {30, 10}, {30, 15}, {20, 15}, {20, 10}});
  EXPECT_EQ(count(back(), kGreen), 11 * 6);
  EXPECT_EQ(pixel(back(), 30, 15), kGreen);
  gdi_rect box;
  const gdi_point rect[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  ASSERT_EQ(dc_polygon_is_rectangle(rect, 4, &box), 1);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 5);
  const gdi_point turned[4] = {{0, 0}, {0, 5}, {10, 5}, {10, 0}};
  EXPECT_EQ(dc_polygon_is_rectangle(turned, 4, &box), 1);
  const gdi_point skew[4] = {{0, 0}, {10, 1}, {10, 5}, {0, 5}};
  EXPECT_EQ(dc_polygon_is_rectangle(skew, 4, &box), 0);
  EXPECT_EQ(dc_polygon_is_rectangle(rect, 3, &box), 0);
}

TEST_F(DcRenderer, DeviceCoordinatesAreSixteenBitsTopDown) {
  const Kxgl_Point v[3] = {{5, 0}, {40000, 29}, {-3.7f, 10.9f}};
  Kxgl_Device_Points b{};
  dc_renderer_to_device(renderer(), &b, v, 3);
  ASSERT_EQ(b.count, 3);
  auto* p = static_cast<gdi_point*>(b.points);
  EXPECT_EQ(p[0].x, 5);
  EXPECT_EQ(p[0].y, 29);  // y 0 is the bottom row
  EXPECT_EQ(p[1].x, 40000 - 65536);
  EXPECT_EQ(p[1].y, 0);
  EXPECT_EQ(p[2].x, -3);  // truncated toward zero
  EXPECT_EQ(p[2].y, 19);
  EXPECT_EQ(b.min_x, 40000 - 65536);
  EXPECT_EQ(b.max_y, 29);
  EXPECT_GE(b.capacity, 3 + 500);
  free(b.points);
}

TEST_F(DcRenderer, FarOffAndNonFiniteCoordinatesHaveFixedDevicePositions) {
  // Beyond 32 bits a value is held to the 32-bit range before it is cut to
  // 16; values that are not numbers go to 0.
  const struct {
    float x;
    int16_t device;
  } cases[] = {{3e9f, int16_t(INT32_MAX)},  {-3e9f, int16_t(INT32_MIN)},   {2147483520.0f, int16_t(2147483520)},
               {-2147483648.0f, int16_t(INT32_MIN)}, {INFINITY, 0}, {-INFINITY, 0}, {NAN, 0}, {-0.99f, 0}};
  for (const auto& c : cases) {
    const Kxgl_Point v{c.x, 0};
    Kxgl_Device_Points b{};
    dc_renderer_to_device(renderer(), &b, &v, 1);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(static_cast<gdi_point*>(b.points)[0].x, c.device) << c.x;
    free(b.points);
  }
}

// Points are converted two at a time where the processor can: every matrix
// form, with and without the normalised scale, and values far off or not
// numbers anywhere in a run of points, give what the rule gives point by
// point.
TEST_F(DcRenderer, ManyPointsConvertAsEachAlone) {
  Kxgl_Render_State* state = renderer()->state;
  float* const saved_matrix = state->matrix;
  const bool saved_normalised = state->normalised;
  const float saved[4] = {state->x_scale, state->x_offset, state->y_scale, state->y_offset};
  const int32_t height = renderer()->surface->height;
  auto device = [](float v) -> int32_t {  // truncated toward zero, held to 32 bits, cut to 16
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(double(v));
    const int64_t held = t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : int64_t(t);
    return int16_t(int32_t(held));
  };
  const float odd[] = {3e9f, -3e9f, INFINITY, -INFINITY, NAN, -2147483648.0f, 40000.0f, -0.5f};
  uint32_t seed = 99;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  const float matrices[][6] = {{0.8f, 0.6f, -0.6f, 0.8f, 120.5f, -33.25f},  // turned
                               {1.5f, 0.0f, 0.0f, -2.0f, 7.0f, 300.0f},     // upright
                               {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},        // a quarter turn: zero elements
                               {1.0f, 0.0f, 0.25f, 1.0f, 0.0f, 5.0f}};      // sheared
  for (const auto& e : matrices) {
    float matrix[16] = {};
    matrix[0] = e[0], matrix[1] = e[1], matrix[4] = e[2], matrix[5] = e[3], matrix[12] = e[4], matrix[13] = e[5];
    matrix[10] = matrix[15] = 1.0f;
    state->matrix = matrix;
    for (bool normalised : {false, true}) {
      state->normalised = normalised;
      state->x_scale = 1.25f, state->x_offset = -3.5f, state->y_scale = 0.75f, state->y_offset = 9.0f;
      for (int round = 0; round < 40; ++round) {
        std::vector<Kxgl_Point> v(size_t(1 + next(23)));
        for (Kxgl_Point& p : v) p = {float(next(4000) - 2000) / 3.0f, float(next(4000) - 2000) / 7.0f};
        if (round % 3 == 0) v[size_t(next(int(v.size())))].x = odd[next(8)];
        if (round % 5 == 0) v[size_t(next(int(v.size())))].y = odd[next(8)];
        Kxgl_Device_Points b{};
        dc_renderer_to_device(renderer(), &b, v.data(), int32_t(v.size()));
        ASSERT_EQ(b.count, int32_t(v.size()));
        const auto* got = static_cast<const gdi_point*>(b.points);
        int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
        for (size_t i = 0; i < v.size(); ++i) {
          const float x = v[i].x, y = v[i].y;
          float dx = e[0] == 0.0f ? 0.0f : x * e[0];
          float dy = e[3] == 0.0f ? 0.0f : y * e[3];
          if (e[2] != 0.0f) dx += y * e[2];
          if (e[1] != 0.0f) dy += x * e[1];
          if (e[4] != 0.0f) dx += e[4];
          if (e[5] != 0.0f) dy += e[5];
          if (normalised) dx = dx * 1.25f - 3.5f, dy = dy * 0.75f + 9.0f;
          const int32_t want_x = device(dx), want_y = int16_t(height - 1 - device(dy));
          ASSERT_EQ(got[i].x, want_x) << "point " << i << " of " << v.size() << " at " << x << ", " << y;
          ASSERT_EQ(got[i].y, want_y) << "point " << i << " of " << v.size() << " at " << x << ", " << y;
          min_x = std::min(min_x, want_x), max_x = std::max(max_x, want_x);
          min_y = std::min(min_y, want_y), max_y = std::max(max_y, want_y);
        }
        EXPECT_EQ(b.min_x, min_x);
        EXPECT_EQ(b.max_x, max_x);
        EXPECT_EQ(b.min_y, min_y);
        EXPECT_EQ(b.max_y, max_y);
        free(b.points);
      }
    }
  }
  state->matrix = saved_matrix;
  state->normalised = saved_normalised;
  state->x_scale = saved[0], state->x_offset = saved[1], state->y_scale = saved[2], state->y_offset = saved[3];
}

TEST_F(DcRenderer, LineBoxesGrowByTheLineWidth) {
  kxgl_set_color(RED);
  kxgl_set_line_width(3.0f);
  back()->clear_dirty(back());
  polyline({{10, 10}, {20, 10}});
  EXPECT_EQ(dirty().left, 7);
  EXPECT_EQ(dirty().right, 23);
  EXPECT_EQ(dirty().top, 7);
  EXPECT_EQ(pixel(back(), 15, 9), kRed);
  EXPECT_EQ(pixel(back(), 15, 11), kRed);
  back()->clear_dirty(back());
  polyline({{10, 10}, {20, 10}, {20, 20}}, true);
  EXPECT_EQ(dirty().left, 0);  // 15 outside, clipped to the surface
  EXPECT_EQ(dirty().right, 35);
  EXPECT_EQ(dirty().bottom, 29);
}

TEST_F(DcRenderer, APointIsTwoPixelsSideBySide) {
  kxgl_set_color(BLUE);
  back()->clear_dirty(back());
  kxgl_draw_point(7, float(back()->height - 1 - 4));
  EXPECT_EQ(picture(back(), 5, 3, 11, 6, kBlue), "......\n..XX..\n......\n");
  // Both pixels are in the dirty rectangle, so both reach the screen.
  EXPECT_EQ(dirty().left, 7);
  EXPECT_EQ(dirty().right, 8);
}

TEST_F(DcRenderer, DashedPolylineFollowsTheLineStyle) {
  kxgl_set_color(RED);
  kxgl_define_line_style(3, 0x00FF);  // eight on, eight off
  kxgl_set_line_style(3);
  polyline({{0, 5}, {32, 5}});
  EXPECT_EQ(picture(back(), 0, 5, 32, 6, kRed), "XXXXXXXX........XXXXXXXX........\n");
}

TEST_F(DcRenderer, StyledSegmentsDrawTheGroupsOfTheStyle) {
  // Styles without runs are drawn group by group along the segment.
  Kxgl_Line_Style style{};
  style.bits = 0x0303;
  style.kind = KXGL_LINE_PATTERNED;
  style.group_count = 2;
  style.groups[0][0] = 0, style.groups[0][1] = 1;
  style.groups[1][0] = 8, style.groups[1][1] = 9;
  // Segments are drawn with the pen in the context: a red one here.
  kxgl_set_color(RED);
  dc_select_pen(dc_surface_of(back()), renderer());
  renderer()->state->line_style = &style;
  dc_draw_styled_segment(renderer(), dc_surface_of(back()), 0, 2, 20, 2);
  EXPECT_EQ(picture(back(), 0, 2, 24, 3, kRed), "X.......X.......X.......\n");
  EXPECT_EQ(dc_point_outside_box(21, 2, 0, 2, 20, 2), 1);
  EXPECT_EQ(dc_point_outside_box(20, 2, 20, 2, 0, 2), 0);
  renderer()->state->line_style = nullptr;
}

TEST_F(DcRenderer, ImagesAreDrawnDirectlyOrConvertedToWholeWords) {
  // A 24-bit image whose rows need padding: 101 pixels, 303 bytes, stored 304.
  const int iw = 101, ih = 6;
  const int stride = gdi_dib_stride(iw, 24);
  std::vector<uint8_t> image(40 + size_t(stride) * ih, 0);
  const gdi_dib_header h{40, iw, ih, 1, 24, 0, 0, 0, 0, 0, 0};
  memcpy(image.data(), &h, 40);
  for (int row = 0; row < ih; ++row)
    for (int col = 0; col < iw; ++col) image[40 + size_t(row) * stride + size_t(col) * 3 + 2] = 255;  // red
  ASSERT_NE(open(120, 20), nullptr);
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  // Drawn at its own size it goes straight to the surface; at another size
  // it is converted to rows of whole 32-bit words: 103 wide becomes 104, 101
  // wide (at another height) becomes 100.
  struct Case {
    int width, height, drawn;
  } cases[] = {{101, ih, 101}, {103, ih, 104}, {101, ih + 1, 100}};
  // The image's top row is the viewport's top row (19) less y and the
  // height, so its bottom row is 18.
  const int row = 18;
  for (const Case& c : cases) {
    kxgl_clear_back_buffer();
    kxgl_draw_image(0, 0, c.width, c.height, image.data());
    // The converted form reads the rows with their padding: every pixel red,
    // the added columns black.
    EXPECT_EQ(count(back(), kRed), std::min(c.width, c.drawn) * c.height) << c.width;
    EXPECT_EQ(pixel(back(), c.drawn - 1, row) == kRed, c.drawn <= c.width) << c.width;
    EXPECT_NE(pixel(back(), c.drawn, row), kRed) << c.width;
  }
  // 16-bit (5-5-5) images are converted.
  const uint8_t px16[4] = {0x1F, 0x00, 0x00, 0x7C};  // blue, red
  std::vector<uint8_t> image16(40 + 4);
  const gdi_dib_header h16{40, 2, 1, 1, 16, 0, 0, 0, 0, 0, 0};
  memcpy(image16.data(), &h16, 40);
  memcpy(image16.data() + 40, px16, 4);
  kxgl_clear_back_buffer();
  kxgl_draw_image(0, 0, 4, 1, image16.data());
  EXPECT_EQ(pixel(back(), 0, row), gdi_rgb(0, 0, 248));
  EXPECT_EQ(pixel(back(), 2, row), gdi_rgb(248, 0, 0));
  kxgl_draw_image(0, 0, 0, 1, image16.data());
  kxgl_draw_image(0, 0, 4, 1, nullptr);
}

TEST_F(DcRenderer, LayersRecordTheirPixelsInTheirMask) {
  Kxgl_Surface* layer = draw_on_masked_layer();
  ASSERT_NE(dc_surface_of(layer), nullptr);
  Kxgl_Surface* mask = dc_surface_of(layer)->companion;
  ASSERT_NE(dc_surface_of(mask), nullptr);
  kxgl_set_color(GREEN);
  polygon({{2, 2}, {6, 2}, {6, 4}, {2, 4}});
  EXPECT_EQ(count(layer, kGreen), 5 * 3);
  EXPECT_EQ(count(mask, kWhite), 5 * 3);
  EXPECT_EQ(pixel(mask, 2, 2), kWhite);
  EXPECT_EQ(renderer()->state->color, colors()->device_color(colors(), GREEN));  // restored after the mask pass
}

// A redraw limited to damage: inside its rectangles the very pixels of the
// whole drawing, outside them what was there before, whatever crosses their
// edges (lines of every slope, dashes, wide lines, path and box fills).
class DcDamage : public WinGdiTest {
 protected:
  static constexpr int kW = 120, kH = 90;
  void SetUp() override {
    WinGdiTest::SetUp();
    ASSERT_NE(open(kW, kH), nullptr);
  }
  void scene() {
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    kxgl_set_color(GREEN);
    polygon({{5, 3}, {110, 10}, {100, 80}, {40, 70}, {8, 85}});
    kxgl_set_color(RED);
    polygon({{30, 20}, {70, 20}, {70, 44}, {30, 44}});
    kxgl_set_color(WHITE);
    kxgl_set_line_width(1.0f);
    for (int k = 0; k < 12; ++k) polyline({{2 + 9 * k, 1}, {117 - 7 * k, 88}});
    polyline({{0, 50}, {119, 47}});
    polyline({{60, 0}, {61, 89}});
    kxgl_define_line_style(5, 0xF0F0);
    kxgl_set_line_style(5);
    polyline({{3, 30}, {116, 61}});
    kxgl_set_line_style(0);
    kxgl_set_color(BLUE);
    kxgl_set_line_width(3.0f);
    polyline({{10, 60}, {50, 30}, {90, 75}}, true);
    kxgl_set_line_width(1.0f);
  }
  std::vector<gdi_color> pixels() {
    std::vector<gdi_color> p;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p.push_back(pixel(back(), x, y));
    return p;
  }
};

TEST_F(DcDamage, InsideTheDamageTheWholeDrawingsPixelsOutsideItTheOldOnes) {
  scene();
  const std::vector<gdi_color> whole = pixels();
  Kxgl_Damage damage{};
  damage.count = 3;
  damage.rects[0] = {17, 9, 43, 37, 1};
  damage.rects[1] = {58, 40, 101, 71, 1};
  damage.rects[2] = {0, 80, 6, 89, 1};
  kxgl_set_color(WHITE);
  kxgl_clear_back_buffer();
  kxgl_set_damage(&damage);
  back()->clear_dirty(back());
  scene();
  const Kxgl_Rect changed = back()->dirty;
  kxgl_set_damage(nullptr);
  const std::vector<gdi_color> limited = pixels();
  int inside = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      bool in = false;
      for (int i = 0; i < damage.count; ++i) {
        const Kxgl_Rect& r = damage.rects[i];
        in = in || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
      }
      inside += in;
      const size_t p = size_t(y) * kW + size_t(x);
      ASSERT_EQ(limited[p], in ? whole[p] : kWhite) << "x " << x << ", y " << y;
    }
  }
  EXPECT_GT(inside, 1500);
  // What was drawn stays inside the damage's bounds.
  EXPECT_TRUE(changed.valid);
  EXPECT_GE(changed.left, 0);
  EXPECT_LE(changed.right, 101);
  EXPECT_GE(changed.top, 9);
}

TEST_F(DcDamage, BoxesAreTrackedWhereTheDamageSkipsTheDrawing) {
  Kxgl_Damage damage{};
  damage.count = 1;
  damage.rects[0] = {0, 0, 9, 9, 1};
  kxgl_set_damage(&damage);
  Kxgl_Rect box{};
  Kxgl_Rect* outer = kxgl_track_boxes(&box);
  kxgl_set_color(RED);
  polyline({{50, 60}, {80, 62}});
  polygon({{30, 20}, {40, 20}, {40, 25}, {30, 25}});
  kxgl_track_boxes(outer);
  kxgl_set_damage(nullptr);
  EXPECT_EQ(count(back(), kRed), 0);
  ASSERT_TRUE(box.valid);
  EXPECT_EQ(box.left, 30);
  EXPECT_EQ(box.top, 20);
  EXPECT_GE(box.right, 80);
  EXPECT_GE(box.bottom, 62);
  EXPECT_LE(box.bottom, 64);
}

}  // namespace

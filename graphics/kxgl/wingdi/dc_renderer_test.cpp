#include "graphics/kxgl/wingdi/dc_renderer.h"

#include <vector>

#include "graphics/kxgl/pattern_table.h"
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
  kxgl_add_layer(1);
  kxgl_add_layer(2);
  // A layer that composes through its mask (every one after the first).
  Kxgl_Surface* layer = nullptr;
  for (Kxgl_Surface* l : renderer()->layers)
    if (l && !layer && l->kind == KXGL_SURFACE_LAYER && l->full_refresh) layer = l;
  ASSERT_NE(dc_surface_of(layer), nullptr);
  renderer()->current_surface = layer;
  Kxgl_Surface* mask = dc_surface_of(layer)->companion;
  ASSERT_NE(dc_surface_of(mask), nullptr);
  kxgl_set_color(GREEN);
  polygon({{2, 2}, {6, 2}, {6, 4}, {2, 4}});
  EXPECT_EQ(count(layer, kGreen), 5 * 3);
  EXPECT_EQ(count(mask, kWhite), 5 * 3);
  EXPECT_EQ(pixel(mask, 2, 2), kWhite);
  EXPECT_EQ(renderer()->state->color, colors()->device_color(colors(), GREEN));  // restored after the mask pass
}

}  // namespace

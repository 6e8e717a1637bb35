// The same scenes through WinGDI and through OpenGL: the pictures agree but
// for the edges of lines and fills. OpenGL's projection maps the viewport's
// width w onto w - 1 units (a stretch of up to one pixel at the far edge),
// WinGDI truncates coordinates to whole pixels and fills a polygon's
// outline pixels too, while OpenGL fills the pixels whose centres lie inside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"

namespace {

using ogl_test::OpenGlTest;
using ogl_test::Picture;

class OglAgainstWinGdi : public OpenGlTest {
 protected:
  // The scene drawn through each back-end on a black 160 x 120 buffer.
  void both(const std::function<void()>& scene, Picture* gdi, Picture* gl) {
    ASSERT_NE(open(160, 120, true, false), nullptr);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    scene();
    *gdi = ogl_test::read_gdi(driver_->back);
    TearDown();
    SetUp();
    ASSERT_TRUE(open_drawing(160, 120));
    scene();
    *gl = shot();
  }
};

void wide_lines() {
  kxgl_set_color(4);
  float y = 10;
  for (float width : {1.0f, 2.0f, 3.0f, 5.0f, 8.0f}) {
    kxgl_set_line_width(width);
    kxgl_begin_polyline();
    kxgl_add_point(10, y);
    kxgl_add_point(150, y);
    kxgl_end_polyline();
    y += 12;
  }
  kxgl_set_line_width(4.0f);
  kxgl_begin_closed_polyline();
  for (auto [x, yy] : {std::pair{20.0f, 80.0f}, {70.0f, 80.0f}, {70.0f, 110.0f}, {20.0f, 110.0f}}) kxgl_add_point(x, yy);
  kxgl_end_closed_polyline();
  kxgl_set_line_width(1.0f);
}

void fills() {
  kxgl_set_color(1);
  kxgl_begin_polygon();
  for (auto [x, y] : {std::pair{10.0f, 10.0f}, {80.0f, 10.0f}, {80.0f, 60.0f}, {10.0f, 60.0f}}) kxgl_add_point(x, y);
  kxgl_end_polygon();
  kxgl_set_color(2);
  kxgl_begin_polygon();
  for (int i = 0; i < 24; i++)
    kxgl_add_point(115 + 30 * std::cos(float(i) * 0.2618f), 70 + 30 * std::sin(float(i) * 0.2618f));
  kxgl_end_polygon();
  kxgl_set_color(3);
  kxgl_begin_polygon();
  for (auto [x, y] : {std::pair{20.0f, 75.0f}, {70.0f, 115.0f}, {20.0f, 115.0f}}) kxgl_add_point(x, y);
  kxgl_end_polygon();
}

void gauge() {
  // An instrument's frame: a filled dial, a rim, ticks rotated about the
  // centre and a needle.
  kxgl_set_color(3);
  kxgl_begin_polygon();
  for (int i = 0; i < 36; i++) kxgl_add_point(80 + 50 * std::cos(float(i) * 0.1745f), 60 + 50 * std::sin(float(i) * 0.1745f));
  kxgl_end_polygon();
  kxgl_set_color(4);
  kxgl_set_line_width(3.0f);
  kxgl_begin_closed_polyline();
  for (int i = 0; i < 36; i++) kxgl_add_point(80 + 50 * std::cos(float(i) * 0.1745f), 60 + 50 * std::sin(float(i) * 0.1745f));
  kxgl_end_closed_polyline();
  kxgl_set_line_width(1.0f);
  for (int tick = 0; tick < 12; tick++) {
    kxgl_push_matrix();
    kxgl_translate(80, 60, 0);
    kxgl_rotate(int16_t(tick * 300), 'z');
    kxgl_begin_polyline();
    kxgl_add_point(38, 0);
    kxgl_add_point(46, 0);
    kxgl_end_polyline();
    kxgl_pop_matrix();
  }
  kxgl_set_color(1);
  kxgl_begin_polygon();
  for (auto [x, y] : {std::pair{78.0f, 60.0f}, {82.0f, 60.0f}, {80.0f, 100.0f}}) kxgl_add_point(x, y);
  kxgl_end_polygon();
}

TEST_F(OglAgainstWinGdi, ScenesAgreeButForEdges) {
  // Measured 0.977 (wide lines), 0.992 (fills) and 0.981 (gauge). Wide
  // lines set one pixel down and left of their points gave 0.917.
  struct Case {
    const char* name;
    void (*scene)();
    double least;
  } cases[] = {{"wide lines", wide_lines, 0.97}, {"fills", fills, 0.99}, {"gauge", gauge, 0.98}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture gdi, gl;
    both(c.scene, &gdi, &gl);
    ASSERT_EQ(gdi.pixels.size(), gl.pixels.size());
    // Something was drawn in both.
    EXPECT_LT(ogl_test::count(gdi, kBlack), 160 * 120);
    EXPECT_LT(ogl_test::count(gl, kBlack), 160 * 120);
    const double share = ogl_test::share_alike(gdi, gl, 8);
    RecordProperty(c.name, std::to_string(share));
    printf("%s: %.4f of the pixels alike\n", c.name, share);
    EXPECT_GE(share, c.least);
    TearDown();
    SetUp();
  }
}

}  // namespace

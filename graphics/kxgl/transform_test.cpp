// The base renderer's point buffer, matrix stack and conversions, on a
// recording renderer whose matrix slots are the base ones.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/sin_cos.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

// Fixture that opens a 200 x 100 recording driver and keeps its current renderer; every test
// reaches the renderer only through its ops table and then reads its fields directly.
class Transform : public kxgl_test::SystemTest {
 protected:
  Kxgl_Renderer* r = nullptr;
  void SetUp() override {
    SystemTest::SetUp();
    ASSERT_NE(kxgl_record_open(200, 100), nullptr);
    r = kxgl_current_driver()->current_renderer;
    ASSERT_NE(r, nullptr);
  }
  void matrix(float* out) { r->ops->get_matrix(r, out); }
  // x and y are taken by value and transformed in place, so the caller's variables never change.
  std::pair<float, float> map(float x, float y) {
    r->ops->transform(r, &x, &y);
    return {x, y};
  }
};

// Point i is (i, -i), so a slot's source index can be read back from its coordinates; after 3
// points and then 497 more, slot 499 holds point 496 of the second batch.
std::vector<Kxgl_Point> points(int32_t count) {
  std::vector<Kxgl_Point> p(count);
  for (int32_t i = 0; i < count; i++) p[i] = {float(i), float(-i)};
  return p;
}

TEST_F(Transform, PointBufferGrowsInStepsOf500AndKeepsAFreePlace) {
  auto three = points(3), more = points(497);
  r->ops->add_vertices(r, three.data(), 3);
  EXPECT_EQ(r->point_capacity, 500);
  EXPECT_EQ(r->point_count, 3);
  // 3 + 497 = 500 points exactly fill 500 places, and because one place must stay free the
  // capacity steps to 1000.
  r->ops->add_vertices(r, more.data(), 497);  // 500 points need a 501st place
  EXPECT_EQ(r->point_capacity, 1000);
  EXPECT_EQ(r->point_count, 500);
  EXPECT_FLOAT_EQ(r->points[499].x, 496.0f);
  r->ops->begin_polygon(r);
  EXPECT_EQ(r->point_count, 0);
  EXPECT_EQ(r->point_capacity, 1000);
}

// One batch of 1200 points is past two steps of 500, so the capacity goes to 1500 and every point
// is kept.
TEST_F(Transform, ALargePrimitiveGrowsTheBufferInsteadOfLosingItsPoints) {
  auto many = points(1200);
  r->ops->add_vertices(r, many.data(), 1200);
  EXPECT_EQ(r->point_count, 1200);
  EXPECT_EQ(r->point_capacity, 1500);
  EXPECT_FLOAT_EQ(r->points[1199].y, -1199.0f);
}

// The start index and its keep flag are set by hand; beginning any primitive must zero both.
TEST_F(Transform, BeginResetsAKeptStartIndex) {
  auto p = points(4);
  r->ops->add_vertices(r, p.data(), 4);
  r->point_start = 2;
  r->keep_start = 1;
  r->ops->begin_polyline(r);
  EXPECT_EQ(r->point_start, 0);
  EXPECT_EQ(r->keep_start, 0);
}

TEST_F(Transform, PushAndPopBeyondTheFirstSixteenMatrices) {
  float before[16], after[16];
  r->ops->translate(r, 3, 4, 0);
  matrix(before);
  for (int i = 0; i < 40; i++) {
    r->ops->push_matrix(r);
    r->ops->scale(r, 2, 2, 1);
  }
  // 40 pushes keep the current matrix plus 40 saved ones, so at least 41 places.
  EXPECT_GE(r->state->matrix_capacity, 41);
  for (int i = 0; i < 41; i++) r->ops->pop_matrix(r);  // the last pop is ignored
  matrix(after);
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(after[i], before[i]) << i;
}

// Device = (world - near edge) * viewport size / window size + viewport origin - 0.5; case three
// gives x (0 + 1) * 100 / 2 + 10 - 0.5 = 59.5 and y (0 + 1) * 50 / 2 + 20 - 0.5 = 44.5, and a
// reversed window gives a negative scale.
TEST_F(Transform, WorldWindowMapsOntoTheViewport) {
  struct {
    int32_t vx, vy, vw, vh;
    float x0, x1, y0, y1;
    float wx, wy, dx, dy;
  } const cases[] = {
      {0, 0, 200, 100, 0, 100, 0, 50, 50, 25, 99.5f, 49.5f},    // scale 2 both ways
      {0, 0, 200, 100, 0, 100, 0, 50, 0, 0, -0.5f, -0.5f},
      {10, 20, 100, 50, -1, 1, -1, 1, 0, 0, 59.5f, 44.5f},      // centre of the viewport
      {10, 20, 100, 50, -1, 1, -1, 1, 1, 1, 109.5f, 69.5f},
      {0, 0, 200, 100, 100, 0, 0, 50, 100, 0, -0.5f, -0.5f},    // x reversed
  };
  for (const auto& c : cases) {
    r->ops->set_viewport(r, c.vx, c.vy, c.vw, c.vh);
    r->ops->set_world_window(r, c.x0, c.x1, c.y0, c.y1);
    auto [x, y] = map(c.wx, c.wy);
    EXPECT_FLOAT_EQ(x, c.dx) << c.vx << " " << c.wx;
    EXPECT_FLOAT_EQ(y, c.dy) << c.vx << " " << c.wy;
    float back_x = x, back_y = y;
    // Each device point must come back to its world point within 1e-4.
    r->ops->inverse_transform(r, &back_x, &back_y);
    EXPECT_NEAR(back_x, c.wx, 1e-4) << c.vx;
    EXPECT_NEAR(back_y, c.wy, 1e-4) << c.vx;
  }
}

TEST_F(Transform, NormalisedCoordinatesGoThroughTheDeviceMapping) {
  r->state->normalised = 1;
  r->ops->set_viewport(r, 10, 20, 100, 50);
  r->ops->set_world_window(r, 0, 10, 0, 10);
  auto [nx, ny] = map(10, 0);  // the window's corner is (1, -1)
  EXPECT_FLOAT_EQ(nx, 1.0f);
  EXPECT_FLOAT_EQ(ny, -1.0f);
  // world_to_device skips the -0.5 step: x 10 of a 0..10 window over a 100 wide viewport at 10
  // gives 10 / 10 * 100 + 10 = 110.
  float x = 10, y = 0;
  r->ops->world_to_device(r, &x, &y);
  EXPECT_FLOAT_EQ(x, 110.0f);
  EXPECT_FLOAT_EQ(y, 20.0f);
  r->ops->device_to_world(r, &x, &y);
  EXPECT_NEAR(x, 10.0f, 1e-5);
  EXPECT_NEAR(y, 0.0f, 1e-5);
}

TEST_F(Transform, RotationOfAQuarterTurnIsExact) {
  r->ops->load_identity(r);
  // Angles are in tenths of a degree, so 900 is a quarter turn; exact equality holds because the
  // sine and cosine of quarter turns are exact.
  r->ops->rotate(r, 900, 'z');
  float m[16];
  matrix(m);
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[1], 1.0f);
  EXPECT_EQ(m[4], -1.0f);
  EXPECT_EQ(m[5], 0.0f);
  auto [x, y] = map(1, 0);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 1.0f);
  r->ops->rotate(r, 0, 'z');  // nothing
  r->ops->rotate(r, -900, 'x');  // the axis is not used: back to the identity
  matrix(m);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);
}

TEST_F(Transform, MultiplyAppliesTheArgumentFirst) {
  r->ops->load_identity(r);
  r->ops->translate(r, 10, 0, 0);
  const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The argument is applied before the earlier translate: (1, 1) scales to (2, 2) and then moves
  // to (12, 2).
  r->ops->multiply_matrix(r, scale2);
  auto [x, y] = map(1, 1);
  EXPECT_FLOAT_EQ(x, 12.0f);
  EXPECT_FLOAT_EQ(y, 2.0f);
}

// m0 * m5 - m1 * m4 is 0 in both cases; with translation (5, 6) and point (7, 8) the result must
// still be exactly the listed pair.
TEST(KxglMatrix, InversePointOfDegenerateMatrices) {
  struct {
    float m0, m1, m4, m5;
    float x, y;
  } const cases[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};
  for (const auto& c : cases) {
    float m[16] = {c.m0, c.m1, 0, 0, c.m4, c.m5, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    float x, y;
    kxgl_matrix_inverse_point(&x, &y, m, 7, 8);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

}  // namespace

namespace {

TEST(KxglSinCos, QuarterTurnsAreExactForAnyAngle) {
  struct {
    int32_t tenths;
    float sine, cosine;
  } const cases[] = {{0, 0, 1}, {900, 1, 0}, {-900, -1, 0}, {1800, 0, -1}, {2700, -1, 0}, {4500, 1, 0}, {-3600, 0, 1}};
  for (const auto& c : cases) {
    // Both outputs start at 9, so an output that is never written fails the check.
    float s = 9, co = 9;
    kxgl_sin_cos(c.tenths, &s, &co);
    EXPECT_EQ(s, c.sine) << c.tenths;
    // The cosine is compared by size and by sign apart, so 0 and -0 both pass where 0 is expected.
    EXPECT_EQ(std::fabs(co), std::fabs(c.cosine)) << c.tenths;
    EXPECT_EQ(std::signbit(co) && co != 0, c.cosine < 0) << c.tenths;
  }
  float s, co;
  // 3900 tenths is 390 degrees, the same as 30, whose sine is 0.5.
  kxgl_sin_cos(300 + 3600, &s, &co);
  EXPECT_FLOAT_EQ(s, 0.5f);
  // A null cosine pointer is accepted and the sine is still written.
  kxgl_sin_cos(-300, &s, nullptr);
  EXPECT_FLOAT_EQ(s, -0.5f);
}

}  // namespace

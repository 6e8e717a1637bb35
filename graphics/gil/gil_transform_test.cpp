/*
 * Tests the transform functions against a recording driver of 200 by 100 pixels. Each test starts
 * from the identity matrix with an empty log, calls the KX_prim functions, and checks either the
 * logged library calls of chosen slots or the numbers read back through the same functions. Tests
 * that change the clip do so through the fixture's clip helper, which pushes through
 * KX_prim_begin_viewport, and end with KX_prim_end_viewport so that every push is balanced.
 */
#include <gtest/gtest.h>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"

namespace {

using gil_test::Lines;

bool same(const Matrix_2D& a, const Matrix_2D& b) { return KX_prim_matrix_equal(&a, &b) == 1; }

class GilTransform : public gil_test::GilTest {
 protected:
  void SetUp() override {
    GilTest::SetUp();
    open(200, 100);
    // The driver opens with its world window loaded; these tests start from
    // the identity.
    KX_prim_load_identity();
    kxgl_record_clear();
  }
  // Pushes clip and matrix through KX_prim_begin_viewport, then replaces the clip; callers must
  // end with KX_prim_end_viewport.
  static Pixel_Rect clip(int16_t x1, int16_t x2, int16_t y1, int16_t y2) {
    KX_prim_begin_viewport(nullptr, nullptr);
    kxgl_set_clip(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    return {x1, x2, y1, y2};
  }
};

// Only the restore variant logs a rotation for angle 0; 122 is the code of 'z' in the log.
TEST_F(GilTransform, StepsReachTheMatrixSlotsAsTheCallersCombineThem) {
  KX_prim_rotate(0);
  KX_prim_restore_rotate(0);
  KX_prim_push_translate_scale(1, 2, 3, 4);
  KX_prim_push_rotate_scale(450, 2, 2);
  KX_prim_restore_translate(5, 6);
  KX_prim_restore_scale(7, 8);
  KX_prim_push_scale(0.5f, 0.25f);
  EXPECT_EQ(gil_test::GilTest::calls({"push_matrix", "pop_matrix", "translate", "scale", "rotate"}),
            (Lines{"pop_matrix()", "push_matrix()", "rotate(0, 122)",  // restore_rotate(0) still rotates
                   "push_matrix()", "translate(1, 2, 0)", "scale(3, 4, 1)",
                   "push_matrix()", "rotate(450, 122)", "scale(2, 2, 1)",
                   "pop_matrix()", "push_matrix()", "translate(5, 6, 0)",
                   "pop_matrix()", "push_matrix()", "scale(7, 8, 1)",
                   "push_matrix()", "scale(0.5, 0.25, 1)"}));
}

TEST_F(GilTransform, AffineMatricesGoInAndOutOfTheLibraryForm) {
  const Matrix_2D m = {2, 0, 0, 3, 5, 7};
  KX_prim_push_load_matrix(&m);
  float x = 1, y = 1;
  // (1, 1) under {2, 0, 0, 3, 5, 7} is (2 + 5, 3 + 7).
  KX_prim_transform_point(&x, &y);
  EXPECT_FLOAT_EQ(x, 7);
  EXPECT_FLOAT_EQ(y, 10);
  const Matrix_2D shear = {1, 0.5f, 0.25f, 1, 0, 0};
  KX_prim_mult_matrix(&shear);
  KX_prim_mult_matrix(nullptr);
  Matrix_2D got;
  KX_prim_get_matrix(&got);
  EXPECT_FLOAT_EQ(got.a, 2);
  EXPECT_FLOAT_EQ(got.b, 1.5f);
  EXPECT_FLOAT_EQ(got.c, 0.5f);
  EXPECT_FLOAT_EQ(got.d, 3);
  EXPECT_FLOAT_EQ(got.tx, 5);
  EXPECT_FLOAT_EQ(got.ty, 7);
  KX_prim_get_matrix(nullptr);
  // The pop brings back the identity that the fixture loaded.
  KX_prim_pop_matrix();
  KX_prim_save_matrix(&got);
  EXPECT_TRUE(same(got, Matrix_2D{1, 0, 0, 1, 0, 0}));
  // The library form has elements 0, 1, 4, 5, 12, 13 and a 1 in 15.
  kxgl_record_clear();
  KX_prim_push_load_matrix(&m);
  EXPECT_EQ(gil_test::GilTest::calls({"load_matrix"}),
            (Lines{"load_matrix(2 0 0 0 0 3 0 0 0 0 0 0 5 7 0 1)"}));
}

TEST_F(GilTransform, MatrixEquality) {
  Matrix_2D a = {1, 2, 3, 4, 5, 6};
  Matrix_2D b = a;
  EXPECT_EQ(KX_prim_matrix_equal(&a, &a), 1);
  EXPECT_EQ(KX_prim_matrix_equal(&a, &b), 1);
  b.tx = 5.5f;
  // Equality is exact, so tx 5 against 5.5 is unequal.
  EXPECT_EQ(KX_prim_matrix_equal(&a, &b), 0);
  EXPECT_EQ(KX_prim_matrix_equal(&a, nullptr), 0);
}

TEST_F(GilTransform, ViewportsArePixelRectanglesWithInclusiveBounds) {
  KX_prim_set_viewport(10, 109, 20, 69);
  // Inclusive 10..109 is a width of 100 and 20..69 a height of 50.
  EXPECT_EQ(gil_test::GilTest::calls({"set_viewport"}), (Lines{"set_viewport(10, 20, 100, 50)"}));
  Pixel_Rect r{};
  KX_prim_get_viewport(&r);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.x2, 109);
  EXPECT_EQ(r.y1, 20);
  EXPECT_EQ(r.y2, 69);
  KX_prim_get_viewport(nullptr);
}

TEST_F(GilTransform, WorldWindowFillsTheViewport) {
  KX_prim_set_viewport(0, 199, 0, 99);
  KX_prim_set_world_window(-1, 1, -1, 1);
  float x = 1, y = 1;
  KX_prim_project_point(&x, &y);
  // The library maps the window's edges half a pixel outside the centres
  // of the viewport's edge pixels.
  EXPECT_FLOAT_EQ(x, 199.5f);
  EXPECT_FLOAT_EQ(y, 99.5f);
  // Unprojecting reverses the mapping back to the window's corner.
  KX_prim_unproject_point(&x, &y);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
}

TEST_F(GilTransform, MappingAWindowOntoARectangleScalesEachAxisApart) {
  KX_prim_map_window_to_rect(0, 100, 0, 50, -1, 1, -1, 1);
  float x = 1, y = 1;
  KX_prim_transform_point(&x, &y);
  // Source -1..1 onto 0..100 and 0..50 scales x by 50 and y by 25.
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 50);
  x = 0, y = 0;
  KX_prim_transform_point(&x, &y);
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 25);
}

TEST_F(GilTransform, FittingToAnAspectWidensOrHeightensThenAddsTheMargin) {
  struct Case {
    float reference[4], rect[4], margin, expected[4];
  };
  // First case: aspect 0.5 and a square (h/w 1) is widened by (20 - 10) / 2 = 5. Second: aspect 1
  // and h/w 0.4 is heightened by (10 - 4) / 2 = 3. Third: a square already fits, and 0.1 of 10
  // adds 1.
  const Case cases[] = {
      // Reference 2:1 (h/w = 0.5); a square is taller, so it is widened.
      {{0, 2, 0, 1}, {0, 10, 0, 10}, 0, {-5, 15, 0, 10}},
      // A flat rectangle is heightened to the reference.
      {{0, 1, 0, 1}, {0, 10, 0, 4}, 0, {0, 10, -3, 7}},
      // The margin counts on the rectangle as given.
      {{0, 1, 0, 1}, {0, 10, 0, 10}, 0.1f, {-1, 11, -1, 11}},
  };
  for (const Case& c : cases) {
    float out[4];
    KX_prim_fit_rect_aspect(c.reference[0], c.reference[1], c.reference[2], c.reference[3], c.rect[0], c.rect[1],
                            c.rect[2], c.rect[3], c.margin, out);
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << k;
  }
}

TEST_F(GilTransform, BoxesProjectToPixelsRoundedInwardsAndClampedToTheClip) {
  struct Case {
    float box[4];
    Pixel_Rect clip;
    Pixel_Rect expected;
    uint8_t non_empty;
  };
  // Ceiling of 10.2 is 11, floor of 30.5 is 30, ceiling of 20.7 is 21. In the thin case, ceiling
  // 11 passes floor 10, so the box is empty. Values of ±1e9 are held to 16 bits, then to the clip
  // 5..60 by 6..70.
  const Case cases[] = {
      {{10.2f, 30.5f, 20.7f, 40.0f}, {0, 199, 0, 99}, {11, 30, 21, 40}, 1},
      {{10.2f, 30.5f, 20.7f, 40.0f}, {0, 25, 0, 99}, {11, 25, 21, 40}, 1},
      // Wholly outside: clamped onto the clip's border, empty but visible.
      {{150, 180, 10, 20}, {0, 99, 0, 99}, {99, 99, 10, 20}, 0},
      // Thinner than a pixel: empty.
      {{10.2f, 10.8f, 5, 50}, {0, 199, 0, 99}, {11, 10, 5, 50}, 0},
      // Far beyond 16 bits: held to the clip, not wrapped.
      {{-1e9f, 1e9f, -1e9f, 1e9f}, {5, 60, 6, 70}, {5, 60, 6, 70}, 1},
  };
  for (const Case& c : cases) {
    clip(c.clip.x1, c.clip.x2, c.clip.y1, c.clip.y2);
    Pixel_Rect r{};
    // Nine stands in as a value neither output should keep, so the writes show.
    uint8_t non_empty = 9, visible = 9;
    KX_prim_project_box_clipped(c.box[0], c.box[1], c.box[2], c.box[3], &r, &non_empty, &visible);
    EXPECT_EQ(r.x1, c.expected.x1);
    EXPECT_EQ(r.x2, c.expected.x2);
    EXPECT_EQ(r.y1, c.expected.y1);
    EXPECT_EQ(r.y2, c.expected.y2);
    EXPECT_EQ(non_empty, c.non_empty);
    EXPECT_EQ(visible, 1);
    KX_prim_end_viewport();
  }
}

TEST_F(GilTransform, ComputedViewportKeepsTheMatrixForDrawingTheContentsLater) {
  KX_prim_translate(10, 20);
  KX_prim_scale(2, 2);
  Pixel_Rect r{};
  uint8_t non_empty = 0;
  Matrix_2D saved{};
  // (0, 0) goes to (10, 20) and (10, 5) to (30, 30) under translate then scale by 2.
  KX_prim_compute_viewport(0, 10, 0, 5, &r, &non_empty, &saved);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.x2, 30);
  EXPECT_EQ(r.y1, 20);
  EXPECT_EQ(r.y2, 30);
  EXPECT_EQ(non_empty, 1);
  EXPECT_TRUE(same(saved, Matrix_2D{2, 0, 0, 2, 10, 20}));

  // Later the contents draw inside the rectangle under the saved matrix.
  KX_prim_load_identity();
  kxgl_record_clear();
  KX_prim_begin_viewport(&r, &saved);
  Pixel_Rect clip_now{};
  uint8_t ignored;
  // The clip set from the saved rectangle holds the huge box to x 10..30.
  KX_prim_project_box_clipped(-100, 100, -100, 100, &clip_now, &ignored, nullptr);
  EXPECT_EQ(clip_now.x1, 10);
  EXPECT_EQ(clip_now.x2, 30);
  KX_prim_end_viewport();
  // The clip is popped first, which logs the restored clip of the whole 200 by 100 driver, then
  // the matrix.
  EXPECT_EQ(gil_test::GilTest::calls({"push_clip", "set_clip", "pop_clip", "push_matrix", "pop_matrix"}),
            (Lines{"push_clip()", "set_clip(10, 20, 21, 11)", "push_matrix()", "pop_clip()",
                   "set_clip(0, 0, 200, 100)", "pop_matrix()"}));
}

TEST_F(GilTransform, ClipBoxInModelCoordinates) {
  clip(20, 59, 10, 29);
  KX_prim_translate(10, 10);
  KX_prim_scale(2, 4);
  float x1, x2, y1, y2;
  KX_prim_get_clip_box(&x1, &x2, &y1, &y2);
  // Inverting translate 10 and scale 2 by 4: x (20 - 10) / 2 = 5 and (59 - 10) / 2 = 24.5; y (10 -
  // 10) / 4 = 0 and (29 - 10) / 4 = 4.75.
  EXPECT_FLOAT_EQ(x1, 5);
  EXPECT_FLOAT_EQ(x2, 24.5f);
  EXPECT_FLOAT_EQ(y1, 0);
  EXPECT_FLOAT_EQ(y2, 4.75f);
  KX_prim_end_viewport();
}

TEST_F(GilTransform, PointsProjectedWithAGivenMatrixAndViewportLeaveTheCurrentOnesAlone) {
  KX_prim_set_viewport(0, 199, 0, 99);
  const Matrix_2D m = {2, 0, 0, 2, 1, 1};
  const Pixel_Rect viewport = {50, 149, 0, 99};
  float x = 3, y = 4;
  KX_prim_project_point_with(&x, &y, &m, nullptr);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  KX_prim_project_point_with(&x, &y, &m, &viewport);
  EXPECT_FLOAT_EQ(x, 7);
  EXPECT_FLOAT_EQ(y, 9);
  Pixel_Rect now{};
  KX_prim_get_viewport(&now);
  EXPECT_EQ(now.x1, 0);
  Matrix_2D current{};
  KX_prim_get_matrix(&current);
  EXPECT_TRUE(same(current, Matrix_2D{1, 0, 0, 1, 0, 0}));

  x = 7, y = 9;
  // The inverse of m maps (7, 9) to ((7 - 1) / 2, (9 - 1) / 2).
  KX_prim_untransform_point_by(&x, &y, &m);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 4);
  KX_prim_transform_point_by(&x, &y, &m);
  EXPECT_FLOAT_EQ(x, 7);
  EXPECT_FLOAT_EQ(y, 9);
}

TEST_F(GilTransform, BoxesUnderRotationBecomeTheBoundingBoxOfTheirCorners) {
  KX_prim_rotate(900);
  float x1 = 0, x2 = 10, y1 = 0, y2 = 5;
  KX_prim_transform_box(&x1, &x2, &y1, &y2);
  // A quarter turn maps corner (10, 0) to (0, 10) and (0, 5) to (-5, 0); the tolerance absorbs
  // rounding in the rotation.
  EXPECT_NEAR(x1, -5, 1e-4);
  EXPECT_NEAR(x2, 0, 1e-4);
  EXPECT_NEAR(y1, 0, 1e-4);
  EXPECT_NEAR(y2, 10, 1e-4);
}

TEST_F(GilTransform, ResetsBringBackTheIdentity) {
  // The switch has no effect, so get_mmode stays 0.
  KX_prim_set_mmode(1);
  EXPECT_EQ(KX_prim_get_mmode(), 0);
  KX_prim_translate(4, 4);
  KX_prim_reset_matrices();
  Matrix_2D m{};
  KX_prim_get_matrix(&m);
  EXPECT_TRUE(same(m, Matrix_2D{1, 0, 0, 1, 0, 0}));
  KX_prim_translate(4, 4);
  KX_prim_reset_projection();
  KX_prim_get_matrix(&m);
  EXPECT_TRUE(same(m, Matrix_2D{1, 0, 0, 1, 0, 0}));
}

TEST_F(GilTransform, WithoutADriverNothingMoves) {
  kxgl_clear_current_driver();
  float x = 3, y = 4;
  KX_prim_project_point(&x, &y);
  KX_prim_translate(1, 1);
  Matrix_2D m{9, 9, 9, 9, 9, 9};
  // With no driver the read leaves the preset identity over the nines, and the point is not moved.
  KX_prim_get_matrix(&m);
  EXPECT_TRUE(same(m, Matrix_2D{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

}  // namespace

/*
 * Tests the geometry services. They cover sine and cosine of tenths of a degree, the wrapping of
 * degrees into tenths, and the guarded collector operations with their once-only warnings. They
 * also cover the transform queue, seen through the lamp object of a test panel, and the root CRT's
 * pan, zoom and real size, seen through the hooks and the drawing log.
 */
#include "display/model/geometry.h"

#include <climits>
#include <cmath>

#include "display/model/attr_override.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

using Geometry = DisplayTest;

TEST_F(Geometry, SineAndCosineComeFromTheQuarterTable) {
  const struct {
    int32_t a;
    float sine, cosine;
  } cases[] = {{0, 0, 1}, {900, 1, 0}, {-900, -1, 0}, {2700, -1, 0}, {1800, 0, -1}, {-1800, 0, -1}, {450, M_SQRT1_2, M_SQRT1_2}};
  for (const auto& c : cases) {
    float s = 9, co = 9;
    KX_sin_cos(c.a, &s, &co);
    EXPECT_NEAR(s, c.sine, 1e-6) << c.a;
    EXPECT_NEAR(co, c.cosine, 1e-6) << c.a;
  }
  // Each angle must agree with the same angle one turn later and with std::sin and std::cos of a
  // times pi over 1800.
  for (int32_t a : {1, 123, 899, 1799, 2701, 3599, -1, -1234}) {
    float s1, c1, s2, c2;
    KX_sin_cos(a, &s1, &c1);
    KX_sin_cos(a + 3600, &s2, &c2);
    EXPECT_NEAR(s1, s2, 1e-6) << a;
    EXPECT_NEAR(c1, c2, 1e-6) << a;
    EXPECT_NEAR(s1, std::sin(a * M_PI / 1800), 1e-6) << a;
    EXPECT_NEAR(c1, std::cos(a * M_PI / 1800), 1e-6) << a;
  }
  float s = 0;
  // A null cosine pointer is accepted.
  KX_sin_cos(900, &s, nullptr);
  EXPECT_EQ(s, 1.0f);
}

TEST_F(Geometry, DegreesBecomeTenthsInOneTurn) {
  EXPECT_EQ(KX_degrees_to_tenths(-90), 2700);
  EXPECT_EQ(KX_degrees_to_tenths(370), 100);
  EXPECT_EQ(KX_degrees_to_tenths(-30), 3300);
  EXPECT_EQ(KX_degrees_to_tenths(725), 50);
  EXPECT_EQ(KX_degrees_to_tenths(NAN), 0);
}

TEST_F(Geometry, GuardedCollectorOperationsWarnOnce) {
  KX_reset_collector_warnings();
  EXPECT_EQ(KX_coll_divide(1, 0), 0.0f);
  EXPECT_EQ(KX_coll_divide(1, 0), 0.0f);
  EXPECT_EQ(KX_coll_log10(0), 0.0f);
  EXPECT_EQ(KX_coll_sqrt(-1), 0.0f);
  EXPECT_EQ(KX_coll_imod(5, 0.5f), 0.0f) << "0.5 truncates to 0";
  // Five calls yield four errors, because the second division by zero is silent.
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "Warning, attempted division by 0.0 in a collector expression.\n");
  EXPECT_EQ(errors[3], "Warning, attempted integer division by 0 in a collector expression.\n");
  EXPECT_EQ(KX_coll_divide(6, 4), 1.5f);
  EXPECT_EQ(KX_coll_log10(100), 2.0f);
  EXPECT_EQ(KX_coll_sqrt(9), 3.0f);
  // 7.9 and 3.2 truncate to 7 and 3, which gives 1. -7 % 3 keeps the dividend's sign, which gives
  // -1.
  EXPECT_EQ(KX_coll_imod(7.9f, 3.2f), 1.0f);
  EXPECT_EQ(KX_coll_imod(-7, 3), -1.0f);
  EXPECT_EQ(KX_coll_imod(static_cast<float>(INT_MIN), -1), 0.0f);
  // 1e20 saturates to INT_MAX before the remainder is taken.
  EXPECT_EQ(KX_coll_imod(1e20f, 3), static_cast<float>(INT_MAX % 3)) << "out of range saturates";
}

class TransformQueue : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The redraw first clears the panel, so later dirty flags come only from the test's own steps.
    redraw(root);
  }
  void queue(gobject* o, uint32_t code, float a, float b = 0, float c = 0) {
    const float v[3] = {a, b, c};
    KX_queue_transform(o, code, v);
  }
  // Where the lamp's matrix takes a point.
  std::pair<float, float> lamp_maps(float x, float y) {
    // The matrix maps (x, y) to (a x + c y + tx, b x + d y + ty).
    const Matrix_2D& m = *p->lamp.overrides->matrix;
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
  }
};

TEST_F(TransformQueue, StepsComposeIntoOneMatrixInQueueOrder) {
  ASSERT_EQ(p->lamp.transform_anchor, nullptr);
  queue(&p->lamp, KX_QUEUE_SCALE_X, 2);
  queue(&p->lamp, KX_QUEUE_ROTATE, 90);
  queue(&p->lamp, KX_QUEUE_TRANSLATE_X, 10);
  // The lamp already owns the queue, so the needle's step is not recorded.
  queue(&p->needle, KX_QUEUE_TRANSLATE_Y, 99);  // another object waits
  KX_apply_transforms(&p->needle);
  EXPECT_EQ(p->needle.overrides, nullptr);
  KX_apply_transforms(&p->lamp);
  ASSERT_NE(p->lamp.overrides, nullptr);
  ASSERT_NE(p->lamp.overrides->matrix, nullptr);
  const auto [x, y] = lamp_maps(1, 0);  // scaled to (2, 0), turned to (0, 2), moved
  EXPECT_NEAR(x, 10, 1e-5);
  EXPECT_NEAR(y, 2, 1e-5);
  EXPECT_EQ(p->lamp.transform_anchor, &p->lamp);
  EXPECT_TRUE(p->lamp.draw_flags & KX_DRAW_FULL_UPDATE);
  // The same steps again give the same matrix: no redraw.
  redraw(root);
  queue(&p->lamp, KX_QUEUE_SCALE_X, 2);
  queue(&p->lamp, KX_QUEUE_ROTATE, 90);
  queue(&p->lamp, KX_QUEUE_TRANSLATE_X, 10);
  KX_apply_transforms(&p->lamp);
  // The same matrix leaves the lamp clean after the redraw.
  EXPECT_EQ(p->lamp.dirty, 0u);
}

TEST_F(TransformQueue, RotationsTurnAboutTheOrigin) {
  lamp_desc.head.origin_x = 15;
  lamp_desc.head.origin_y = 15;
  queue(&p->lamp, KX_QUEUE_ROTATE, 90);
  KX_apply_transforms(&p->lamp);
  // The origin is restored once the matrix is built; only that matrix is read afterwards.
  lamp_desc.head.origin_x = lamp_desc.head.origin_y = 0;
  const auto [x, y] = lamp_maps(16, 15);
  EXPECT_NEAR(x, 15, 1e-5);
  EXPECT_NEAR(y, 16, 1e-5);
}

TEST_F(TransformQueue, TheQueueHoldsTwentyStepsOfAnyKind) {
  // Twenty-one unit steps reach a limit of twenty, so the translation is 20.
  for (int i = 0; i < 21; ++i) queue(&p->lamp, KX_QUEUE_TRANSLATE_X, 1);
  KX_apply_transforms(&p->lamp);
  EXPECT_NEAR(lamp_maps(0, 0).first, 20, 1e-5) << "the 21st step is ignored";
  // Twenty steps of three values each fit, and keep their own values.
  for (int i = 0; i < 20; ++i) queue(&p->lamp, KX_QUEUE_TRANSLATE_Y_DMS, 0, 1, 30);
  queue(&p->lamp, KX_QUEUE_TRANSLATE_X_DMS, 0, 0, 5);
  KX_apply_transforms(&p->lamp);
  // Each Y step is 0 degrees 1 minute 30 seconds, or 90 units, so 20 of them make 1800. The
  // twenty-first step, in X, is not recorded.
  EXPECT_NEAR(lamp_maps(0, 0).second, 20 * 90, 1e-3);
  // Steps of other kinds behind degrees-minutes-seconds ones do not count.
  queue(&p->lamp, KX_QUEUE_TRANSLATE_X_DMS, 0, 1, 0);
  queue(&p->lamp, KX_QUEUE_TRANSLATE_X, 500);
  KX_apply_transforms(&p->lamp);
  // 0 degrees 1 minute 0 seconds gives 60. The 500 step is skipped because the queue began with a
  // degrees-minutes-seconds step.
  EXPECT_NEAR(lamp_maps(0, 0).first, 60, 1e-5);
}

TEST_F(Geometry, RootPanZoomAndRealSize) {
  static float last_zoom = 0;
  static int last_real_size = -1;
  KX_set_zoom_hooks([](float z) { last_zoom = z; }, [](int on) { last_real_size = on; });
  // From zoom 1, adding -5 gives -4, which is raised to 0.1, so the hook gets 10 percent.
  KX_zoom_root_crt(-5, false);
  EXPECT_FLOAT_EQ(root->window->zoom, 0.1f);
  EXPECT_FLOAT_EQ(last_zoom, 10.0f);
  KX_zoom_root_crt(2, true);
  // With a design size of 1000 each way, a pan of 0.1 and -0.2 gives 100 and -200.
  KX_pan_root_crt(0.1f, -0.2f);
  EXPECT_FLOAT_EQ(root->window->pan_x, 100);
  EXPECT_FLOAT_EQ(root->window->pan_y, -200);
  clear_drawing_log();
  redraw(root);
  // At zoom 2 the shown width is 500, half of the design width of 1000, shifted by the pan.
  EXPECT_EQ(drawing_log({"set_world_window"}), std::vector<std::string>{"set_world_window(350, 850, 50, 550)"});
  KX_reset_pan_zoom_root_crt();
  EXPECT_FLOAT_EQ(last_zoom, 100.0f);
  EXPECT_EQ(last_real_size, 0);
  EXPECT_FLOAT_EQ(root->window->pan_x, 0);

  KX_set_real_size_root_crt(true);
  EXPECT_EQ(root->window->real_size, 0) << "no FOREGROUND frame yet";
  panel_desc.fit = 0;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_desc.fit = 1;
  EXPECT_FLOAT_EQ(root->window->real_size_ratio, 10.0f);
  EXPECT_FLOAT_EQ(root->foreground_window[0], -450.0f) << "one frame unit shown as one design unit";
  // The ratio is 10, outside (0,1], so the zoom is kept while real size turns on.
  KX_set_real_size_root_crt(true);
  EXPECT_EQ(root->window->real_size, 1);
  EXPECT_EQ(last_real_size, 1);
  EXPECT_EQ(root->repaint_layers, ~0u);
  // The hooks are cleared because their lambdas write this test's statics.
  KX_set_zoom_hooks(nullptr, nullptr);
}

}  // namespace

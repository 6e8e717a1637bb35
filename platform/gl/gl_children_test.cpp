// Child rectangles on a window that OpenGL draws, read back from OSMesa's
// memory. Every test first checks that a pixel it draws changes: a process
// whose gl* entry points cannot reach OSMesa's contexts draws nothing.
#include "platform/gl/gl_api.h"
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/win/win_test_support.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kGrey = 0x202020, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Top row red, green; bottom row green, red: blue-green-red pixels, bottom
// row first, each row padded to 8 bytes.
const uint8_t kQuarters[16] = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
const uint8_t kOneBlue[4] = {255, 0, 0, 0};

glp_drawable* painting = nullptr;
int paints = 0;

void clear(uint32_t rgb) {
  glClearColor(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The window paints as a display drawing through OpenGL does: its whole
// picture, then a swap that keeps it while rectangles are shown.
win_result gl_proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  if (message == WIN_PAINT && painting != nullptr) {
    ++paints;
    clear(kGrey);
    glp_swap_buffers(painting, glp_shows_children(painting));
    return 0;
  }
  return win_def_window_proc(w, message, wparam, lparam);
}

// The current context's buffer, 0x00RRGGBB, rows from the top.
std::vector<uint32_t> read_gl() {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFinish();
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> px(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* q = &rgba[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
      px[size_t(y) * kWidth + size_t(x)] = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
    }
  return px;
}

uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * kWidth + size_t(x)]; }

int count_not(const std::vector<uint32_t>& px, uint32_t colour) {
  int n = 0;
  for (uint32_t v : px) n += v != colour;
  return n;
}

struct point_colour {
  int x, y;
  uint32_t colour;
};

class GlChildren : public ::testing::Test {
 protected:
  void SetUp() override {
    static const win_class cls{"GlChildrenWindow", 0, gl_proc, 0, 0, WIN_BRUSH_BLACK, nullptr};
    window_ = win_offscreen_test_window(&cls, "gl children", kWidth, kHeight);
    ASSERT_NE(window_, nullptr);
    win_show_window(window_, WIN_SW_SHOW);
    win_pump_pending();
    drawable_ = glp_open_drawable(window_);
    ASSERT_NE(drawable_, nullptr);
    const glp_pixel_format format{1, 1, 24, 8};
    ASSERT_TRUE(glp_set_pixel_format(drawable_, glp_choose_pixel_format(drawable_, &format), &format));
    context_ = glp_create_context(drawable_, nullptr);
    ASSERT_NE(context_, nullptr) << glp_last_error();
    ASSERT_TRUE(glp_make_current(drawable_, context_));
    clear(kWhite);
    ASSERT_EQ(at(read_gl(), 0, 0), kWhite);
    painting = drawable_;
    win_invalidate(window_, 0);
    win_pump_pending();
    ASSERT_EQ(count_not(read_gl(), kGrey), 0);
  }
  void TearDown() override {
    painting = nullptr;
    if (child_) win_child_destroy(child_);
    win_pump_pending();
    glp_make_current(nullptr, nullptr);
    glp_delete_context(context_);
    glp_close_drawable(drawable_);
    if (window_) win_destroy_window(window_);
  }
  // The child over (10, 8)-(30, 18), its picture four quarters.
  void show_quarters() {
    child_ = win_child_create(window_, 10, 8, 20, 10);
    win_child_paint(child_, kQuarters, 2, 2);
    win_child_show(child_, 1);
  }
  void expect(std::initializer_list<point_colour> points) {
    const std::vector<uint32_t> px = read_gl();
    for (const point_colour& p : points)
      EXPECT_EQ(at(px, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }

  win_window* window_ = nullptr;
  glp_drawable* drawable_ = nullptr;
  glp_context* context_ = nullptr;
  win_child* child_ = nullptr;
};

// Shown from another thread, the picture lies over the window's own, scaled
// to its rectangle with its top row at the top; the picture kept for the
// next one has none of it. A new picture is shown over the one kept at once,
// without the window painting again.
TEST_F(GlChildren, PictureIsDrawnAtEachSwapAndANewOneWithoutAPaint) {
  std::thread([this] {
    show_quarters();
  }).join();
  win_pump_pending();
  expect({{10, 8, kRed}, {19, 12, kRed}, {20, 8, kGreen}, {29, 12, kGreen},
          {10, 13, kGreen}, {19, 17, kGreen}, {20, 13, kRed}, {29, 17, kRed},
          {9, 8, kGrey}, {30, 8, kGrey}, {10, 7, kGrey}, {10, 18, kGrey}});
  int w = 0, h = 0;
  const uint8_t* kept = glp_shown_pixels(drawable_, &w, &h);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(w, kWidth);
  const uint8_t* under = kept + (size_t(kHeight - 1 - 12) * size_t(w) + 15) * 4;  // rows from the bottom
  EXPECT_EQ(under[0], 0x20);

  const int painted = paints, swaps = glp_swap_count(drawable_);
  std::thread([this] { win_child_paint(child_, kOneBlue, 1, 1); }).join();
  win_pump_pending();
  EXPECT_EQ(paints, painted);
  EXPECT_EQ(glp_swap_count(drawable_), swaps + 1);
  expect({{10, 8, kBlue}, {29, 17, kBlue}, {9, 8, kGrey}, {30, 17, kGrey}, {29, 18, kGrey}});

  // The window's own paint keeps it on top.
  win_invalidate(window_, 0);
  win_pump_pending();
  EXPECT_EQ(paints, painted + 1);
  expect({{10, 8, kBlue}, {29, 17, kBlue}, {30, 17, kGrey}});
}

TEST_F(GlChildren, BeforeItsFirstPictureTheRectangleIsWhite) {
  child_ = win_child_create(window_, 4, 4, 3, 2);
  win_child_show(child_, 1);
  win_pump_pending();
  EXPECT_EQ(count_not(read_gl(), kGrey), 6);
  expect({{4, 4, kWhite}, {6, 5, kWhite}});
}

// Moved, it leaves nothing behind; past the window's edges it is cut there,
// whichever edge; hidden, it is gone.
TEST_F(GlChildren, MovedClippedAndHidden) {
  show_quarters();
  win_pump_pending();
  ASSERT_EQ(at(read_gl(), 10, 8), kRed);
  struct Case {
    win_rect place;  // left, top, right, bottom
    int shown;       // pixels not grey
    std::vector<point_colour> points;
  } cases[] = {
      {{40, 30, 44, 34}, 16, {{40, 30, kRed}, {42, 30, kGreen}, {40, 32, kGreen}, {43, 33, kRed}, {10, 8, kGrey}}},
      // Bottom right: only the top left quarter is in the window.
      {{54, 40, 74, 56}, 80, {{54, 40, kRed}, {63, 47, kRed}, {53, 40, kGrey}, {54, 39, kGrey}}},
      // Top left: only the bottom right quarter's lowest rows.
      {{-10, -4, 10, 4}, 40, {{0, 0, kRed}, {9, 3, kRed}, {10, 0, kGrey}, {0, 4, kGrey}}},
      // Wider than the window.
      {{-64, 0, 128, 2}, 128, {{0, 0, kRed}, {31, 0, kRed}, {32, 0, kGreen}, {0, 1, kGreen}, {63, 1, kRed}}},
      // Far past every edge: the middle of the picture is at the origin.
      {{-1000000000, -1000000000, 1000000000, 1000000000}, kWidth * kHeight, {{0, 0, kRed}, {63, 47, kRed}}},
      {{100, 100, 110, 110}, 0, {}},
      {{-30, -30, -10, -10}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.place.left << ", " << c.place.top);
    win_child_move(child_, c.place.left, c.place.top, c.place.right - c.place.left, c.place.bottom - c.place.top);
    win_pump_pending();
    EXPECT_EQ(count_not(read_gl(), kGrey), c.shown);
    for (const point_colour& p : c.points)
      EXPECT_EQ(at(read_gl(), p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }
  win_child_move(child_, 10, 8, 20, 10);
  win_pump_pending();
  ASSERT_EQ(at(read_gl(), 10, 8), kRed);
  win_child_show(child_, 0);
  win_pump_pending();
  EXPECT_EQ(count_not(read_gl(), kGrey), 0);
  EXPECT_FALSE(glp_shows_children(drawable_));
  win_child_show(child_, 1);
  win_pump_pending();
  win_child_destroy(child_);
  child_ = nullptr;
  win_pump_pending();
  EXPECT_EQ(count_not(read_gl(), kGrey), 0);
}

// The state the window's drawing set (a stencil that passes nothing, a
// pixel zoom, masks, its matrices and unpacking) neither hides the picture
// nor is changed by it.
TEST_F(GlChildren, TheCallersStateNeitherHidesThePictureNorChanges) {
  show_quarters();
  win_pump_pending();
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NEVER, 0, 0xFF);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glPixelZoom(3.0f, 2.0f);
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 5, 0, 5, -1, 1);
  glColor3f(0.25f, 0.5f, 0.75f);
  glp_swap_buffers(drawable_, true);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  expect({{10, 8, kRed}, {29, 12, kGreen}, {10, 17, kGreen}, {29, 17, kRed}, {9, 8, kGrey}});

  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLint box[4] = {}, matrix_mode = 0, alignment = 0, row_length = 0;
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[2], 1);
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  EXPECT_EQ(matrix_mode, GL_PROJECTION);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  EXPECT_EQ(row_length, 7);
  GLfloat zoom = 0, projection[16] = {}, colour[4] = {};
  glGetFloatv(GL_ZOOM_X, &zoom);
  EXPECT_EQ(zoom, 3.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 2.0f / 5.0f);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // Nor the picture kept under a new one: its colours are shown as kept.
  glPixelTransferf(GL_GREEN_SCALE, 0.0f);
  glPixelTransferf(GL_RED_BIAS, 0.5f);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  win_child_paint(child_, kOneBlue, 1, 1);
  win_pump_pending();
  GLfloat bias = 0;
  glGetFloatv(GL_RED_BIAS, &bias);
  EXPECT_EQ(bias, 0.5f);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_LOGIC_OP));
  // Reading back goes through the transfer too.
  glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  glPixelTransferf(GL_RED_BIAS, 0.0f);
  expect({{10, 8, kBlue}, {29, 17, kBlue}, {9, 8, kGrey}, {63, 47, kGrey}});
}

// A new picture that comes while another window's context is current is
// drawn with a context of its own window, and the other one is current
// again after.
TEST_F(GlChildren, PresentingLeavesTheCurrentContextAsItWas) {
  show_quarters();
  win_pump_pending();
  ASSERT_EQ(at(read_gl(), 10, 8), kRed);

  static const win_class other_cls{"GlChildrenOther", 0, win_def_window_proc, 0, 0, WIN_BRUSH_BLACK, nullptr};
  win_window* other = win_offscreen_test_window(&other_cls, "other", 16, 16);
  ASSERT_NE(other, nullptr);
  glp_drawable* other_drawable = glp_open_drawable(other);
  glp_context* other_context = glp_create_context(other_drawable, nullptr);
  ASSERT_TRUE(glp_make_current(other_drawable, other_context));
  clear(kWhite);

  win_child_paint(child_, kOneBlue, 1, 1);
  win_pump_pending();
  EXPECT_EQ(glp_current_context(), other_context);
  std::vector<uint8_t> rgba(16 * 16 * 4);
  glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  EXPECT_EQ(rgba[0], 255);  // still white: nothing was drawn here
  EXPECT_EQ(rgba[2], 255);

  ASSERT_TRUE(glp_make_current(drawable_, context_));
  expect({{10, 8, kBlue}, {29, 17, kBlue}, {9, 8, kGrey}});
  glp_make_current(nullptr, nullptr);
  glp_delete_context(other_context);
  glp_close_drawable(other_drawable);
  win_destroy_window(other);
  ASSERT_TRUE(glp_make_current(drawable_, context_));
}

}  // namespace

// Off-screen OpenGL contexts on windows of SDL's offscreen driver, read back
// through OpenGL: the contexts of one share group draw on one picture of the
// drawable, with a stencil, sized as the window's client area, and free it
// with the drawable or with the group's last context.
#include "platform/gl/gl_api.h"
#include <gtest/gtest.h>

#include <SDL.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdint>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_internal.h"
#include "platform/win/win_test_support.h"
#include "platform/win/window.h"
#include "platform/win/window_sdl.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

win_window* open_window(int width, int height) {
  static const win_class cls{"GlContextWindow", 0, win_def_window_proc, 0, 0, WIN_BRUSH_BLACK, nullptr};
  win_window* w = win_offscreen_test_window(&cls, "gl context", width, height);
  if (w) win_pump_pending();
  return w;
}

glp_drawable* open_drawable(win_window* window) {
  glp_drawable* d = glp_open_drawable(window);
  const glp_pixel_format format{1, 1, 24, 8};
  if (d && !glp_set_pixel_format(d, glp_choose_pixel_format(d, &format), &format)) {
    glp_close_drawable(d);
    return nullptr;
  }
  return d;
}

void resize(win_window* window, int width, int height) {
  SDL_SetWindowSize(win_sdl_window(window), width, height);
  win_pump_pending();
}

// Drawing in window pixels, rows from the top, on a w x h area.
void window_coordinates(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void colour(uint32_t rgb) {
  glColor3f(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f);
}

void clear(uint32_t rgb) {
  glClearColor(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void fill(int left, int top, int right, int bottom, uint32_t rgb) {
  colour(rgb);
  glBegin(GL_QUADS);
  glVertex2f(float(left), float(top));
  glVertex2f(float(right), float(top));
  glVertex2f(float(right), float(bottom));
  glVertex2f(float(left), float(bottom));
  glEnd();
}

// The current context's picture, 0x00RRGGBB, rows from the top; pixels the
// read does not reach stay a colour nothing draws.
struct picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  int count(uint32_t rgb) const {
    int n = 0;
    for (uint32_t v : px) n += v == rgb;
    return n;
  }
};

// Rows from the bottom, as GL gives them.
picture from_rgba(const uint8_t* rgba, int w, int h) {
  picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      p.px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
    }
  return p;
}

picture read_gl(int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0x7F);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFinish();
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return from_rgba(rgba.data(), w, h);
}

// Bytes the process has allocated and not freed: what the OpenGL library
// allocates for a picture included.
size_t allocated_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A window, its drawable and contexts, two of one group made first; every context is deleted and the
// drawable closed at the end, whatever the test left.
class GlContexts : public ::testing::Test {
 protected:
  static constexpr int kWidth = 48, kHeight = 32;
  void SetUp() override {
    window_ = open_window(kWidth, kHeight);
    ASSERT_NE(window_, nullptr);
    drawable_ = open_drawable(window_);
    ASSERT_NE(drawable_, nullptr) << glp_last_error();
    ASSERT_STREQ(glp_drawable_kind(drawable_), "OSMesa");
    a_ = context(nullptr);
    ASSERT_NE(a_, nullptr) << glp_last_error();
    b_ = context(a_);
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    glp_make_current(nullptr, nullptr);
    for (glp_context* c : contexts_) glp_delete_context(c);
    glp_close_drawable(drawable_);
    if (window_) win_destroy_window(window_);
  }
  glp_context* context(glp_context* share) {
    glp_context* c = glp_create_context(drawable_, share);
    if (c) contexts_.push_back(c);
    return c;
  }
  void forget(glp_context* c) {
    std::erase(contexts_, c);
    glp_delete_context(c);
  }
  // Made current on the drawable, drawing in window pixels, and in a
  // renderbuffer rather than OSMesa's own buffer.
  void use(glp_context* c, int w = kWidth, int h = kHeight) {
    ASSERT_TRUE(glp_make_current(drawable_, c));
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_NE(framebuffer, 0);
    window_coordinates(w, h);
  }

  win_window* window_ = nullptr;
  glp_drawable* drawable_ = nullptr;
  std::vector<glp_context*> contexts_;
  // Two contexts of one group.
  glp_context* a_ = nullptr;
  glp_context* b_ = nullptr;
};

// What one context of a group draws the others read and draw over, and a
// texture or display list made in one is there in the others, a context
// that shares with a sharing one included.
TEST_F(GlContexts, ContextsOfOneGroupDrawOnePicture) {
  use(a_);
  clear(kRed);
  fill(0, 0, 16, kHeight, kGreen);
  // Two texels: blue on the left, white on the right.
  const uint8_t texels[8] = {0, 0, 255, 255, 255, 255, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint list = glGenLists(1);
  glFlush();

  use(b_);
  picture p = read_gl(kWidth, kHeight);
  EXPECT_EQ(p.at(0, 0), kGreen);
  EXPECT_EQ(p.at(15, kHeight - 1), kGreen);
  EXPECT_EQ(p.at(16, 0), kRed);
  EXPECT_EQ(p.at(kWidth - 1, kHeight - 1), kRed);
  EXPECT_TRUE(glIsList(list));
  ASSERT_TRUE(glIsTexture(texture));
  // The texture over the right half.
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(24, 0);
  glTexCoord2f(1, 0);
  glVertex2f(48, 0);
  glTexCoord2f(1, 1);
  glVertex2f(48, 32);
  glTexCoord2f(0, 1);
  glVertex2f(24, 32);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glFlush();

  glp_context* c = context(b_);
  ASSERT_NE(c, nullptr);
  for (glp_context* reader : {a_, c}) {
    use(reader);
    p = read_gl(kWidth, kHeight);
    EXPECT_EQ(p.count(kGreen), 16 * kHeight);
    EXPECT_EQ(p.count(kRed), 8 * kHeight);
    EXPECT_EQ(p.count(kBlue), 12 * kHeight);
    EXPECT_EQ(p.count(kWhite), 12 * kHeight);
    EXPECT_EQ(p.at(24, 0), kBlue);
    EXPECT_EQ(p.at(35, kHeight - 1), kBlue);
    EXPECT_EQ(p.at(36, 0), kWhite);
    EXPECT_TRUE(glIsTexture(texture));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteTextures(1, &texture);
  glDeleteLists(list, 1);
}

// The stencil masks a draw, and the mask one context made holds in another
// of its group.
TEST_F(GlContexts, TheStencilMasksADrawInEveryContextOfTheGroup) {
  use(a_);
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  EXPECT_EQ(bits, 8);
  clear(kBlack);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  fill(8, 4, 20, 14, kWhite);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  fill(0, 0, kWidth, kHeight, kBlue);
  glDisable(GL_STENCIL_TEST);
  picture p = read_gl(kWidth, kHeight);
  EXPECT_EQ(p.count(kBlue), 12 * 10);
  EXPECT_EQ(p.at(8, 4), kBlue);
  EXPECT_EQ(p.at(19, 13), kBlue);
  EXPECT_EQ(p.at(7, 4), kBlack);
  EXPECT_EQ(p.at(20, 13), kBlack);
  EXPECT_EQ(p.at(19, 14), kBlack);

  use(b_);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
  fill(0, 0, kWidth, kHeight, kGreen);
  glDisable(GL_STENCIL_TEST);
  p = read_gl(kWidth, kHeight);
  EXPECT_EQ(p.count(kBlue), 12 * 10);
  EXPECT_EQ(p.count(kGreen), kWidth * kHeight - 12 * 10);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The picture follows the window's client size from one make-current to
// the next, growing and shrinking, for every context of the group.
TEST_F(GlContexts, ThePictureFollowsTheWindowsSize) {
  use(a_);
  clear(kRed);
  const struct {
    int w, h;
  } sizes[] = {{96, 64}, {20, 10}, {33, 90}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    resize(window_, s.w, s.h);
    use(a_, s.w, s.h);
    clear(kRed);
    fill(s.w - 2, s.h - 3, s.w, s.h, kGreen);
    glFlush();
    use(b_, s.w, s.h);
    picture p = read_gl(s.w, s.h);
    EXPECT_EQ(p.count(kGreen), 6);
    EXPECT_EQ(p.count(kRed), s.w * s.h - 6);
    EXPECT_EQ(p.at(s.w - 1, s.h - 1), kGreen);
    EXPECT_EQ(p.at(s.w - 2, s.h - 3), kGreen);
    EXPECT_EQ(p.at(s.w - 3, s.h - 1), kRed);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A context's viewport and scissor start as the window's client area at
// its first make-current, whatever the window's size then: drawn with no
// matrices, a scissored square over the viewport fills the window.
TEST_F(GlContexts, AContextsViewportAndScissorStartAsTheWindow) {
  const struct {
    int w, h;
  } sizes[] = {{kWidth, kHeight}, {90, 70}, {5, 3}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    resize(window_, s.w, s.h);
    glp_context* c = context(a_);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(glp_make_current(drawable_, c));
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, s.w, s.h}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, s.w, s.h}));
    clear(kRed);
    glEnable(GL_SCISSOR_TEST);
    fill(-1, -1, 1, 1, kGreen);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(read_gl(s.w, s.h).count(kGreen), s.w * s.h);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A swap that keeps the picture keeps what the contexts drew, and another
// context of the group draws it back.
TEST_F(GlContexts, ASwapKeepsThePictureDrawn) {
  use(a_);
  clear(kRed);
  fill(0, 0, 10, 5, kGreen);
  use(b_);
  fill(kWidth - 4, kHeight - 2, kWidth, kHeight, kBlue);
  ASSERT_TRUE(glp_swap_buffers(drawable_, true));
  int w = 0, h = 0;
  const uint8_t* kept = glp_shown_pixels(drawable_, &w, &h);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  const picture shown = from_rgba(kept, w, h);
  EXPECT_EQ(shown.count(kGreen), 50);
  EXPECT_EQ(shown.count(kBlue), 8);
  EXPECT_EQ(shown.count(kRed), kWidth * kHeight - 58);
  EXPECT_EQ(shown.at(0, 0), kGreen);
  EXPECT_EQ(shown.at(kWidth - 1, kHeight - 1), kBlue);

  use(a_);
  clear(kWhite);
  ASSERT_TRUE(glp_draw_shown(drawable_));
  EXPECT_EQ(read_gl(kWidth, kHeight).px, shown.px);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Deleting a context that is not the group's last keeps the picture for
// the others; deleting the last frees it, and a new context draws afresh.
TEST_F(GlContexts, DeletingContextsOfTheGroup) {
  use(a_);
  clear(kRed);
  fill(0, 0, 4, 4, kGreen);
  glFlush();
  forget(a_);
  use(b_);
  picture p = read_gl(kWidth, kHeight);
  EXPECT_EQ(p.count(kGreen), 16);
  EXPECT_EQ(p.count(kRed), kWidth * kHeight - 16);
  ASSERT_EQ(drawable_->renderbuffers.size(), 1u);
  forget(b_);
  EXPECT_TRUE(drawable_->renderbuffers.empty());

  glp_context* c = context(nullptr);
  ASSERT_NE(c, nullptr);
  use(c);
  clear(kBlue);
  p = read_gl(kWidth, kHeight);
  EXPECT_EQ(p.count(kBlue), kWidth * kHeight);
  EXPECT_EQ(drawable_->renderbuffers.size(), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Pictures are freed with the drawable while the group's contexts live on,
// and with the group's last context while the drawable stays open: rounds
// of big pictures leave the memory as the first round left it. A context
// that outlived its drawable draws on a new one of another size.
TEST(GlContextLifetime, PicturesAreFreedWithTheirDrawableOrTheirGroup) {
  constexpr int kBig = 640;
  constexpr size_t kPicture = size_t(kBig) * kBig * 5;  // colour and stencil
  win_window* small = open_window(16, 16);
  ASSERT_NE(small, nullptr);
  glp_drawable* first = open_drawable(small);
  ASSERT_NE(first, nullptr) << glp_last_error();
  glp_context* a = glp_create_context(first, nullptr);
  ASSERT_NE(a, nullptr) << glp_last_error();
  glp_context* b = glp_create_context(first, a);
  ASSERT_NE(b, nullptr);

  // A big drawable drawn by both contexts of the living group, then
  // closed; then a group made, drawn and deleted on a big drawable that
  // stays open, in either order of deletion.
  auto round = [&](int n) {
    win_window* window = open_window(kBig, kBig);
    ASSERT_NE(window, nullptr);
    glp_drawable* d = open_drawable(window);
    ASSERT_NE(d, nullptr);
    for (glp_context* c : {a, b}) {
      ASSERT_TRUE(glp_make_current(d, c));
      clear(kGreen);
      ASSERT_EQ(read_gl(1, 1).at(0, 0), kGreen);
    }
    if (n % 2) glp_make_current(nullptr, nullptr);  // closed while current, or not
    glp_close_drawable(d);
    d = open_drawable(window);
    ASSERT_NE(d, nullptr);
    glp_context* c = glp_create_context(d, nullptr);
    glp_context* e = glp_create_context(d, c);
    ASSERT_NE(e, nullptr);
    for (glp_context* x : {c, e}) {
      ASSERT_TRUE(glp_make_current(d, x));
      clear(kBlue);
      ASSERT_EQ(read_gl(1, 1).at(0, 0), kBlue);
    }
    if (n % 2) glp_make_current(nullptr, nullptr);
    glp_delete_context(n % 2 ? c : e);
    glp_delete_context(n % 2 ? e : c);
    EXPECT_TRUE(d->renderbuffers.empty());
    glp_close_drawable(d);
    win_destroy_window(window);
    win_pump_pending();
  };
  round(0);
  round(1);
  const size_t settled = allocated_bytes();
  for (int n = 0; n < 4; ++n) round(n);
  const size_t after = allocated_bytes();
  EXPECT_LT(after, settled + kPicture / 2) << "grew by " << (after - settled) << " bytes";

  win_window* other = open_window(70, 50);
  ASSERT_NE(other, nullptr);
  glp_drawable* second = open_drawable(other);
  ASSERT_NE(second, nullptr);
  glp_close_drawable(first);
  ASSERT_TRUE(glp_make_current(second, b));
  window_coordinates(70, 50);
  clear(kRed);
  fill(69, 49, 70, 50, kGreen);
  ASSERT_TRUE(glp_make_current(second, a));
  const picture p = read_gl(70, 50);
  EXPECT_EQ(p.count(kGreen), 1);
  EXPECT_EQ(p.at(69, 49), kGreen);
  EXPECT_EQ(p.count(kRed), 70 * 50 - 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  glp_make_current(nullptr, nullptr);
  glp_delete_context(a);
  glp_delete_context(b);
  glp_close_drawable(second);
  win_destroy_window(other);
  win_destroy_window(small);
}

}  // namespace

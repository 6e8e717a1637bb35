/*
 * Tests that drive the flat kxgl API on a drawing opened by the OpenGlTest fixture, then check the
 * pixels read back with shot() or the OpenGL state queried directly. The dib helper builds a
 * bottom-up 24- or 16-bit image with a known colour at each pixel, and bgr turns an 0xRRGGBB
 * colour into the form Picture::at returns. The image tests cover row padding, resizing, clipping
 * at the viewport edge and bad headers or sizes. The state tests cover the matrix, stipple,
 * smoothing, alpha, direct-colour and palette slots.
 */
#include "graphics/kxgl/opengl/ogl_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"
#include "platform/gdi/gdi.h"

namespace {

using ogl_test::OpenGlTest;
using ogl_test::Picture;

// A DIB of width x height whose pixel (x, y from the bottom) is colour(x, y)
// (0x00RRGGBB), rows padded to 4 bytes.
template <typename F>
std::vector<uint8_t> dib(int width, int height, int bits, F colour) {
  // Each row takes whole 4-byte units: five 24-bit pixels need 15 bytes and take 16.
  const int stride = gdi_dib_stride(width, bits);
  // The 40-byte header sits at offset 0 and the pixels follow it at once, with no colour table
  // between them.
  std::vector<uint8_t> out(40 + size_t(stride) * size_t(height), 0xEE);  // padding that shows if read
  gdi_dib_header h{};
  h.size = 40;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bit_count = uint16_t(bits);
  memcpy(out.data(), &h, sizeof h);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint32_t c = colour(x, y);
      // Row y starts at 40 + y * stride, and each pixel takes bits / 8 bytes. The height is
      // positive, so row 0 is the bottom row.
      uint8_t* q = &out[40 + size_t(y) * size_t(stride) + size_t(x) * size_t(bits / 8)];
      if (bits == 24) {
        q[0] = uint8_t(c);
        q[1] = uint8_t(c >> 8);
        q[2] = uint8_t(c >> 16);
      } else {
        // A 16-bit pixel is 5-5-5 and keeps the top five bits of each channel, with red at bit 10.
        // For example, 0xF80000 gives red 31, which is stored as 0x7C00.
        const uint16_t p = uint16_t((c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31));
        q[0] = uint8_t(p);
        q[1] = uint8_t(p >> 8);
      }
    }
  return out;
}

// Swaps the red and blue bytes: 0xFF0000 becomes 0x0000FF.
uint32_t bgr(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

class OglImages : public OpenGlTest {};

// Five pixels a row (15 bytes, padded to 16): each row must start at its
// own padded place, and a second draw must show the same colours.
TEST_F(OglImages, ImagesKeepTheirColoursAndRowPadding) {
  ASSERT_TRUE(open_drawing(40, 30));
  // The red diagonal crosses the green and blue columns. A row read from the wrong start would
  // shift the diagonal and fail the per-pixel check.
  auto colour = [](int x, int y) { return x == y ? 0xFF0000u : x < 2 ? 0x00FF00u : 0x0000FFu; };
  std::vector<uint8_t> image = dib(5, 5, 24, colour);
  const std::vector<uint8_t> before = image;
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    // The second pass draws the same buffer again, so any change the first draw made to the pixels
    // or the header would show here.
    kxgl_draw_image(10.0f, 10.0f, 5, 5, image.data());
    const Picture p = shot();
    // The window is 30 rows high and Picture rows count from the top. Image row y drawn at height
    // 10 + y is therefore Picture row 29 - 10 - y.
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 5; x++) EXPECT_EQ(p.at(10 + x, 29 - 10 - y), bgr(colour(x, y))) << x << "," << y;
  }
  EXPECT_EQ(image, before);  // the caller's pixels are left as they were
}

TEST_F(OglImages, SixteenBitAndResizedImagesAreSampled) {
  ASSERT_TRUE(open_drawing(40, 30));
  // Channels of 0xF8 are exact in five bits, so both depths should give the same expected colours.
  auto colour = [](int x, int) { return x < 2 ? 0xF80000u : 0x0000F8u; };
  for (int bits : {16, 24}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> image = dib(4, 3, bits, colour);
    // The 4x3 image is drawn at 8x6, so each source pixel covers 2x2. The red columns 0-1 land on
    // x 4..7, the blue columns 2-3 on x 8..11, and x 12 lies past the image.
    kxgl_draw_image(4.0f, 4.0f, 8, 6, image.data());
    const Picture p = shot();
    EXPECT_EQ(p.at(4, 29 - 4), bgr(0xF80000));
    EXPECT_EQ(p.at(7, 29 - 9), bgr(0xF80000));
    EXPECT_EQ(p.at(8, 29 - 4), bgr(0x0000F8));
    EXPECT_EQ(p.at(11, 29 - 9), bgr(0x0000F8));
    EXPECT_EQ(p.at(12, 29 - 4), kBlack);
  }
}

TEST_F(OglImages, AnImagePartlyOutsideTheViewportIsClippedNotDropped) {
  ASSERT_TRUE(open_drawing(40, 30));
  std::vector<uint8_t> image = dib(10, 10, 24, [](int, int) { return 0x00FF00u; });
  // Placed at (-5, -5), only the quarter at x 0..4 and y 0..4 from the bottom is on screen.
  // Picture (3, 26) is inside it and x 6 is outside.
  kxgl_draw_image(-5.0f, -5.0f, 10, 10, image.data());
  const Picture p = shot();
  EXPECT_EQ(p.at(0, 29), kGreen);
  EXPECT_EQ(p.at(3, 26), kGreen);
  EXPECT_EQ(p.at(6, 29), kBlack);
}

TEST_F(OglImages, ImagesWithUnusableHeadersAreNotDrawn) {
  ASSERT_TRUE(open_drawing(20, 20));
  auto green = [](int, int) { return 0x00FF00u; };
  // Each case spoils one header field of an otherwise good image. No case may draw a single green
  // pixel.
  struct Case {
    const char* what;
    void (*spoil)(gdi_dib_header&);
  } cases[] = {
      {"header size 0", [](gdi_dib_header& h) { h.size = 0; }},
      {"width 0", [](gdi_dib_header& h) { h.width = 0; }},
      {"negative width", [](gdi_dib_header& h) { h.width = -4; }},
      {"negative height", [](gdi_dib_header& h) { h.height = -4; }},
      {"8 bits", [](gdi_dib_header& h) { h.bit_count = 8; }},
      {"image size below the rows", [](gdi_dib_header& h) { h.size_image = 10; }},
      {"huge width", [](gdi_dib_header& h) { h.width = 1 << 30; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = dib(4, 4, 24, green);
    gdi_dib_header h;
    memcpy(&h, image.data(), sizeof h);
    c.spoil(h);
    memcpy(image.data(), &h, sizeof h);
    kxgl_draw_image(2.0f, 2.0f, 4, 4, image.data());
    EXPECT_EQ(ogl_test::count(shot(), kGreen), 0);
  }
  std::vector<uint8_t> fine = dib(4, 4, 24, green);
  // Here the header is good but the sizes passed to the draw are zero, negative or very large, and
  // none of these may draw.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{1 << 20, 4}})
    kxgl_draw_image(2.0f, 2.0f, w, h, fine.data());
  EXPECT_EQ(ogl_test::count(shot(), kGreen), 0);
  // The same image at 4x4 draws all 16 pixels, so the rejections above came from the bad values
  // alone.
  kxgl_draw_image(2.0f, 2.0f, 4, 4, fine.data());
  EXPECT_EQ(ogl_test::count(shot(), kGreen), 16);
}

class OglState : public OpenGlTest {};

TEST_F(OglState, MatrixAndStyleSlotsReachOpenGl) {
  ASSERT_TRUE(open_drawing(20, 20));
  kxgl_load_identity();
  // The results below are a quarter turn about z, so 900 stands for 90 degrees.
  kxgl_rotate(900, 'z');
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[0], 0.0f, 1e-5);
  EXPECT_NEAR(m[1], 1.0f, 1e-5);
  EXPECT_NEAR(m[4], -1.0f, 1e-5);
  kxgl_rotate(900, 'q');  // no such axis: nothing more
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[1], 1.0f, 1e-5);
  kxgl_load_identity();
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0], 1.0f);

  // Selecting the defined style 3 turns stippling on, and style 0 turns it off again.
  kxgl_define_line_style(3, 0x0F0F);
  kxgl_set_line_style(3);
  EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
  kxgl_set_line_style(0);
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

  kxgl_set_smoothing(1);
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // The mirror keeps OpenGL from hearing the same mode twice: turned off
  // behind its back, it stays off.
  glDisable(GL_LINE_SMOOTH);
  kxgl_set_smoothing(1);
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  kxgl_set_smoothing(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // An alpha below 255 turns blending on, and 255 turns it off again.
  kxgl_set_alpha(128);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  kxgl_set_alpha(255);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(OglState, DirectRgbColoursReachOpenGl) {
  ASSERT_TRUE(open_drawing(20, 20));
  // Red 0, green 128 and blue 255 read back as 0xFF8000, because Picture holds blue in the high
  // byte.
  kxgl_set_rgba_color(0, 128, 255, 255);
  kxgl_begin_polygon();
  for (Kxgl_Point q : {Kxgl_Point{0, 0}, Kxgl_Point{20, 0}, Kxgl_Point{20, 20}, Kxgl_Point{0, 20}})
    kxgl_add_point(q.x, q.y);
  kxgl_end_polygon();
  EXPECT_EQ(shot().at(10, 10), 0xFF8000u);
}

// Colour indexes without colour-index visuals: the palette's colours.
TEST_F(OglState, PseudoColourDrawsThePaletteEntries) {
  // An 8-bit screen gives a palette display, as the assertion on no_palette below checks.
  kxgl_test::ScopedScreen screen(1024, 768, 8);
  ASSERT_TRUE(open_drawing(20, 20));
  ASSERT_FALSE(driver_->display_colors->no_palette);
  EXPECT_GT(kxgl_realize_palette(), 0);
  kxgl_set_color(BLUE);
  kxgl_begin_polygon();
  for (Kxgl_Point q : {Kxgl_Point{0, 0}, Kxgl_Point{10, 0}, Kxgl_Point{10, 20}, Kxgl_Point{0, 20}})
    kxgl_add_point(q.x, q.y);
  kxgl_end_polygon();
  Picture p = shot();
  EXPECT_EQ(p.at(5, 10), kBlue);
  kxgl_set_color(GREEN);
  kxgl_clear_back_buffer();
  EXPECT_EQ(shot().at(5, 10), kGreen);
  // A colour changed later shows with the next colour set.
  kxgl_define_display_color(GREEN, 255, 255, 0);
  kxgl_realize_palette();
  kxgl_set_color(GREEN);
  kxgl_clear_back_buffer();
  EXPECT_EQ(shot().at(5, 10), 0x00FFFFu);
}

}  // namespace

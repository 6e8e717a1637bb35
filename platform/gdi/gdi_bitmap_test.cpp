#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kWhite = 0xFFFFFF, kBlack = 0, kRed = gdi_rgb(255, 0, 0), kBlue = gdi_rgb(0, 0, 255);

// Shows a bitmap by selecting it into a canvas-like context.
struct shown {
  gdi_dc* dc;
  gdi_bitmap* previous;
  explicit shown(gdi_bitmap* b) : dc(gdi_create_compatible_dc(nullptr)), previous(gdi_select(dc, b)) {}
  ~shown() {
    gdi_select(dc, previous);
    gdi_delete_dc(dc);
  }
  gdi_color at(int x, int y) { return gdi_get_pixel(dc, x, y); }
};

TEST(GdiBitmap, MonochromeFromWordRowsMostSignificantBitLeftmost) {
  // 20 pixels wide: rows of two 16-bit words (4 bytes), bytes in memory order.
  const uint8_t bits[2 * 4] = {0x80, 0x01, 0xF0, 0x00,   // pixels 0, 15, 16..19
                               0x41, 0x00, 0x10, 0xFF};  // 1, 7, 19; the padding is ignored
  gdi_bitmap* b = gdi_create_bitmap(20, 2, 1, bits);
  ASSERT_NE(b, nullptr);
  int w, h, bpp;
  EXPECT_TRUE(gdi_get_bitmap_size(b, &w, &h, &bpp));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(bpp, 1);
  shown s(b);
  std::string rows;
  for (int y = 0; y < 2; ++y, rows += '\n')
    for (int x = 0; x < 20; ++x) rows += s.at(x, y) == kWhite ? '1' : '0';
  EXPECT_EQ(rows, "10000000000000011111\n01000001000000000001\n");
  gdi_delete_object(b);
}

TEST(GdiBitmap, SizesAndFormatsAreChecked) {
  EXPECT_EQ(gdi_create_bitmap(0, 5, 1, nullptr), nullptr);
  EXPECT_EQ(gdi_create_bitmap(5, -1, 1, nullptr), nullptr);
  EXPECT_EQ(gdi_create_bitmap(5, 5, 8, nullptr), nullptr);
  EXPECT_EQ(gdi_create_compatible_bitmap(nullptr, 0, 0), nullptr);
  EXPECT_EQ(gdi_create_compatible_bitmap(nullptr, 40000, 10), nullptr);
  EXPECT_EQ(gdi_create_compatible_bitmap(nullptr, 30000, 30000), nullptr);  // too many pixels
  EXPECT_FALSE(gdi_get_bitmap_size(nullptr, nullptr, nullptr, nullptr));
  gdi_bitmap* b = gdi_create_bitmap(3, 3, 1, nullptr);
  shown s(b);
  EXPECT_EQ(s.at(1, 1), kBlack);  // no bits: black
  gdi_select(s.dc, s.previous);
  gdi_delete_object(b);
}

TEST(GdiBitmap, FromThirtyTwoBitDibTopDownAndBottomUp) {
  // Blue, green, red, unused bytes per pixel.
  const uint8_t px[2 * 2 * 4] = {0, 0, 255, 0, 255, 0, 0, 0,   // first row: red, blue
                                 0, 0, 0, 0, 255, 255, 255, 0};  // second row: black, white
  for (int height : {-2, 2}) {
    gdi_dib_header h{40, 2, height, 1, 32, 0, 0, 0, 0, 0, 0};
    gdi_bitmap* b = gdi_create_dib_bitmap(nullptr, &h, px, sizeof px, nullptr);
    ASSERT_NE(b, nullptr);
    shown s(b);
    const int first = height < 0 ? 0 : 1;  // image row of the first stored row
    EXPECT_EQ(s.at(0, first), kRed) << height;
    EXPECT_EQ(s.at(1, first), kBlue) << height;
    EXPECT_EQ(s.at(1, 1 - first), kWhite) << height;
    gdi_select(s.dc, s.previous);
    gdi_delete_object(b);
  }
  gdi_dib_header h{40, 2, 2, 1, 32, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gdi_create_dib_bitmap(nullptr, &h, px, sizeof px - 1, nullptr), nullptr);
  // Without pixels the bitmap is made uninitialised (black).
  gdi_bitmap* empty = gdi_create_dib_bitmap(nullptr, &h, nullptr, 0, nullptr);
  ASSERT_NE(empty, nullptr);
  gdi_delete_object(empty);
}

TEST(GdiBitmap, TwentyFourBitBottomUpRoundTrip) {
  gdi_canvas canvas(3, 2);
  gdi_set_pixel(canvas.dc, 0, 0, kRed);
  gdi_set_pixel(canvas.dc, 2, 1, kBlue);
  gdi_dib_header h{40, 3, 2, 1, 24, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(gdi_get_dib_bits(canvas.dc, canvas.bitmap, 0, 2, nullptr, 0, &h, nullptr), 1);
  EXPECT_EQ(h.size_image, 2u * 12u);  // rows padded to 4 bytes
  std::vector<uint8_t> bits(h.size_image);
  ASSERT_EQ(gdi_get_dib_bits(canvas.dc, canvas.bitmap, 0, 2, bits.data(), bits.size(), &h, nullptr), 2);
  // The first stored row is the bottom one: blue at its right end.
  EXPECT_EQ(bits[6], 255);  // blue byte of pixel 2, bottom row
  EXPECT_EQ(bits[9], 0);    // row padding
  EXPECT_EQ(bits[12 + 2], 255);  // red byte of pixel 0, top row
  gdi_canvas copy(3, 2);
  EXPECT_EQ(gdi_set_dib_bits(copy.dc, copy.bitmap, 0, 2, bits.data(), bits.size(), &h, nullptr), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(copy.at(x, y), canvas.at(x, y));
  EXPECT_EQ(gdi_get_dib_bits(canvas.dc, canvas.bitmap, 0, 2, bits.data(), 23, &h, nullptr), 0);
  EXPECT_EQ(gdi_set_dib_bits(copy.dc, copy.bitmap, 0, 2, bits.data(), 23, &h, nullptr), 0);
  EXPECT_EQ(gdi_set_dib_bits(copy.dc, copy.bitmap, 5, 2, bits.data(), bits.size(), &h, nullptr), 0);
}

TEST(GdiBitmap, OneBitTopDownWithAColourTable) {
  // A 32 x 3 cursor-style mask: a set bit means white in the table.
  const uint8_t bits[3 * 4] = {0xC0, 0, 0, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  struct {
    gdi_dib_header h;
    gdi_rgb_quad colors[2];
  } info{{40, 32, -3, 1, 1, 0, 12, 0, 0, 2, 2}, {{0, 0, 0, 0}, {0, 0, 255, 0}}};
  gdi_canvas canvas(32, 3);
  EXPECT_EQ(gdi_set_dib_bits(canvas.dc, canvas.bitmap, 0, 3, bits, sizeof bits, &info.h, info.colors), 3);
  EXPECT_EQ(canvas.row(0, 0, 32, kRed), "XX.............................X\n");
  EXPECT_EQ(canvas.count(kRed), 3 + 32);
  // Read back from a monochrome bitmap: the bits as they are, table black and white.
  gdi_bitmap* mono = gdi_create_bitmap(32, 3, 1, nullptr);
  shown s(mono);
  gdi_set_pixel(s.dc, 1, 0, kWhite);
  gdi_set_pixel(s.dc, 31, 2, kWhite);
  uint8_t out[12];
  gdi_rgb_quad table[2];
  EXPECT_EQ(gdi_get_dib_bits(s.dc, mono, 0, 3, out, sizeof out, &info.h, table), 3);
  const uint8_t expected[12] = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(expected, expected + 12));
  EXPECT_EQ(table[1].red, 255);
  gdi_select(s.dc, s.previous);
  gdi_delete_object(mono);
}

TEST(GdiBitmap, ABitmapIsSelectedIntoOneContextAtATime) {
  gdi_bitmap* b = gdi_create_compatible_bitmap(nullptr, 4, 4);
  gdi_dc* one = gdi_create_compatible_dc(nullptr);
  gdi_dc* two = gdi_create_compatible_dc(nullptr);
  gdi_bitmap* first = gdi_select(one, b);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->stock);  // a new memory context holds the stock bitmap
  EXPECT_EQ(gdi_select(two, b), nullptr);
  EXPECT_EQ(gdi_select(one, first), b);
  EXPECT_NE(gdi_select(two, b), nullptr);
  // A bitmap deleted while selected lives until it is selected out.
  EXPECT_TRUE(gdi_delete_object(b));
  EXPECT_TRUE(gdi_pat_blt(two, 0, 0, 4, 4, GDI_BLACKNESS));
  EXPECT_EQ(gdi_get_pixel(two, 3, 3), kBlack);
  gdi_bitmap* back = gdi_select(two, first);
  EXPECT_NE(back, nullptr);  // a stock object stands in for the one now gone
  EXPECT_TRUE(back->stock);
  gdi_delete_dc(one);
  gdi_delete_dc(two);
}

}  // namespace

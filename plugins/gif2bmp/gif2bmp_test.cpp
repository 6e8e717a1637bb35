#include "plugins/gif2bmp/gif2bmp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Codes packed least significant bit first into sub-blocks of at most 255.
std::vector<uint8_t> pack(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int n = 0;
  for (auto [code, size] : codes) {
    acc |= static_cast<uint32_t>(code) << n;
    n += size;
    while (n >= 8) {
      bytes.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n > 0) bytes.push_back(static_cast<uint8_t>(acc));
  std::vector<uint8_t> blocks;
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t count = std::min<size_t>(255, bytes.size() - at);
    blocks.push_back(static_cast<uint8_t>(count));
    blocks.insert(blocks.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
  }
  blocks.push_back(0);
  return blocks;
}

// Every pixel as its own string: a clear code before each keeps the table
// and the code size where they start.
std::vector<uint8_t> image_data(int min_code_size, const std::vector<int>& pixels) {
  const int clear = 1 << min_code_size, size = min_code_size + 1;
  std::vector<std::pair<int, int>> codes;
  for (int p : pixels) {
    codes.push_back({clear, size});
    codes.push_back({p, size});
  }
  codes.push_back({clear + 1, size});
  std::vector<uint8_t> out{static_cast<uint8_t>(min_code_size)};
  const std::vector<uint8_t> blocks = pack(codes);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

std::vector<uint8_t> image_block(int width, int height, bool interlaced, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {',', 0, 0, 0, 0, static_cast<uint8_t>(width), 0, static_cast<uint8_t>(height), 0,
                            static_cast<uint8_t>(interlaced ? 0x40 : 0)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A file with a 4-entry global table; `body` goes between it and the trailer.
std::vector<uint8_t> gif(const char* version, int width, int height, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f = {'G', 'I', 'F', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
                            static_cast<uint8_t>(version[2]), static_cast<uint8_t>(width), 0,
                            static_cast<uint8_t>(height), 0, 0x81, 0, 0};
  const uint8_t table[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  f.insert(f.end(), table, table + sizeof table);
  f.insert(f.end(), body.begin(), body.end());
  f.push_back(';');
  return f;
}

raster_picture read(const std::vector<uint8_t>& file, bool expect_ok = true) {
  raster_picture p;
  EXPECT_EQ(gif_read(file.data(), file.size(), p), expect_ok);
  return p;
}

TEST(Gif, InterlacedRowsComeInTheFourPassesOrder) {
  std::vector<int> order;
  for (int i = 0; i < 16; i++) order.push_back(i);
  const raster_picture p = read(gif("89a", 1, 16, image_block(1, 16, true, image_data(4, order))));
  ASSERT_EQ(p.height, 16);
  const int rows_in_order[] = {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
  for (int i = 0; i < 16; i++) EXPECT_EQ(p.pixels[static_cast<size_t>(rows_in_order[i])], i) << "row " << rows_in_order[i];
}

TEST(Gif, ExtensionsAndLaterImagesDoNotChangeTheFirstImage) {
  const std::vector<uint8_t> first = image_block(2, 2, false, image_data(2, {1, 2, 3, 0}));
  const std::vector<uint8_t> other = image_block(2, 2, false, image_data(2, {3, 3, 3, 3}));
  const raster_picture plain = read(gif("87a", 2, 2, first));
  EXPECT_EQ(plain.pixels, (std::vector<uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ(plain.palette[4 * 1 + 2], 255);  // entry 1 is red: stored blue, green, red

  std::vector<uint8_t> with_extensions = {'!', 0xF9, 4, 0, 10, 0, 0, 0, '!', 0xFE, 3, 'h', 'i', '!', 0};
  with_extensions.insert(with_extensions.end(), first.begin(), first.end());
  EXPECT_EQ(read(gif("89a", 2, 2, with_extensions)).pixels, plain.pixels);

  std::vector<uint8_t> three = first;
  three.insert(three.end(), other.begin(), other.end());
  three.insert(three.end(), other.begin(), other.end());
  EXPECT_EQ(read(gif("89a", 2, 2, three)).pixels, plain.pixels);
}

TEST(Gif, RefusesWhatIsNotAnImage) {
  const std::vector<uint8_t> first = image_block(2, 2, false, image_data(2, {1, 2, 3, 0}));
  read(gif("88a", 2, 2, first), false);
  read(gif("89a", 2, 2, {}), false);  // the trailer before any image
  std::vector<uint8_t> truncated = gif("89a", 2, 2, first);
  truncated.resize(17);  // inside the colour table, before any image
  read(truncated, false);
}

// A code made its own prefix would send the decoder round for ever: the
// image ends instead, keeping what was decoded.
TEST(Gif, ACircularTableEntryEndsTheImage) {
  std::vector<uint8_t> data = {2, 2, 0xCC, 0x7F, 0};
  const raster_picture p = read(gif("89a", 4, 4, image_block(4, 4, false, data)));
  ASSERT_EQ(p.pixels.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(p.pixels.begin(), p.pixels.begin() + 7), (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 0}));
}

TEST(Gif, ShortDataKeepsTheRestOfTheImageAtZero) {
  std::vector<uint8_t> data = image_data(2, {3, 3, 3, 3, 3, 3});
  data.resize(4);  // the code size and part of the first sub-block
  const raster_picture p = read(gif("89a", 4, 4, image_block(4, 4, false, data)));
  ASSERT_EQ(p.pixels.size(), 16u);
  EXPECT_EQ(p.pixels[15], 0);
}

}  // namespace

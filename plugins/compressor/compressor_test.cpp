/*
 * Exercises the zlib descriptor in three ways. It round-trips text inside the room given by
 * overhead and size_factor. It checks that foreign, cut or undersized buffers are refused. It
 * checks that each Compressor_Zlib call returns the same descriptor, reset to its defaults.
 */
#include "plugins/compressor/compressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Repeats the sentence cyclically up to n bytes, so the output has long repeats that zlib shrinks
// well.
std::vector<uint8_t> text_of(size_t n) {
  std::string words = "The quick brown fox jumps over the lazy dog. ";
  std::vector<uint8_t> out;
  while (out.size() < n) out.push_back(static_cast<uint8_t>(words[out.size() % words.size()]));
  return out;
}

TEST(Compressor, RoundTripWithinTheStatedBound) {
  Compressor_Desc* c = Compressor_Zlib();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->overhead, 12u);
  EXPECT_FLOAT_EQ(c->size_factor, 1.1f);

  std::vector<uint8_t> source = text_of(1000);
  // 1000 * 1.1 + 12 = 1112 bytes, the room the descriptor's bound gives for 1000 input bytes.
  std::vector<uint8_t> packed(static_cast<size_t>(1000 * c->size_factor + c->overhead));
  ASSERT_EQ(packed.size(), 1112u);
  uint32_t packed_length = static_cast<uint32_t>(packed.size());
  ASSERT_EQ(c->compress(c, packed.data(), &packed_length, source.data(), 1000), 1);
  EXPECT_LT(packed_length, 1000u);

  std::vector<uint8_t> unpacked(1000);
  uint32_t length = 1000;
  ASSERT_EQ(c->uncompress(c, unpacked.data(), &length, packed.data(), packed_length), 1);
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(unpacked, source);
  c->release(c);

  // Incompressible data still fits the stated bound.
  std::vector<uint8_t> noise(1000);
  uint32_t seed = 12345;
  // The top byte of a linear congruential generator gives bytes zlib can hardly shrink, so the
  // output can grow past the input and still has to fit in 1112.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  packed_length = static_cast<uint32_t>(packed.size());
  EXPECT_EQ(c->compress(c, packed.data(), &packed_length, noise.data(), 1000), 1);
}

TEST(Compressor, RefusesBadStreamsAndShortDestinations) {
  Compressor_Desc* c = Compressor_Zlib();
  std::vector<uint8_t> out(2000);
  uint32_t length = 2000;
  const uint8_t not_zlib[] = "this is not a zlib stream";
  EXPECT_EQ(c->uncompress(c, out.data(), &length, not_zlib, sizeof not_zlib), 0);

  std::vector<uint8_t> source = text_of(1000);
  std::vector<uint8_t> packed(1112);
  uint32_t packed_length = 1112;
  ASSERT_EQ(c->compress(c, packed.data(), &packed_length, source.data(), 1000), 1);
  // One byte short of the 1000 the stream unpacks to, so uncompress fails and the wrapper returns
  // 0.
  length = 999;
  EXPECT_EQ(c->uncompress(c, out.data(), &length, packed.data(), packed_length), 0);
  // A cut stream is refused as well.
  length = 2000;
  EXPECT_EQ(c->uncompress(c, out.data(), &length, packed.data(), packed_length / 2), 0);
  // A destination too small to compress into.
  packed_length = 4;
  // Four bytes cannot hold even zlib's two-byte header and four-byte checksum.
  EXPECT_EQ(c->compress(c, packed.data(), &packed_length, source.data(), 1000), 0);
}

TEST(Compressor, EveryCallGivesAFreshDescriptor) {
  Compressor_Desc* c = Compressor_Zlib();
  // Changing fields and calling again shows the refill: the same pointer comes back, with overhead
  // at its default and private_data null.
  c->overhead = 0;
  c->private_data = c;
  Compressor_Desc* again = Compressor_Zlib();
  EXPECT_EQ(again, c);
  EXPECT_EQ(again->overhead, 12u);
  EXPECT_EQ(again->private_data, nullptr);
}

}  // namespace

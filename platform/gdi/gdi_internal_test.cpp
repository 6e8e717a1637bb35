/*
 * Checks that gdi_fill32 and gdi_copy32 write exactly the n pixels at a given start in a
 * guard-filled buffer, for every length up to 40 or 24 and offsets 0 to 3, and leave every guard
 * pixel untouched.
 */
#include "platform/gdi/gdi_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Short fills take overlapping stores instead of a loop: every length and
// alignment sets exactly its pixels, and nothing before or after them.
TEST(GdiFill32, SetsExactlyItsPixelsAtEveryLengthAndAlignment) {
  constexpr uint32_t kGuard = 0xDEADBEEF, kInk = 0x00123456;
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t n = 0; n <= 40; ++n) {
      // The offset pixels before and eight pixels after keep their guard value unless the call
      // writes outside its range.
      std::vector<uint32_t> buffer(offset + n + 8, kGuard);
      gdi_fill32(buffer.data() + offset, n, kInk);
      for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], i >= offset && i < offset + n ? kInk : kGuard)
            << "length " << n << ", offset " << offset << ", pixel " << i;
    }
  }
}

TEST(GdiCopy32, CopiesExactlyItsPixelsAtEveryLengthAndAlignment) {
  constexpr uint32_t kGuard = 0xDEADBEEF;
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t n = 0; n <= 24; ++n) {
      std::vector<uint32_t> from(n + 3), to(offset + n + 8, kGuard);
      for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(0x1000 + i);
      // The source starts one element in, so for offset 2 and n 3, to[2..4] must hold from[1..3].
      gdi_copy32(to.data() + offset, from.data() + 1, n);
      for (size_t i = 0; i < to.size(); ++i)
        ASSERT_EQ(to[i], i >= offset && i < offset + n ? from[i - offset + 1] : kGuard)
            << "length " << n << ", offset " << offset << ", pixel " << i;
    }
  }
}

}  // namespace

#include "platform/os/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Bytes of 0x80 and over catch a byte widened with its sign; the guard bytes
// around each field catch a write one byte too long or at the wrong place.
constexpr uint8_t kGuard = 0xA5;

struct case16 {
  uint16_t value;
  std::array<uint8_t, 2> le, be;
};

struct case32 {
  uint32_t value;
  std::array<uint8_t, 4> le, be;
};

const case16 kCases16[] = {
    {0x1234, {0x34, 0x12}, {0x12, 0x34}},
    {0x8001, {0x01, 0x80}, {0x80, 0x01}},
    {0xFF00, {0x00, 0xFF}, {0xFF, 0x00}},
    {0x00FF, {0xFF, 0x00}, {0x00, 0xFF}},
};

const case32 kCases32[] = {
    {0x12345678, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
    {0xFEDCBA98, {0x98, 0xBA, 0xDC, 0xFE}, {0xFE, 0xDC, 0xBA, 0x98}},
    {0x80000001, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
    {0x000000FF, {0xFF, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0xFF}},
    {0x00FF8000, {0x00, 0x80, 0xFF, 0x00}, {0x00, 0xFF, 0x80, 0x00}},
};

// The field at an odd offset between guards, as a reader would find it.
template <size_t N>
std::vector<uint8_t> framed(const std::array<uint8_t, N>& bytes) {
  std::vector<uint8_t> b{kGuard};
  for (uint8_t byte : bytes) b.push_back(byte);
  b.push_back(kGuard);
  return b;
}

TEST(ByteOrder, SixteenBitFieldsInBothOrders) {
  for (const case16& c : kCases16) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value);
    EXPECT_EQ(get_le16(framed(c.le).data() + 1), c.value);
    EXPECT_EQ(get_be16(framed(c.be).data() + 1), c.value);

    std::vector<uint8_t> b(4, kGuard);
    put_le16(b.data() + 1, c.value);
    EXPECT_EQ(b, framed(c.le));
    put_be16(b.data() + 1, c.value);
    EXPECT_EQ(b, framed(c.be));

    std::vector<uint8_t> appended{kGuard};
    append_le16(appended, c.value);
    appended.push_back(kGuard);
    EXPECT_EQ(appended, framed(c.le));
  }
}

TEST(ByteOrder, ThirtyTwoBitFieldsInBothOrders) {
  for (const case32& c : kCases32) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value);
    EXPECT_EQ(get_le32(framed(c.le).data() + 1), c.value);
    EXPECT_EQ(get_be32(framed(c.be).data() + 1), c.value);

    std::vector<uint8_t> b(6, kGuard);
    put_le32(b.data() + 1, c.value);
    EXPECT_EQ(b, framed(c.le));
    put_be32(b.data() + 1, c.value);
    EXPECT_EQ(b, framed(c.be));

    std::vector<uint8_t> appended{kGuard};
    append_le32(appended, c.value);
    appended.push_back(kGuard);
    EXPECT_EQ(appended, framed(c.le));
    appended.resize(1);
    append_be32(appended, c.value);
    appended.push_back(kGuard);
    EXPECT_EQ(appended, framed(c.be));
  }
}

}  // namespace

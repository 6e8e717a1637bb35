#include "platform/os/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Bytes of 0x80 and over catch a byte widened with its sign; the guard bytes
// around each field catch a write one byte too long or at the wrong place.
constexpr uint8_t kGuard = 0xA5;

template <typename T, size_t N>
struct field_case {
  T value;
  std::array<uint8_t, N> le, be;
};

// One byte order's functions for a width; append is null where no writer
// needs it.
template <typename T>
struct field_order {
  const char* name;
  T (*get)(const uint8_t*);
  void (*put)(uint8_t*, T);
  void (*append)(std::vector<uint8_t>&, T);
};

const field_case<uint16_t, 2> kCases16[] = {
    {0x1234, {0x34, 0x12}, {0x12, 0x34}},
    {0x8001, {0x01, 0x80}, {0x80, 0x01}},
    {0xFF00, {0x00, 0xFF}, {0xFF, 0x00}},
    {0x00FF, {0xFF, 0x00}, {0x00, 0xFF}},
};

const field_case<uint32_t, 4> kCases32[] = {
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

template <typename T, size_t N>
void expect_both_orders(const field_case<T, N>& c, const field_order<T>& le, const field_order<T>& be) {
  for (const auto& [order, bytes] : {std::pair{le, c.le}, std::pair{be, c.be}}) {
    SCOPED_TRACE(testing::Message() << order.name << " " << std::hex << c.value);
    EXPECT_EQ(order.get(framed(bytes).data() + 1), c.value);

    std::vector<uint8_t> b(N + 2, kGuard);
    order.put(b.data() + 1, c.value);
    EXPECT_EQ(b, framed(bytes));

    if (order.append == nullptr) continue;
    std::vector<uint8_t> appended{kGuard};
    order.append(appended, c.value);
    appended.push_back(kGuard);
    EXPECT_EQ(appended, framed(bytes));
  }
}

TEST(ByteOrder, FieldsOfEachWidthInBothOrders) {
  for (const auto& c : kCases16)
    expect_both_orders(c, {"le16", get_le16, put_le16, append_le16}, {"be16", get_be16, put_be16, nullptr});
  for (const auto& c : kCases32)
    expect_both_orders(c, {"le32", get_le32, put_le32, append_le32}, {"be32", get_be32, put_be32, append_be32});
}

}  // namespace

/*
 * Checks the lookup against the program's own table and a one-row table built here: case is
 * ignored, while an extension, another type, a null name or another module finds nothing.
 */
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Resources, ProgramBitmapsByNameWithoutCase) {
  const os_resource* reserved = os_find_resource(nullptr, OS_RESOURCE_BITMAP, "yrt_reserved");
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(os_find_resource(nullptr, OS_RESOURCE_BITMAP, "YRT_RESERVED"), reserved);
  // A packed bitmap: it starts with its 40-byte information header.
  ASSERT_GE(reserved->size, 40u);
  uint32_t header_size;
  // memcpy avoids a misaligned 32-bit read from the byte array.
  memcpy(&header_size, reserved->data, 4);
  EXPECT_EQ(header_size, 40u);
  EXPECT_NE(os_find_resource(&os_program_resources, OS_RESOURCE_BITMAP, "EMPTY"), nullptr);

  EXPECT_EQ(os_find_resource(nullptr, OS_RESOURCE_BITMAP, "yrt_reserved.BMP"), nullptr);
  EXPECT_EQ(os_find_resource(nullptr, 3, "yrt_reserved"), nullptr);
  EXPECT_EQ(os_find_resource(nullptr, OS_RESOURCE_BITMAP, nullptr), nullptr);
  // The row borrows the program's bytes with a size of 4; the lookup looks only at its type and
  // name.
  const os_resource rows[] = {{OS_RESOURCE_BITMAP, "logo", reserved->data, 4}};
  const os_resource_module other = {rows, 1};
  EXPECT_EQ(os_find_resource(&other, OS_RESOURCE_BITMAP, "yrt_reserved"), nullptr);
  EXPECT_EQ(os_find_resource(&other, OS_RESOURCE_BITMAP, "Logo"), &rows[0]);
}

}  // namespace

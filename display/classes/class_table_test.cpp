#include "display/classes/class_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/model/class_record.h"
#include "display/frames/frames.h"
#include "display/raster/raster.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/services.h"

namespace {

TEST(ClassTable, EveryClassIsListedOnceUnderItsOwnCodeAndIsComplete) {
  ASSERT_GT(KX_class_count, 0u);
  std::set<int32_t> codes;
  for (size_t i = 0; i < KX_class_count; ++i) {
    const class_record* cls = KX_class_table[i];
    ASSERT_NE(cls, nullptr) << i;
    const std::string name = cls->class_name ? cls->class_name : "";
    EXPECT_TRUE(codes.insert(cls->class_code).second) << name << ": code " << cls->class_code << " twice";
    EXPECT_GE(cls->class_code, 0) << name;
    EXPECT_LT(cls->class_code, KX_CLASS_ANY) << name;
    EXPECT_FALSE(name.empty()) << "class " << cls->class_code;
    EXPECT_GE(cls->plug_count, 0) << name;
    EXPECT_EQ(cls->plug_count > 0, cls->plug_directions != nullptr) << name;
    for (int32_t p = 0; p < cls->plug_count; ++p) {
      EXPECT_TRUE(cls->plug_directions[p] == 0 || cls->plug_directions[p] == 1) << name << " plug " << p;
    }
    // A class reached by the pointer must say how, and one that says how
    // must have somewhere for the pointer to go.
    EXPECT_EQ(cls->user_input != nullptr, cls->pointer_input.defined != 0) << name;
    EXPECT_EQ(KX_find_class(cls->class_code), cls) << name;
  }
}

TEST(ClassTable, CodesWithoutAClassFindNothing) {
  for (int32_t code : {-1, 11, 12, 13, 31, static_cast<int>(KX_CLASS_ANY), 1000}) EXPECT_EQ(KX_find_class(code), nullptr) << code;
}

TEST(ClassTable, VariantRecordsAreNotListedButAnswerForTheirCode) {
  EXPECT_EQ(KX_find_class(KX_CLASS_FRAME), &KX_frame_class);
  EXPECT_EQ(KX_find_class(KX_CLASS_RASTER), &KX_raster_class);
  EXPECT_EQ(KX_raster_frame_class.class_code, KX_CLASS_FRAME);
  EXPECT_EQ(KX_raster_frame_class.flags, KX_frame_class.flags) << "a raster frame is looked into as a frame is";
}

TEST(ClassTable, DeviceInputReachesOnlyObjectsOfClassesThatTakeIt) {
  display_classes_install();
  ASSERT_NE(kx_device_input, nullptr);
  EXPECT_TRUE(KX_service_complete(kx_device_input));
  // Neither a node that is no object nor an object of a class without a
  // device slot is touched.
  gnode node{};
  node.kind = KX_NODE_STATIC;
  KX_dispatch_device_input(&node, 1, 1, 1);
  gobject light{};
  light.kind = KX_NODE_OBJECT;
  light.cls = KX_find_class(KX_CLASS_LIGHT);
  KX_dispatch_device_input(&light, 1, 1, 1);
  EXPECT_EQ(light.state_flags, 0);
  kx_device_input = nullptr;
}

}  // namespace

#include "display/classes/class_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "display/model/class_record.h"
#include "display/frames/frames.h"
#include "display/raster/raster.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/services.h"

namespace {

// Codes that name a class and its pointer input, although nothing builds an
// object of them: no pointer ever reaches one.
const std::set<class_code> without_objects = {KX_CLASS_EVENT_LABEL, KX_CLASS_KEY, KX_CLASS_SELECT_OBJECT};

// In code order, so that a reader finds a class where its code says.
TEST(ClassTable, EveryClassIsListedOnceUnderItsOwnCodeAndIsComplete) {
  ASSERT_GT(KX_class_count, 0u);
  std::set<int32_t> codes;
  int32_t previous = -1;
  std::set<const class_behaviour*> cells;
  for (size_t i = 0; i < KX_class_count; ++i) {
    const class_record* cls = KX_class_table[i];
    ASSERT_NE(cls, nullptr) << i;
    const std::string name = cls->class_name ? cls->class_name : "";
    const int32_t code = KX_class_number(cls->class_code);
    EXPECT_TRUE(codes.insert(code).second) << name << ": code " << code << " twice";
    EXPECT_LT(previous, code) << name << ": code " << code << " after " << previous;
    previous = code;
    EXPECT_GE(code, 0) << name;
    EXPECT_LT(code, KX_class_number(KX_CLASS_ANY)) << name;
    EXPECT_FALSE(name.empty()) << "class " << code;
    EXPECT_GE(cls->plug_count, 0) << name;
    EXPECT_EQ(cls->plug_count > 0, cls->plug_directions != nullptr) << name;
    for (int32_t p = 0; p < cls->plug_count; ++p) {
      EXPECT_TRUE(cls->plug_directions[p] == 0 || cls->plug_directions[p] == 1) << name << " plug " << p;
    }
    // A class reached by the pointer must say how, and one that says how
    // must have somewhere for the pointer to go.
    if (!without_objects.count(cls->class_code)) {
      EXPECT_EQ(cls->user_input != nullptr, cls->pointer_input.defined != 0) << name;
    }
    // Define_Class_Input_Behaviour redefines a class in that class's cell
    // alone.
    EXPECT_EQ(cls->input_redefined != nullptr, cls->pointer_input.defined != 0) << name;
    if (cls->input_redefined) {
      EXPECT_TRUE(cells.insert(cls->input_redefined).second) << name << ": cell shared";
    }
    EXPECT_EQ(KX_find_class(cls->class_code), cls) << name;
  }
}

TEST(ClassTable, CodesWithoutAClassFindNothing) {
  for (int32_t code : {-1, 11, 12, 13, 31, static_cast<int>(KX_CLASS_ANY), 1000}) EXPECT_EQ(KX_find_class(static_cast<class_code>(code)), nullptr) << code;
}

TEST(ClassTable, VariantRecordsAreNotListedButAnswerForTheirCode) {
  EXPECT_EQ(KX_find_class(KX_CLASS_FRAME), &KX_frame_class);
  EXPECT_EQ(KX_find_class(KX_CLASS_RASTER), &KX_raster_class);
  EXPECT_EQ(KX_raster_frame_class.class_code, KX_CLASS_FRAME);
  EXPECT_EQ(KX_raster_frame_class.flags, KX_frame_class.flags) << "a raster frame is looked into as a frame is";
  EXPECT_TRUE(KX_raster_frame_class.flags & KX_CLASS_IS_FRAME) << "Move_Object places a raster frame as it does a frame";
}

TEST(ClassTable, EachClassCarriesItsInputBehaviourCodeAndItsNameForMessages) {
  const struct {
    class_code code;
    int32_t input_code;  // -1: none
    const char* message_name;  // null: none
  } cases[] = {
      {KX_CLASS_DIAL, 16, "Dial"},
      {KX_CLASS_SCALE, 17, "Scale"},
      {KX_CLASS_BARCHART, 21, "Barchart"},
      {KX_CLASS_TAPE, 18, "Tape"},
      {KX_CLASS_ADI, 19, "ADI"},
      {KX_CLASS_PLOT, 12, "Plot"},
      {KX_CLASS_LIGHT, 15, "Light"},
      {KX_CLASS_OUTPUT_FIELD, 3, "Input or Output Field"},
      {KX_CLASS_FRAME, 0, "Frame"},
      {KX_CLASS_GRAPHIC, 1, "Graphical Object"},
      {KX_CLASS_REFERENCE, 22, "Reference"},
      {KX_CLASS_POTENTIOMETER, 11, "Potentiometer"},
      {KX_CLASS_KNOB, 10, "Knob"},
      {KX_CLASS_BUTTON, 5, "Button"},
      {KX_CLASS_SWITCH, 6, "Switch"},
      {KX_CLASS_EVENT_LABEL, 23, "Event Label"},
      {KX_CLASS_CRT, 13, "CRT"},
      {KX_CLASS_KEY, 7, "Key"},
      {KX_CLASS_SELECT_OBJECT, 8, "Select Object"},
      {KX_CLASS_INPUT_FIELD, 4, "Input Field"},
      {KX_CLASS_ROTOR, 9, "Rotor"},
      {KX_CLASS_MENU, 26, nullptr},
      {KX_CLASS_PRIMITIVE, 29, "Primitive Object"},
      {KX_CLASS_LOCATOR, 24, "Locator"},
      {KX_CLASS_CURSOR, 25, "Cursor"},
      {KX_CLASS_GDI, 27, nullptr},
      {KX_CLASS_TEXT_FIELD, 32, "Text Field"},
      {KX_CLASS_PPI, 28, "PPI"},
      {KX_CLASS_RASTER, -1, nullptr},
      {KX_CLASS_AUDIO, 33, nullptr},
      {KX_CLASS_VIDEO, 34, nullptr},
  };
  ASSERT_EQ(std::size(cases), KX_class_count);
  for (const auto& c : cases) {
    const class_record* cls = KX_find_class(c.code);
    ASSERT_NE(cls, nullptr) << KX_class_number(c.code);
    EXPECT_EQ(cls->input_code, c.input_code) << cls->class_name;
    EXPECT_STREQ(cls->message_name, c.message_name) << cls->class_name;
  }
}

// The core casts what a CRT lookup finds, and what a CRT's flag marks, to a
// crt_record, and a frame's to a frame_instance; frames register in the
// name table of what they lie in, and target frames load into a screen.
// The flags and the lookups must tell the same story of every class.
TEST(ClassTable, ClassFlagsAgreeWithTheLookupsAndWithEachOther) {
  std::vector<const class_record*> records(KX_class_table, KX_class_table + KX_class_count);
  records.push_back(&KX_raster_frame_class);
  int screens = 0, frames = 0;
  for (const class_record* cls : records) {
    const std::string name = cls->class_name;
    const bool screen = cls->flags & KX_CLASS_IS_CRT, frame = cls->flags & KX_CLASS_IS_FRAME;
    screens += screen;
    frames += frame;
    EXPECT_EQ(screen, KX_class_answers_for(cls, KX_CLASS_CRT)) << name;
    EXPECT_EQ(frame, KX_class_answers_for(cls, KX_CLASS_FRAME)) << name;
    if (cls->flags & (KX_CLASS_IS_CRT | KX_CLASS_IS_FRAME | KX_CLASS_EMBEDS_FRAME)) {
      EXPECT_TRUE(cls->flags & KX_CLASS_HOLDS_NAMES) << name << ": what it holds could not be found";
    }
    if (cls->flags & KX_CLASS_TAKES_TARGETS) {
      EXPECT_TRUE(screen) << name << ": targets are frames on a screen";
    }
    EXPECT_FALSE(screen && frame) << name;
    EXPECT_TRUE(KX_class_answers_for(cls, KX_CLASS_ANY)) << name;
  }
  EXPECT_EQ(screens, 2) << "the CRT and the PPI";
  EXPECT_EQ(frames, 2) << "the frame and the raster frame";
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

/*
 * Lists every object class record in class-code order, adds three records for codes that have
 * pointer input but never an object, and installs the kernel's device-input and GDI exit hooks. A
 * device value reaches an object only through push_device_value, which forwards it to the class's
 * device_value slot. display_classes_install points the kernel's service pointers at two constant
 * tables defined here.
 */
#include "display/classes/class_table.h"

#include "display/classes/adi.h"
#include "display/classes/barchart.h"
#include "display/classes/button.h"
#include "display/classes/cursor.h"
#include "display/classes/dial.h"
#include "display/classes/field/field.h"
#include "display/classes/gdi.h"
#include "display/classes/graphic_object.h"
#include "display/classes/locator.h"
#include "display/classes/media.h"
#include "display/classes/menu.h"
#include "display/classes/plot/plot.h"
#include "display/classes/ppi.h"
#include "display/classes/primitive.h"
#include "display/classes/reference.h"
#include "display/classes/rotor.h"
#include "display/classes/scale.h"
#include "display/classes/tape.h"
#include "display/classes/text_field/text_field.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/raster/raster.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/kernel_services.h"

namespace {

// Codes that name a class and its pointer input although no object of them
// is ever built: Define_Class_Input_Behaviour changes and reports their
// behaviour, and a lookup that wants one names it, as for any class.
constexpr class_record without_objects(class_code code, const char* name, class_behaviour input,
                                       class_behaviour* redefined, int32_t input_code) {
  // Designated initializers leave every other field zero: no plugs, no user_input, no device slot
  // and no flags.
  return {.class_code = code,
          .class_name = name,
          .own_viewport = 0,
          .plug_count = 0,
          .pointer_input = input,
          .input_redefined = redefined,
          .input_code = input_code,
          .message_name = name};
}

// One redefinition cell per class, since a redefinition must change that class alone.
class_behaviour event_label_input_redefined, key_input_redefined, select_object_input_redefined;
// With their Define_Class_Input_Behaviour codes: P_EVENTLABEL, P_KEY, P_SELECT.
constexpr class_record event_label_class =
    without_objects(KX_CLASS_EVENT_LABEL, "Event Label", {3, 3, 3, 3, 1}, &event_label_input_redefined, 23);
constexpr class_record key_class = without_objects(KX_CLASS_KEY, "Key", {3, 7, 7, 0x38, 1}, &key_input_redefined, 7);
constexpr class_record select_object_class =
    without_objects(KX_CLASS_SELECT_OBJECT, "Select Object", {3, 7, 7, 0x38, 1}, &select_object_input_redefined, 8);

}  // namespace

// One row per class, in class-code order.
const class_record* const KX_class_table[] = {
    &KX_dial_class,
    &KX_scale_class,
    &KX_barchart_class,
    &KX_tape_class,
    &KX_adi_class,
    &KX_plot_class,
    &KX_light_class,
    &KX_output_field_class,
    &KX_frame_class,
    &KX_graphic_class,
    &KX_reference_class,
    &KX_pot_class,
    &KX_knob_class,
    &KX_button_class,
    &KX_switch_class,
    &event_label_class,
    &KX_crt_class,
    &key_class,
    &select_object_class,
    &KX_input_field_class,
    &KX_rotor_class,
    &KX_menu_class,
    &KX_primobj_class,
    &KX_locator_class,
    &KX_cursor_class,
    &KX_gdi_class,
    &KX_text_field_class,
    &KX_ppi_class,
    &KX_raster_class,
    &KX_audio_class,
    &KX_video_class,
};
// Derived from the table, so adding a row updates the count; the row must still go in its code
// order.
const size_t KX_class_count = sizeof KX_class_table / sizeof KX_class_table[0];

namespace {

// Does nothing for a node that is no object, an object without a class, or a class without a
// device slot, such as a Light.
void push_device_value(gnode* node, float v1, float v2, float v3) {
  gobject* o = KX_as_object(node);
  if (o && o->cls && o->cls->device_value) o->cls->device_value(o, v1, v2, v3);
}

// Only push_value is set here.
constexpr kx_device_input_service device_input = {
    .push_value = push_device_value,
};

// The exit handler closes the drivers of the GDI objects still open.
constexpr kx_gdi_objects_service gdi_objects = {
    .KX_gdi_close = KX_gdi_close,
};

}  // namespace

// Both tables are namespace-scope constants, so the installed pointers stay valid for the whole
// run.
void display_classes_install() {
  kx_device_input = &device_input;
  kx_gdi_objects = &gdi_objects;
}

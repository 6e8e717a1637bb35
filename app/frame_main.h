// Frame MAIN, the whole instrument panel: its template, the descriptions of
// its objects and the layout of one instance block.
#pragma once

#include <cstdint>

#include "display/plugs/plugs.h"
#include "display/classes/adi_private.h"
#include "display/classes/button.h"
#include "display/classes/dial_private.h"
#include "display/classes/field/field.h"
#include "display/classes/adi.h"
#include "display/classes/button_private.h"
#include "display/classes/dial.h"
#include "display/classes/field/field_private.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/classes/graphic_object_private.h"
#include "display/classes/graphic_object.h"
#include "display/model/object_desc.h"
#include "display/raster/raster.h"
#include "display/classes/scale_private.h"
#include "display/classes/tape_private.h"

extern frame_template frame_MAIN_template;

// The static descriptions of the frame and its 45 objects, in creation order.
struct frame_MAIN_descriptions {
  frame_desc MAIN;
  graphic_desc main_go;
  graphic_desc ADF;
  dial_desc ADF_dl3, ADF_dl2, ADF_dl1;
  graphic_desc adi;
  adi_desc adi_adi;
  scale_desc adi_sc1, adi_sc2, adi_sc3;
  graphic_desc air_spd_go;
  field_desc air_spd_of1;
  tape_desc air_spd_tp3;
  dial_desc air_spd_dl2, air_spd_dl1, air_spd_kb1;
  field_desc air_spd_of4;
  graphic_desc altimeter_go;
  dial_desc altimeter_dl1;
  field_desc altimeter_of1, altimeter_of2;
  tape_desc altimeter_tp3;
  field_desc altimeter_of3;
  graphic_desc dme_go;
  dial_desc dme_dl3, dme_dl2, dme_dl1;
  field_desc dme_of1, dme_of2;
  graphic_desc hsi_go;
  dial_desc hsi_dl2, hsi_dl1;
  scale_desc hsi_sc1;
  dial_desc hsi_dl3;
  scale_desc hsi_sc2;
  field_desc hsi_of1, hsi_of2;
  graphic_desc switch_go;
  bslite_desc switch_sw1;
  graphic_desc alt_go;
  tape_desc alt_tp1;
  field_desc alt_of1;
  graphic_desc vert_spd;
  dial_desc vert_spd_dl1;
  raster_desc TQX_logo;
};
extern frame_MAIN_descriptions frame_MAIN_desc;

// An Output Field and the buffers that follow it in the instance block: its
// text and recall text (one character longer than its template) and the
// printf format its class builds.
template <int Width>
struct frame_MAIN_field {
  field_object field;
  char text[Width + 1];
  char recall[Width + 1];
  char format[KX_FIELD_FORMAT_SIZE];
};

// One instance of frame MAIN: the frame record, its static-graphics nodes,
// its plug entries, then its objects in creation order.
struct frame_MAIN_block {
  frame_instance frame;
  static_gnode statics[61];
  Plug_Entry plugs[33];
  graphic_object main_go;
  graphic_object ADF;
  dial_object ADF_dl3, ADF_dl2, ADF_dl1;
  graphic_object adi;
  adi_object adi_adi;
  scale_object adi_sc1, adi_sc2, adi_sc3;
  graphic_object air_spd_go;
  frame_MAIN_field<2> air_spd_of1;
  tape_object air_spd_tp3;
  dial_object air_spd_dl2, air_spd_dl1, air_spd_kb1;
  frame_MAIN_field<2> air_spd_of4;
  graphic_object altimeter_go;
  dial_object altimeter_dl1;
  frame_MAIN_field<4> altimeter_of1, altimeter_of2;
  tape_object altimeter_tp3;
  frame_MAIN_field<2> altimeter_of3;
  graphic_object dme_go;
  dial_object dme_dl3, dme_dl2, dme_dl1;
  frame_MAIN_field<4> dme_of1, dme_of2;
  graphic_object hsi_go;
  dial_object hsi_dl2, hsi_dl1;
  scale_object hsi_sc1;
  dial_object hsi_dl3;
  scale_object hsi_sc2;
  frame_MAIN_field<3> hsi_of1, hsi_of2;
  graphic_object switch_go;
  bslite_object switch_sw1;
  sub_gnode switch_sw1_states[2];
  graphic_object alt_go;
  tape_object alt_tp1;
  frame_MAIN_field<3> alt_of1;
  graphic_object vert_spd;
  dial_object vert_spd_dl1;
  raster_gobject TQX_logo;
};

// Tests only: frame "CLASSES", built the way the generated constructors build
// theirs (one instance block, descriptions read in place for the objects'
// whole lives, plugs bound as the frame is made), holding one object of each
// interactive class, and frame "BLIP", a target to load into its PPI.
//
// The frame's window is -500..500 x -500..500, so that the PPI's own
// coordinates (those of the frame) are centred on its world origin; on a root
// CRT of 1000 pixels the frame is shown a little smaller than a unit a pixel
// (probe_pixel gives the pixel of a frame point). Where everything lies:
//   radar  PPI over -200..200 x -200..200, a world of 400 x 400 units centred
//          on the origin; the sweep turns about the origin with length 150, a
//          quarter turn a second, azimuth increasing; the mask covers the
//          square of side 300 about the origin outside the sweep circle; three
//          levels (red, green, blue), one step every half second.
//   notes  Text Field over -480..-220 x 380..480.
//   press  Button over 250..350 x 250..350, two states ("OFF", "ON").
//   pointer Cursor whose data are frame units (window -500..500, ranges
//          1000), triggered on the rising edge; its representations ride on
//          its moving part: 1 (selected) a square of 24, 2 (deselected) one of
//          12.
//   loc    Locator: limits and sensitive area 250..450 x -100..50, values
//          absolute from the pointer, origin (350, -25) = value (0, 0), one
//          value unit a frame unit; its part (a square of 20) starts there.
//   menu   Menu of three items over -450..-350, -350..-250, -250..-150 x
//          -400..-300, each a rectangle behind its contents when highlighted
//          (the contents, a square of 30 at the item's centre, take the
//          highlight colour too).
//   rot    Rotor about (350, -350), sensitive within 120 of it, positions N,
//          W, S, E at 0, 90, 180, 270 degrees; its pointer (80 long, 12 wide)
//          starts at N.
//   bar    Barchart along x over -450..-50 x -480..-430, range 0..100 from
//          its start.
// (A GDI object takes the place marked in the block once its class exists.)
#pragma once

#include <cstdint>

#include "display/classes/barchart_private.h"
#include "display/classes/button.h"
#include "display/classes/cursor_private.h"
#include "display/classes/locator_private.h"
#include "display/classes/menu.h"
#include "display/classes/ppi_private.h"
#include "display/classes/rotor_private.h"
#include "display/classes/text_field/text_field.h"
#include "display/classes/barchart.h"
#include "display/classes/button_private.h"
#include "display/classes/cursor.h"
#include "display/classes/locator.h"
#include "display/classes/menu_private.h"
#include "display/classes/ppi.h"
#include "display/classes/rotor.h"
#include "display/classes/text_field/text_field_private.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/plugs/plugs.h"
#include "display/test_support/probe_channel_test_support.h"

struct crt_record;

constexpr int32_t kClassesPlugs = 16, kClassesStatics = 16;

// One instance of frame CLASSES: the frame record, its static-graphics nodes,
// its plug entries, then its objects in creation order.
struct classes_block {
  frame_instance frame;
  static_gnode statics[kClassesStatics];
  Plug_Entry plugs[kClassesPlugs];
  ppi_record radar;
  tf_object notes;
  bslite_object press;
  sub_gnode press_states[2];
  locator_object loc;
  menu_object menu;
  sub_gnode menu_items[3];
  uint8_t menu_flags[3];
  rotor_object rot;
  barchart_object bar;
  // A GDI object goes here, after the Barchart and before the Cursor, which
  // stays last so that it is drawn over everything it points at.
  cursor_object pointer;
  sub_gnode pointer_reps[2];
};

// Frame BLIP: a square of 16 about its origin, drawn in the frame's own
// colour unless the PPI holding it says otherwise.
struct blip_block {
  frame_instance frame;
  static_gnode statics[1];
};

// The frame's colour rows, each with a fixed run-time index.
enum classes_color_row : int16_t {
  kSweepRow,
  kMaskRow,
  kLevel0Row,
  kLevel1Row,
  kLevel2Row,
  kMenuRectRow,
  kMenuHighlightRow,
  kMenuContentsRow,
  kBarRow,
  kRotorRow,
  kLocatorRow,
  kCursorSelectedRow,
  kCursorIdleRow,
  kClassesColorRows
};
// The run-time colour index of a row (of CLASSES), and of BLIP's one colour.
int16_t classes_color(classes_color_row row);
constexpr int16_t kBlipColor = 40;
// Defines every colour the two frames use in the graphics interface layer's
// table, for drawing on pixels.
void define_classes_colors();

// Where the send plugs write in the probe layer's "Sent" channel: the value
// logged as "send:<n>" is that of plug n - base of the object.
enum : int32_t { kLocatorSent = 0, kMenuSent = 10, kRotorSent = 20, kPressSent = 25 };

// The channels the receive plugs read: the radar's sweep rate (plug 0), the
// bar's value (plug 0), the pointer's data x, y and trigger (plugs 0 to 2).
struct classes_channels {
  probe_channel sweep{"Sweep"};
  probe_channel bar{"BarValue"};
  probe_channel pointer_x{"PointerX"};
  probe_channel pointer_y{"PointerY"};
  probe_channel trigger{"Trigger"};
};
// Made anew by classes_register; the frame binds to them when loaded.
classes_channels& classes_inputs();

extern frame_template classes_template;
extern frame_template blip_template;

// Registers CLASSES and BLIP (beside PANEL), with fresh channels, no
// PPI, the mask's environment unread and the Text Field's tables empty.
void classes_register();
// Undoes what the frames' classes installed when their first objects were made.
void classes_unregister();
// Loads CLASSES onto the CRT's foreground.
classes_block* load_classes(crt_record* crt);
// The SELECT button held (or up) over a point of the loaded CLASSES frame,
// through the CRT's pointer input.
void classes_pointer_at(crt_record* crt, classes_block* b, uint8_t held, float x, float y);
classes_block* find_classes(crt_record* crt);
// Loads BLIP#instance into the radar as a target at (x, y) of its world.
frame_instance* load_blip(classes_block* b, float x, float y, int32_t instance = 0);

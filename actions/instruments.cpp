/*
 * Routines that set an instrument's value or state, or move a frame. Each public function is a
 * thin entry point that hands its arguments to AR_CALL, and each has a matching ar_ handler that
 * receives an ar_call. In that call, args[0] and args[1] carry the frame and object names, later
 * indexes carry the values, and c.object is the object the call acts on. Most handlers pass the
 * value straight to a class operation. The menu handler checks the item and the action, sets the
 * menu, and, when asked, reads the menu again to generate events and write plugs. Move_Object
 * checks for itself that its object is a frame.
 */
#include "actions/instruments.h"

#include <cmath>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/adi.h"
#include "display/classes/button.h"
#include "display/classes/dial.h"
#include "display/classes/scale.h"
#include "display/classes/tape.h"
#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/plugs/plugs.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

// A missing name is printed as an empty string, so the messages below never pass a null to %s.
const char* text_or_empty(const char* t) { return t ? t : ""; }

// A peer's 16-bit field arrives widened: keep it 16 bits.
int16_t as_i16(const ar_value& v) { return static_cast<int16_t>(v.i); }

// The word the trace prints for a menu action. Any value other than the two actions, such as 7 or
// 2, prints as UNKNOWN_ACTION.
const char* menu_action_name(int16_t action) {
  switch (action) {
    case AR_MENU_HIGHLIGHT: return "AR_MENU_HIGHLIGHT";
    case AR_MENU_SELECT: return "AR_MENU_SELECT";
    default: return "UNKNOWN_ACTION";
  }
}

// A bad item or action ends the run; a peer's bad call must not end this
// process, so it is reported as an error and the run goes on.
void refuse_menu(const ar_call& c, bool bad_state) {
  // The menu's own name (args[1]) is the one named in the message, not the frame's.
  const char* menu = text_or_empty(c.args[1].text);
  // A call from a peer only reports an error. A call from this process reports through the fatal
  // channel.
  if (c.from_peer) {
    if (bad_state) {
      KX_PRINT_ERROR("Run error : Bad state number for device [%s]\n", menu);
    } else {
      KX_PRINT_ERROR("Run error : Bad action for device [%s]\n", menu);
    }
  } else if (bad_state) {
    KX_PRINT_FATAL("Run error : Bad state number for device [%s]\n", menu);
  } else {
    KX_PRINT_FATAL("Run error : Bad action for device [%s]\n", menu);
  }
}

}  // namespace

void Drive_Menu(const char* frame, const char* menu, int16_t action, int16_t state, int16_t events) {
  return AR_CALL(Drive_Menu, frame, menu, action, state, events);
}

void Drive_Rotor(const char* frame, const char* rotor, int16_t position) {
  return AR_CALL(Drive_Rotor, frame, rotor, position);
}

void Drive_Scale(const char* frame, const char* scale, float value) {
  return AR_CALL(Drive_Scale, frame, scale, value);
}

void Reset_Scale(const char* frame, const char* scale) { return AR_CALL(Reset_Scale, frame, scale); }

void Drive_Pot(const char* frame, const char* potentiometer, float value) {
  return AR_CALL(Drive_Pot, frame, potentiometer, value);
}

void Drive_Dial(const char* frame, const char* dial, float value) { return AR_CALL(Drive_Dial, frame, dial, value); }

void Reset_Dial(const char* frame, const char* dial) { return AR_CALL(Reset_Dial, frame, dial); }

void Drive_Knob(const char* frame, const char* knob, float value) { return AR_CALL(Drive_Knob, frame, knob, value); }

void Drive_Light(const char* frame, const char* light, int16_t state) {
  return AR_CALL(Drive_Light, frame, light, state);
}

void Drive_Button(const char* frame, const char* button, int16_t state) {
  return AR_CALL(Drive_Button, frame, button, state);
}

void Drive_Switch(const char* frame, const char* switch_name, int16_t state) {
  return AR_CALL(Drive_Switch, frame, switch_name, state);
}

void Drive_Barchart(const char* frame, const char* barchart, float value) {
  return AR_CALL(Drive_Barchart, frame, barchart, value);
}

void Drive_Adi(const char* frame, const char* adi, float roll, float pitch) {
  return AR_CALL(Drive_Adi, frame, adi, roll, pitch);
}

void Drive_Tape(const char* frame, const char* tape, float value) { return AR_CALL(Drive_Tape, frame, tape, value); }

void Move_Object(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Move_Object, frame, object, x, y);
}

// The trace prints the action by its name where the row has a number.
const char* ar_menu_action_word(int index, const ar_value* args, char*) {
  // Only argument 2, the action, gets a word. A null return for any other index leaves that
  // argument to the trace's usual formatting.
  return index == 2 ? menu_action_name(as_i16(args[2])) : nullptr;
}

intptr_t ar_drive_menu(ar_call& c) {
  gobject* o = c.object;
  const class_record* cls = o->cls;
  menu_drive_view view{};
  // A Menu-coded class without both drive slots, or one whose view fails, is left alone without
  // any message.
  if (!cls->menu_view || !cls->menu_set_state || !cls->menu_view(o, &view)) return 0;
  const int16_t action = as_i16(c.args[2]);
  const int16_t state = as_i16(c.args[3]);
  // The state is an item number from 1 upward. With three items, 0 and 4 are both refused, and the
  // state is checked before the action.
  if (state < 1 || state > view.item_count) {
    refuse_menu(c, true);
    return 0;
  }
  int32_t highlight;
  if (action == AR_MENU_HIGHLIGHT) {
    highlight = 1;
  } else if (action == AR_MENU_SELECT) {
    // A select leaves the item highlighted unless the menu's description asks for a select to
    // unhighlight it.
    highlight = view.select_unhighlights ? 0 : 1;
  } else {
    refuse_menu(c, false);
    return 0;
  }
  // The menu is set before the events flag is read, so an events value of 0 still changes the menu
  // and only skips the events and the plugs.
  cls->menu_set_state(o, state, highlight);
  if (as_i16(c.args[4]) == 0) return 0;

  // The view is read again after the set, so the item reported is the one the class now holds.
  cls->menu_view(o, &view);
  int16_t item = static_cast<int16_t>(view.current_item);
  // The item's code is looked up only when the class supplies codes and the item lies in 1..count.
  // Item 2 takes entry 1. Otherwise the events get a null code.
  const char* code =
      view.item_codes && item >= 1 && item <= view.item_count ? view.item_codes[item - 1] : nullptr;
  Plug_Entry* sends = o->plugs ? o->plugs->send_entries : nullptr;
  // The name lives in a buffer the lookups share.
  const std::string name = text_or_empty(KX_get_relative_name(o));
  // The highlight event and plug 0 follow the description's byte, whatever the action. A select
  // therefore reports its highlight first, then the select event and plug 1.
  if (view.highlight_events) {
    KX_set_event_state_value(item);
    Generate_Menu_Highlight(name.c_str(), code);
    KX_plug_send(sends, 0, KX_PLUG_SRC_I16, &item, 1);
  }
  if (action == AR_MENU_SELECT) {
    KX_set_event_state_value(item);
    Generate_Menu_Select(name.c_str(), code);
    KX_plug_send(sends, 1, KX_PLUG_SRC_I16, &item, 1);
  }
  return 0;
}

intptr_t ar_drive_rotor(ar_call& c) {
  if (c.object->cls->drive_position) c.object->cls->drive_position(c.object, as_i16(c.args[2]));
  return 0;
}

intptr_t ar_drive_barchart(ar_call& c) {
  if (c.object->cls->drive_value) c.object->cls->drive_value(c.object, c.args[2].f);
  return 0;
}

intptr_t ar_drive_scale(ar_call& c) {
  KX_potscale_set_value(c.object, c.args[2].f);
  return 0;
}

intptr_t ar_reset_scale(ar_call& c) {
  KX_potscale_reset(c.object);
  return 0;
}

intptr_t ar_drive_dial(ar_call& c) {
  KX_dialknob_set_value(c.object, c.args[2].f);
  return 0;
}

intptr_t ar_reset_dial(ar_call& c) {
  KX_dialknob_reset(c.object);
  return 0;
}

intptr_t ar_drive_state(ar_call& c) {
  // Lights, buttons and switches share this handler. Their 16-bit state reaches the class
  // operation as a float.
  KX_bslite_drive(c.object, static_cast<float>(as_i16(c.args[2])));
  return 0;
}

intptr_t ar_drive_adi(ar_call& c) {
  // Roll comes first in the call, pitch first in the operation.
  KX_adi_set_attitude(c.object, c.args[3].f, c.args[2].f);
  return 0;
}

intptr_t ar_drive_tape(ar_call& c) {
  KX_tape_drive(c.object, c.args[2].f);
  return 0;
}

intptr_t ar_move_object(ar_call& c) {
  gobject* o = c.object;
  const float x = c.args[2].f;
  const float y = c.args[3].f;
  // The object may be null here, or some other kind of object. Either way the call falls through
  // to the refusal below.
  if (o && KX_is_frame(o)) {
    // A position that is not a number would reach the drawing's pixels.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      KX_PRINT_ERROR("Run error : Move_Object: position (%f, %f) of [%s] is not a number\n", x, y,
                     text_or_empty(c.args[1].text));
      return 0;
    }
    // Only the X and Y bits are set in the mask. The rotation and the unit scales passed beside
    // them are neutral values.
    KX_set_frame_transform(KX_as_frame(o), KX_FRAME_X | KX_FRAME_Y, 0, 1.0f, 1.0f, x, y);
    return 0;
  }
  KX_MSG_ERROR(6, 4, "Run error  : Cannot perform Move_Object on device [%s]\n", text_or_empty(c.args[1].text));
  return 0;
}

/*
 * Runs the Menu class: a list of items of which one is current and may be highlighted, driven by
 * the pointer, by device reads and by Drive_Menu. Pointer input, device reads and the class
 * record's slots all end in KX_menu_action, which calls KX_menu_set_state to move the current item
 * and its flags and then sends a plug value, a trace line and an event. The menu object's item and
 * highlights array are what drawing reads: only the current item's node is given a filled
 * rectangle or the highlight colour. A menu whose description failed the check has no description,
 * and every entry point then returns without effect.
 */
#include "display/classes/menu_private.h"

#include <cmath>
#include <string>

#include "display/classes/instrument.h"
#include "display/model/frame_instance.h"
#include "display/input/input_record.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// The highlight plug is 0 and the select plug is 1; the action kinds 0 and 1 are also the first
// value of a device read.
constexpr int32_t kHighlightPlug = 0, kSelectPlug = 1;
constexpr int32_t kHighlight = 0, kSelect = 1;

// Gives null for a node of any other class, so a record pointing at such a node makes the input
// handler do nothing.
menu_object* as_menu(gnode* node) {
  return KX_class_code(node) == KX_CLASS_MENU ? static_cast<menu_object*>(node) : nullptr;
}

const menu_desc* description_of(const menu_object* o) { return static_cast<const menu_desc*>(o->class_descriptor); }

// False for a null description, so a menu whose initialisation failed rejects every item.
bool valid_item(const menu_desc* d, int32_t item) { return d && item >= 1 && item <= d->item_count; }

// Without a style table every item has style 0, which neither flag setting nor drawing acts on.
int32_t style_of(const menu_desc* d, int32_t item) { return d->item_styles ? d->item_styles[item - 1] : 0; }

// Gives the empty string when the current item is out of range, the code table is missing or its
// entry is null, so an event always gets a string.
const char* code_of(const menu_object* o) {
  const menu_desc* d = description_of(o);
  if (!valid_item(d, o->item) || !d->item_codes) return "";
  const char* code = d->item_codes[o->item - 1];
  return code ? code : "";
}

// Sends the current item, not the item asked for, as one 16-bit value; a menu without plugs sends
// nothing.
void send_item(const menu_object* o, int32_t plug) {
  const int16_t value = o->item;
  if (o->plugs) KX_plug_send(o->plugs->send_entries, plug, KX_PLUG_SRC_I16, &value, 1);
}

// The name lives in a buffer other lookups share: it is copied first.
std::string name_of(menu_object* o) {
  const char* name = KX_get_relative_name(o);
  return name ? name : "";
}

void trace_input() {
  if (KX_trace_logic) KX_MSG_TRACE(35, 2, "== USER INPUT ==> \n");
}

// The pointer handler's words: the item current when the gesture began.
intptr_t& saved_item(input_record* r) { return r->class_words[0]; }

}  // namespace

void KX_menu_init(menu_object* o, const menu_desc* desc, sub_gnode* items, uint8_t* highlights) {
  KX_start_object(o, &KX_menu_class, desc);
  // Every item is drawn through its node and its flag: a menu without them
  // (or with a negative count) has no items.
  const bool usable = KX_check_description(o, desc, desc && desc->item_count >= 1 && items && highlights);
  // A failed check leaves a null description, items and highlights, which every other routine
  // tests for before use; the current item is still 1.
  o->class_descriptor = usable ? desc : nullptr;
  o->items = usable ? items : nullptr;
  o->highlights = usable ? highlights : nullptr;
  o->item = 1;
  if (!usable) return;
  // All flags start off, so nothing shows highlighted until the first change of state.
  for (int32_t i = 0; i < desc->item_count; ++i) highlights[i] = 0;
}

// Recolour and rectangle items keep the flag on the given item only. Node-style items take the
// flag whatever the item, and only the given item's node is shown, and only while the highlight is
// on. Items of any other style are left alone.
void KX_menu_apply_flags(menu_object* o, int32_t item, int32_t highlight) {
  const menu_desc* d = description_of(o);
  if (!d) return;
  const uint8_t h = highlight ? 1 : 0;
  for (int32_t i = 1; i <= d->item_count; ++i) {
    const int32_t style = style_of(d, i);
    if (style == KX_MENU_RECOLOUR || style == KX_MENU_RECTANGLE) {
      o->highlights[i - 1] = i == item ? h : 0;
    } else if (style == KX_MENU_NODE) {
      KX_set_gnode_visible(&o->items[i - 1], i == item && h);
      o->highlights[i - 1] = h;
    }
  }
}

// Rejects items outside 1..count and does nothing when neither the item nor its flag would change.
// Only a real change marks the menu for an erasing redraw; for example, setting item 2 on twice
// redraws once.
void KX_menu_set_state(menu_object* o, int32_t item, int32_t highlight) {
  const menu_desc* d = o ? description_of(o) : nullptr;
  if (!valid_item(d, item)) return;
  const uint8_t h = highlight ? 1 : 0;
  if (item == o->item && o->highlights[item - 1] == h) return;
  KX_menu_apply_flags(o, item, h);
  o->item = static_cast<int16_t>(item);
  KX_set_gnode_dirty(o, KX_REDRAW_ERASE);
}

void KX_menu_action(menu_object* o, int32_t kind, int32_t item, int notify, int active) {
  const menu_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // Plug value, trace, event, in that order.
  if (kind == kHighlight) {
    // The state changes only when notify is set; the event that follows names the current item, so
    // a highlight of an invalid item still names the item that was current.
    if (notify) KX_menu_set_state(o, item, 1);
    if (active) send_item(o, kHighlightPlug);
    if (notify && d->highlight_events) {
      trace_input();
      KX_set_event_state_value(o->item);
      const std::string name = name_of(o);
      Generate_Menu_Highlight(name.c_str(), code_of(o));
    }
  } else if (kind == kSelect) {
    // A selection sends and posts only when active, yet it still resets the menu to item 1 without
    // highlight when the description asks for that.
    if (active) {
      send_item(o, kSelectPlug);
      if (d->select_events) {
        trace_input();
        KX_set_event_state_value(o->item);
        const std::string name = name_of(o);
        Generate_Menu_Select(name.c_str(), code_of(o));
      }
    }
    if (d->reset_after_select) KX_menu_set_state(o, 1, 0);
  }
}

// The record carries the gesture: the first notified call saves the item current then, and any
// active call marks the gesture handled. At the end, an unhandled gesture that moved the
// highlight, on a menu that does not reset after a selection, only restores the saved item
// highlighted. For example, a press on item 2 then a drag to item 3, both notified but never
// active, leaves item 3; the end restores item 1 and selects nothing. Otherwise the end highlights
// the item under the pointer when notified and there is one, then selects.
void KX_menu_input(input_record* record, int notify, int active, int end, float, float, int part) {
  menu_object* o = record ? as_menu(record->object) : nullptr;
  const menu_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // The pointer names input areas from 1; none is no item.
  const int32_t hit = part >= 1 ? part : -1;
  if (notify && !record->started) {
    record->started = 1;
    saved_item(record) = o->item;
  }
  if (active) record->handled = 1;
  if (end) {
    const auto saved = static_cast<int32_t>(saved_item(record));
    if (!record->handled && o->item != saved && !d->reset_after_select) {
      // An aborted gesture puts the highlight back where it began.
      KX_menu_set_state(o, saved, 1);
      return;
    }
    if (notify && hit != -1) KX_menu_action(o, kHighlight, hit, notify, active);
    KX_menu_action(o, kSelect, hit, notify, active);
    return;
  }
  // A call that is not the end counts as started even without notify, so a later notified call no
  // longer saves the current item.
  record->started = 1;
  KX_menu_action(o, kHighlight, hit, notify, active);
}

// Node-style items report 0 through shown, because their node is visible only while highlighted;
// other styles report 1.
gnode* KX_menu_get_state_node(gobject* object, int n, int* shown) {
  auto* o = static_cast<menu_object*>(object);
  const menu_desc* d = description_of(o);
  if (!valid_item(d, n)) return nullptr;
  if (shown) *shown = style_of(d, n) == KX_MENU_NODE ? 0 : 1;
  return &o->items[n - 1];
}

void KX_menu_draw_state_node(gnode* node) {
  menu_object* o = as_menu(KX_get_gnode_parent(node));
  const menu_desc* d = o ? description_of(o) : nullptr;
  bool pushed_fill = false;
  // Only the current item's node is decorated; every other item's node is drawn as it is.
  if (d && valid_item(d, o->item) && node == &o->items[o->item - 1]) {
    const int32_t i = o->item;
    const bool on = o->highlights[i - 1] != 0;
    const int32_t style = style_of(d, i);
    // Drawing goes to layer 1 of the menu's frame when the menu has one.
    if (const auto* f = static_cast<const frame_instance*>(o->frame)) KX_select_layer(f->layers[1]);
    const int32_t highlight = KX_frame_row_color(o, d->highlight_color);
    // The rectangle is filled before the node is drawn, so it lies behind the item's contents;
    // colour or texture rows the frame lacks keep the current ones.
    if (on && style == KX_MENU_RECTANGLE && d->item_rects) {
      const menu_item_rect& r = d->item_rects[i - 1];
      const int32_t color = KX_frame_row_color(o, r.color);
      if (color >= 0) KX_set_fill_color(static_cast<int16_t>(color));
      const int32_t texture = KX_frame_row_texture(o, r.texture);
      if (texture >= 0) KX_set_texture(texture);
      KX_prim_fill_rect(r.x1, r.y1, r.x2, r.y2);
    }
    // A highlight colour the frame lacks leaves the contents as they are.
    if (on && (style == KX_MENU_RECOLOUR || style == KX_MENU_RECTANGLE) && highlight >= 0) {
      KX_push_fill_color(static_cast<uint16_t>(highlight));
      pushed_fill = true;
    }
  }
  KX_draw_state_gnode(node);
  // The pop matches only a push made for this node, so the fill-colour stack stays balanced when
  // nothing was pushed.
  if (pushed_fill) KX_pop_fill_color();
}

void KX_menu_send_plugs(gobject* object) {
  auto* o = static_cast<menu_object*>(object);
  const menu_desc* d = description_of(o);
  if (!d) return;
  // Both plugs start at 1 when there is more than one item to choose from and at 0 otherwise; for
  // example, a one-item menu sends 0 on each.
  const int32_t value = d->item_count > 1 ? 1 : 0;
  KX_send_int_plug(o, kHighlightPlug, value);
  KX_send_int_plug(o, kSelectPlug, value);
}

namespace {

// Both plugs send.
const int32_t menu_plug_directions[2] = {0, 0};

// A device read highlights (0) or selects (1) the item it names.
void menu_device_value(gobject* object, float v1, float v2, float) {
  auto* o = static_cast<menu_object*>(object);
  // A NaN in either value ends the read; any other kind than 0 or 1 is ignored, and the item's
  // range is left to KX_menu_set_state.
  if (std::isnan(v1) || std::isnan(v2)) return;
  const int32_t kind = KX_trunc_int(v1);
  if (kind != kHighlight && kind != kSelect) return;
  KX_menu_action(o, kind, KX_trunc_int(v2), 1, 1);
}

// Reports the item count, codes, highlight-event and reset settings and the current item; false
// when the menu has no description.
bool menu_view(gobject* object, menu_drive_view* view) {
  auto* o = static_cast<menu_object*>(object);
  const menu_desc* d = description_of(o);
  if (!d) return false;
  *view = {d->item_count, d->item_codes, d->highlight_events, d->reset_after_select, o->item};
  return true;
}

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour menu_input_redefined;

}  // namespace

// Two sending plugs; help_value reports the current item, and menu_set_state lets action routines
// drive the menu through the record.
const class_record KX_menu_class = {
    .class_code = KX_CLASS_MENU,
    .class_name = "Menu",
    .own_viewport = 0,
    .plug_count = 2,
    .plug_directions = menu_plug_directions,
    .user_input = KX_menu_input,
    .get_state_node = KX_menu_get_state_node,
    .draw_state = KX_menu_draw_state_node,
    .send_initial_plugs = KX_menu_send_plugs,
    .pointer_input = {.grab = 3, .notify = 7, .active = 0x17, .end = 0x30, .defined = 1},
    .input_redefined = &menu_input_redefined,
    .input_code = 26,  // P_MENUS
    .device_value = menu_device_value,
    .help_value = [](gobject* object) -> int32_t { return static_cast<menu_object*>(object)->item; },
    .menu_view = menu_view,
    .menu_set_state = [](gobject* object, int32_t item, int32_t highlight) {
      KX_menu_set_state(static_cast<menu_object*>(object), item, highlight);
    },
};

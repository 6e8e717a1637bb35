/*
 * Implements the Graphical Object class. KX_graphic_create fills the dialog member from the
 * description and decides whether the object joins the active list, either as a pointer-mode
 * dialog object or as an accepted help input area. KX_graphic_draw can paint a highlight box and
 * push a highlight fill colour, and it draws the children between a renderer mask begin and end
 * chosen by mask_mode. Pointer input goes to KX_graphic_input, which selects once per press
 * through KX_graphic_select; that raises a Select event and sends 1 on plug 0. KX_graphic_class
 * binds these functions into the class record.
 */
#include "display/classes/graphic_object_private.h"
#include "display/classes/instrument.h"

#include "display/plugs/plugs.h"
#include "display/classes/field/field.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/input/event_generator.h"
#include "display/frames/frames.h"
#include "display/input/input_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

enum : uint32_t { kDialogPointer = 3 };
// Sends 1 when the object is selected, 0 when a pointer-mode object starts.
constexpr int32_t kSelectPlug = 0;
enum : uint32_t { kStyleFill = 1, kStyleBox = 2, kStyleNode = 3 };

// The drawing mask is the current renderer's (its slots); nothing without one.
Kxgl_Renderer* current_renderer() {
  Kxgl_Driver* driver = kxgl_current_driver();
  return driver ? driver->current_renderer : nullptr;
}

// Modes 1 and 2 both open a mask and mode 3 turns masking off. Mode 0, any other value, or the
// lack of a current driver or renderer leaves the renderer untouched.
void begin_mask(int16_t mode) {
  Kxgl_Renderer* r = current_renderer();
  if (!r) return;
  if (mode == 1 || mode == 2) r->ops->begin_mask(r);
  if (mode == 3) r->ops->disable_mask(r);
}

// Only modes 1 and 2 are closed here: colour writes come back on, the renderer mask mode is set to
// 1 for mode 1 and 0 for mode 2, and the mask is kept. Mode 3 needs no closing call.
void end_mask(int16_t mode) {
  Kxgl_Renderer* r = current_renderer();
  if (!r || (mode != 1 && mode != 2)) return;
  r->ops->enable_color_writes(r);
  r->ops->set_mask_mode(r, mode == 1 ? 1 : 0);
  r->ops->keep_mask(r);
}

dialog_member* dialog_of(gobject* o) { return &static_cast<graphic_object*>(o)->dialog; }

const graphic_desc* description_of(const gobject* o) { return static_cast<const graphic_desc*>(o->class_descriptor); }

// Without a plug record nothing is sent, so objects with no plugs can still be selected and
// created.
void send_int(gobject* o, int32_t value) {
  if (o->plugs) KX_plug_send(o->plugs->send_entries, kSelectPlug, KX_PLUG_SRC_I32, &value, 1);
}

}  // namespace

bool KX_is_graphic(const gnode* node) { return KX_class_code(node) == KX_CLASS_GRAPHIC; }

// With a null desc the object stays passive, with an empty dialog member and no active-list entry.
// Otherwise the dialog and help rules below decide whether it joins the active list.
void KX_graphic_create(graphic_object* g, const graphic_desc* desc, gnode* highlight_node) {
  g->cls = &KX_graphic_class;
  KX_init_object_gnode(g, desc ? &desc->head : nullptr);
  // The active list is decided below, by the dialog and help rules.
  KX_finish_object_init_passive(g);
  g->class_descriptor = desc;
  g->dialog = dialog_member{};
  g->dialog.record = desc ? desc->dialog_rec : nullptr;
  g->dialog.rank = desc ? desc->rank : 0;
  g->dialog.aliases = desc ? desc->aliases : nullptr;
  // The member was just reset, so this hook sees a null highlight_node; the node is stored only
  // afterwards.
  if (kx_display_hooks) kx_display_hooks->dialog_init(g);
  g->dialog.highlight_node = highlight_node;
  if (!desc) return;
  // Records whether the pointer-mode rule already added the object, so the help rule below does
  // not add it a second time.
  bool entered = false;
  if (desc->dialog) {
    if (kx_display_hooks) kx_display_hooks->dialog_register(g);
    // Only a dialog record in pointer mode joins the active list at once, and it announces this by
    // sending 0 on the select plug.
    if (g->dialog.record && g->dialog.record->mode == kDialogPointer) {
      KX_add_active_object(g);
      entered = true;
      send_int(g, 0);
    }
  }
  if (desc->head.input_areas) {
    auto* frame = static_cast<frame_instance*>(g->frame);
    // With no hooks installed, help counts as accepting, so any input areas still make the object
    // active.
    const bool accepted = !kx_display_hooks || kx_display_hooks->help_accepts(frame, g);
    if (accepted && !entered) {
      KX_add_active_object(g);
      // Objects that joined only through the help rule are flagged so that pointer hits pass them
      // by.
      g->state_flags |= KX_NO_POINTER_HIT;
    }
  }
}

// shown becomes 0 only for a dialog object whose record uses the node highlight style, and 1 in
// every other case. The highlight node is returned either way and may be null.
gnode* KX_graphic_get_state_node(gobject* object, int n, int* shown) {
  auto* g = static_cast<graphic_object*>(object);
  const graphic_desc* desc = description_of(g);
  if (shown) {
    const dialog_record* r = g->dialog.record;
    const bool node_style = desc && desc->dialog && r && r->highlight_style == kStyleNode;
    *shown = node_style ? 0 : 1;
  }
  return g->dialog.highlight_node;
}

// Every non-null record is marked handled, even without notify. started stays set on the record,
// so later notifying calls in the same press do not select again.
void KX_graphic_input(input_record* record, int notify, int active, int end, float x, float y, int part) {
  if (!record) return;
  record->handled = 1;
  // One press gives one selection, however the pointer moves after it.
  if (notify && !record->started && record->object) {
    KX_graphic_select(record->object);
    record->started = 1;
  }
}

void KX_graphic_select(gobject* object) {
  const object_name_parts name = KX_event_name_parts(object);
  if (KX_trace_logic) KX_MSG_TRACE(61, 1, "== USER INPUT ==> \n");
  Generate_Select(name.frame, name.object);
  send_int(object, 1);
}

// A highlight is drawn only when the object is highlighted and has a dialog record, and it goes on
// frame layer 1. The box style first fills the description's highlight box in its row colour and
// texture. Both the fill and box styles push the dialog's highlight colour while the children
// draw, and it is popped before the mask closes. In the test, box 11,12..19,18 fills in colour 22,
// then the lamp draws with 33 pushed.
void KX_graphic_draw(gnode* node) {
  auto* g = static_cast<graphic_object*>(node);
  const graphic_desc* desc = description_of(g);
  const dialog_record* dialog = g->dialog.record;
  bool pushed = false;
  if (g->dialog.highlighted && dialog) {
    if (const auto* f = static_cast<const frame_instance*>(g->frame)) KX_select_layer(f->layers[1]);
    const graphic_highlight* box = desc ? desc->highlight : nullptr;
    if (dialog->highlight_style == kStyleBox && box) {
      const int32_t color = KX_frame_row_color(g, box->color_row);
      // Row lookups return -1 for a missing or out-of-range row, and the current colour is then
      // left as it is.
      if (color >= 0) KX_set_fill_color(static_cast<int16_t>(color));
      const int32_t texture = KX_frame_row_texture(g, box->texture_row);
      if (texture >= 0) KX_set_texture(texture);
      KX_prim_fill_rect(box->x1, box->y1, box->x2, box->y2);
    }
    if (dialog->highlight_style == kStyleFill || dialog->highlight_style == kStyleBox) {
      const int32_t color = KX_frame_row_color(g, dialog->highlight_color_row);
      if (color >= 0) {
        KX_push_fill_color(static_cast<uint16_t>(color));
        pushed = true;
      }
    }
  }
  // Read once, so begin_mask and end_mask use the same mode even if drawing the children changes
  // the field.
  const int16_t mask_mode = g->mask_mode;
  begin_mask(mask_mode);
  KX_draw_children(g);
  if (pushed) KX_pop_fill_color();
  end_mask(mask_mode);
}

// Unknown names are ignored without a message. The new mode takes effect at the object's next
// draw, so callers mark it dirty.
void KX_set_graphic_mask_mode(const char* object_name, int16_t mode) {
  if (auto* g = static_cast<graphic_object*>(KX_find_object(nullptr, object_name, KX_CLASS_GRAPHIC))) {
    g->mask_mode = mode;
  }
}

namespace {

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour graphic_input_redefined;

}  // namespace

// Ties the draw, input and state-node functions to a class that has a single sending plug, the one
// send_int uses.
const class_record KX_graphic_class = {
    .class_code = KX_CLASS_GRAPHIC,
    .class_name = "Graphical Object",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .user_input = KX_graphic_input,
    .draw = KX_graphic_draw,
    .get_state_node = KX_graphic_get_state_node,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x38, .defined = 1},
    .input_redefined = &graphic_input_redefined,
    .input_code = 1,  // P_GRAPHICS
    .message_name = "Graphical Object",
    .device_value = KX_field_device_value,
    .dialog_member_of = dialog_of,
};

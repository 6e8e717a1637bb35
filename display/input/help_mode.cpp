/*
 * Keeps one file-scope help record that every entry point shares: whether help mode is on, the
 * display function, the current page, the registered objects and the outline colour and line
 * style, which are made only when first needed. Objects enter the list through KX_help_register as
 * their frames load, and leave it through KX_help_forget or when their frame unloads. While help
 * mode is on, KX_draw_help_outlines walks that list and outlines the input areas named in the
 * frame's tables. A pick goes to KX_show_help, which tries the paged table before the area table.
 * Enable_Help_Mode refuses until a display function is set.
 */
#include "display/input/help_mode.h"

#include <cstring>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/input/pointer_input.h"
#include "display/plugs/plug_channels.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/list.h"
#include "support/util/msg.h"

namespace {

// Cursor shapes passed to kxgl_set_cursor as help mode turns on and off.
constexpr int kHelpCursor = 17;
constexpr int kArrowCursor = 0;
// Dash pattern of the outline line style, made once in outline_ready.
constexpr int32_t kOutlineDashes = 0x0F0F;
// Any of these state flags on an object or an ancestor makes visible_on treat the object as not
// shown.
constexpr int16_t kNotShown = KX_HIDDEN | KX_ZERO_SCALE | KX_CULLED;

// Red defaults to full and the others to zero; color and linestyle stay -1 until outline_ready
// resolves them, and color_changed asks for the colour to be resolved again.
struct help_state {
  uint8_t on = 0;
  help_display_fn display = nullptr;
  int32_t page = 0;
  list_rec* objects = nullptr;
  int32_t red = 255, green = 0, blue = 0;
  bool color_changed = true;
  int32_t color = -1;
  int32_t linestyle = -1;
  bool listening = false;
};
help_state help;

// Follows object, frame, frame description and template, and yields null as soon as any link is
// missing, so callers test only the result.
const frame_template* table_of(const gobject* o) {
  const auto* f = static_cast<const frame_instance*>(o ? o->frame : nullptr);
  const frame_desc* fd = f ? KX_frame_description(f) : nullptr;
  return fd ? fd->tmpl : nullptr;
}

bool names(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Null when there is no ATN engine or it cannot report a state text; outline and KX_show_help
// treat a null state differently.
const char* current_atn_state() {
  return kx_atn_engine && kx_atn_engine->current_state_text ? kx_atn_engine->current_state_text() : nullptr;
}

// -1 when the class has no help_value, which is also the value a paged row uses to mean any value.
int32_t value_of(gobject* o) { return o->cls->help_value ? o->cls->help_value(o) : -1; }

// Wrapping happens when a page is used, not in KX_next_help_page: with two pages, page 2 becomes
// 0, and with no pages every page becomes 0.
void wrap_page(const frame_template* t) {
  if (help.page >= t->help_page_count) help.page = 0;
}

// Counts areas from 1 and stops at the first that is neither a circle nor a rectangle. So an n
// below 1 or past the last area gives null, which KX_draw_help_area reports.
const input_area* area_of(gobject* o, int32_t n) {
  const object_desc* d = KX_object_desc(o);
  const auto* a = d ? static_cast<const input_area*>(d->input_areas) : nullptr;
  for (int32_t i = 1; a && (a->kind == KX_AREA_CIRCLE || a->kind == KX_AREA_RECTANGLE); ++a, ++i) {
    if (i == n) return a;
  }
  return nullptr;
}

// The removal predicates are captureless lambdas, so the value to match travels through these
// file-scope pointers, which are set just before each list_remove_if.
gobject* forgetting = nullptr;
const gnode* forgetting_frame = nullptr;

// Unload listener: drops the frame itself and every registered node below it, so the list keeps no
// object of an unloaded frame.
void forget_frame(frame_instance* frame) {
  if (!help.objects) return;
  forgetting_frame = frame;
  list_remove_if(
      help.objects,
      [](void* data) {
        const auto* o = static_cast<const gnode*>(data);
        return o == forgetting_frame || KX_is_ancestor(forgetting_frame, o);
      },
      nullptr);
}

// The outline colour and line style, made when first needed and after the
// colour changed; false when no colour could be had.
bool outline_ready() {
  // The flag is cleared before trying, so a failed colour is not tried again until
  // Specify_Help_Color sets the flag.
  if (help.color_changed) {
    help.color_changed = false;
    help.color = KX_find_or_add_color(help.red, help.green, help.blue);
    if (help.color < 0 || !KX_add_anim_color(static_cast<int16_t>(help.color))) {
      help.color = -1;
      KX_MSG_ERROR(28, 11,
                   "Unable to add help outline color. Use Specify_Help_Color with an existing application color.\n");
    }
  }
  if (help.linestyle < 0) help.linestyle = KX_find_or_add_linestyle(kOutlineDashes, 1.0f);
  return help.color >= 0;
}

// Walks from the object up to its root. A hidden, zero-scaled or culled node on the way makes the
// object invisible, and so does a node still waiting for a full redraw or a root other than this
// CRT.
bool visible_on(gobject* o, const crt_record* crt) {
  gnode* top = o;
  for (gnode* n = o; n; n = KX_get_gnode_parent(n)) {
    if ((n->state_flags & kNotShown) || (n->draw_flags & KX_DRAW_FULL_UPDATE)) return false;
    top = n;
  }
  return top == crt;
}

// Draws in the object's clip rectangle and matrix. An area row for the object draws its area when
// the row has no state, there is no current state, or the two states match. Paged rows on the
// current page whose value is -1 or the object's value draw area 1.
void outline(gobject* o) {
  const frame_template* t = table_of(o);
  if (!t || !o->clip_rect) return;
  KX_set_pen_linestyle(help.linestyle);
  KX_set_fill_color(static_cast<int16_t>(help.color));
  KX_prim_begin_viewport(o->clip_rect, &o->matrix);
  const char* state = current_atn_state();
  for (int32_t i = 0; i < t->help_count && t->help_rows; ++i) {
    const help_row& r = t->help_rows[i];
    if (!names(r.object, o->name)) continue;
    if (!r.state || !state || strcmp(r.state, state) == 0) KX_draw_help_area(area_of(o, r.area));
  }
  if (t->state_help_count > 0 && t->state_help_rows) {
    wrap_page(t);
    const int32_t v = value_of(o);
    for (int32_t i = 0; i < t->state_help_count; ++i) {
      const help_page_row& r = t->state_help_rows[i];
      if (names(r.object, o->name) && (r.value == -1 || r.value == v) && r.page == help.page) {
        KX_draw_help_area(area_of(o, 1));
      }
    }
  }
  KX_prim_end_viewport();
}

}  // namespace

void KX_set_help_display_fct(help_display_fn fn) { help.display = fn; }
bool KX_help_mode_on() { return help.on != 0; }

// Paged rows come first. Among the object's rows on the current page, an exact value stops the
// search; otherwise the last -1 row is kept. For example, on page 1 with value 4, page1-state4
// wins over the -1 row. If nothing is found or no display function is set, the first area row for
// area n whose state fits is shown. Unlike outline, a row with a state needs a current state equal
// to it.
void KX_show_help(gobject* o, int32_t n) {
  const frame_template* t = table_of(o);
  if (!t) return;
  if (t->state_help_count > 0 && t->state_help_rows) {
    wrap_page(t);
    const int32_t v = value_of(o);
    const char* document = nullptr;
    for (int32_t i = 0; i < t->state_help_count; ++i) {
      const help_page_row& r = t->state_help_rows[i];
      if (!names(r.object, o->name) || r.page != help.page) continue;
      if (r.value == v) {
        document = r.document;
        break;
      }
      if (r.value == -1) document = r.document;
    }
    if (document && help.display) {
      help.display(document);
      return;
    }
  }
  if (t->help_count <= 0 || !t->help_rows) return;
  const char* state = current_atn_state();
  for (int32_t i = 0; i < t->help_count; ++i) {
    const help_row& r = t->help_rows[i];
    if (!names(r.object, o->name) || r.area != n) continue;
    if (r.state && !(state && strcmp(r.state, state) == 0)) continue;
    if (help.display) help.display(r.document);
    return;
  }
}

void KX_help_register(frame_instance* frame, gobject* object) {
  if (!object) return;
  if (!help.objects) help.objects = list_create();
  // The unload listener is added only on the first registration; KX_help_reset_for_tests keeps
  // this flag for that reason.
  if (!help.listening) {
    KX_add_frame_unload_listener(forget_frame);
    help.listening = true;
  }
  list_prepend(help.objects, object);
  // An object with no behaviour, whose class does not ask for help picks, is kept from pointer
  // hits.
  if (!KX_object_behaviour(object) && !(object->cls->flags & KX_CLASS_HELP_PICKS)) {
    object->state_flags |= KX_NO_POINTER_HIT;
  }
  const frame_template* t = table_of(object);
  // Only objects named in the frame's tables get KX_HELP_NAMED, which outlining and
  // KX_help_excludes rely on.
  if (t && (t->help_count >= 1 || t->state_help_count >= 1) && KX_frame_help_names(frame, object->name)) {
    object->state_flags |= KX_HELP_NAMED;
  }
}

void KX_help_forget(gobject* object) {
  if (!help.objects) return;
  forgetting = object;
  list_remove_if(
      help.objects, [](void* data) { return data == forgetting; }, nullptr);
}

bool KX_frame_help_names(frame_instance* frame, const char* name) {
  const frame_desc* fd = frame ? KX_frame_description(frame) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  if (!t || !name) return false;
  for (int32_t i = 0; i < t->help_count && t->help_rows; ++i) {
    if (names(t->help_rows[i].object, name)) return true;
  }
  for (int32_t i = 0; i < t->state_help_count && t->state_help_rows; ++i) {
    if (names(t->state_help_rows[i].object, name)) return true;
  }
  return false;
}

bool KX_help_accepts(frame_instance* frame, gobject* object) {
  const frame_desc* fd = frame ? KX_frame_description(frame) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  // No template, or an area count of 0, lets every object in. A negative count lets none in, and a
  // positive one lets in only the objects the tables name.
  if (!t || t->help_count == 0) return true;
  return t->help_count > 0 && KX_frame_help_names(frame, object->name);
}

bool KX_help_excludes(gobject* o) {
  // CRTs are never excluded. If both counts are negative, every object is excluded; if there are
  // area rows, unnamed objects are excluded. After that, a paged count below 1 admits the object,
  // and otherwise only named objects pass. For example, counts -1 and 0 admit an unnamed object.
  if (!help.on || KX_is_crt(o)) return false;
  const frame_template* t = table_of(o);
  const int32_t rows = t ? t->help_count : 0, paged = t ? t->state_help_count : 0;
  const bool named = (o->state_flags & KX_HELP_NAMED) != 0;
  if (rows < 0 && paged < 0) return true;
  if (rows > 0 && !named) return true;
  if (paged < 1) return false;
  return !named;
}

void KX_draw_help_outlines(crt_record* crt) {
  if (!help.on || !help.objects) return;
  // The colour is set up at most once per call, on the first object that would be outlined; if
  // that fails, nothing is outlined.
  bool ready = false, tried = false;
  for (list_node* n = list_first(help.objects); n && n->next; n = n->next) {
    auto* o = static_cast<gobject*>(n->data);
    // Frames, objects without a parent and objects the tables do not name are skipped.
    if (!o || (o->cls->flags & KX_CLASS_IS_FRAME) || !o->parent || !(o->state_flags & KX_HELP_NAMED)) continue;
    if (!visible_on(o, crt)) continue;
    if (!tried) {
      tried = true;
      ready = outline_ready();
    }
    if (ready && !KX_is_crt(o)) outline(o);
  }
}

// A full redraw of the root CRT lets the outlines of paged rows follow the new page.
void KX_next_help_page() {
  ++help.page;
  if (KX_root_crt) KX_set_gnode_dirty(KX_root_crt, KX_REDRAW_FULL_UPDATE);
}

void KX_draw_help_area(const input_area* a) {
  if (!a) {
    KX_MSG_ERROR(28, 10, "There is no help entry available for this object\n");
    return;
  }
  // A rectangle is drawn from four values and a circle from three.
  if (a->kind == KX_AREA_RECTANGLE) KX_prim_draw_rect(a->v[0], a->v[1], a->v[2], a->v[3]);
  if (a->kind == KX_AREA_CIRCLE) KX_prim_draw_circle(a->v[0], a->v[1], a->v[2]);
}

int Enable_Help_Mode(int on) {
  if (KX_logic_traced()) KX_MSG_TRACE(28, 7, "Enable_Help_Mode( \"%d\" )\n", on);
  // Without a display function nothing changes and 0 is returned.
  if (!help.display) return 0;
  help.on = on ? 1 : 0;
  // While help mode is on, ATN timers are frozen and plug stimulation is paused, and the root
  // redraws so the outlines appear or vanish.
  if (kx_atn_engine && kx_atn_engine->freeze_timers) kx_atn_engine->freeze_timers(help.on);
  if (KX_root_crt) KX_set_gnode_dirty(KX_root_crt, KX_REDRAW_FULL_UPDATE);
  // The pointer cursor's shape in its current colour.
  kxgl_set_cursor(help.on ? kHelpCursor : kArrowCursor, kxgl_get_cursor_color());
  if (kx_plug_channels) kx_plug_channels->pause_stimulation(help.on);
  return 1;
}

void Display_Help(const char* frame, const char* object, int32_t n) {
  if (KX_logic_traced()) {
    KX_MSG_TRACE(28, 8, "Display_Help( \"%s \",  \"%s\", %d)\n", frame ? frame : "", object ? object : "", n);
  }
  // Looks up an object of any class by frame and object name; if none is found, nothing happens.
  if (gobject* o = KX_find_object(frame, object, KX_CLASS_ANY)) KX_show_help(o, n);
}

void Specify_Help_Color(int32_t red, int32_t green, int32_t blue) {
  if (KX_logic_traced()) KX_MSG_TRACE(28, 9, "Specify_Help_Color( %d, %d, %d)\n", red, green, blue);
  // Each component is kept only if it lies in 0..255; otherwise the old one stays. From the
  // default 255,0,0, the call (300, 10, -1) gives 255,10,0. The flag makes the next outline pass
  // resolve the colour again.
  auto in_range = [](int32_t v) { return v >= 0 && v <= 255; };
  if (in_range(red)) help.red = red;
  if (in_range(green)) help.green = green;
  if (in_range(blue)) help.blue = blue;
  help.color_changed = true;
}

void KX_help_reset_for_tests() {
  if (help.objects) list_destroy(help.objects, nullptr);
  // listening is kept so the next registration does not add forget_frame again.
  const bool listening = help.listening;
  help = help_state{};
  help.listening = listening;
}

/*
 * Keeps the CRTs of display windows in one list headed by KX_window_crt_list; each new CRT is
 * pushed at the head and made root. A CRT is matched by its window name, where a null or empty
 * name means the default window, and by its widget name. Viewport changes turn window pixels into
 * the CRT's design window and mark it for a full redraw. Removing a window's CRTs hands the root
 * to a kept neighbour, and a released CRT leaves the list and gives up its driver, keyboard and
 * input state.
 */
#include "display/frames/window_crts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/model/class_record.h"
#include "display/frames/crt.h"
#include "display/model/geometry.h"
#include "display/input/keyboard.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/input/pointer_input.h"
#include "display/update/redraw.h"
#include "display/update/update_cycle.h"
#include "display/update/user_draw.h"
#include "display/frames/window_glue.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Index of the kxgl setting whose value each new window CRT stores as its buffer id.
constexpr int32_t kBufferIdSetting = 5;

// Buffer returned by KX_get_window_prefix, rewritten on each call.
char window_prefix[256];
const dialog_record no_dialog = {};

const char* window_or_default(const char* name) {
  return name && name[0] ? name : KX_get_default_window_name();
}

bool same_text(const char* a, const char* b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); }

// False for a CRT without window info; a null or empty name compares against the default window
// name.
bool in_window(const crt_record* crt, const char* window_name) {
  return crt->window && same_text(crt->window->window_name, window_or_default(window_name));
}

// Clamps to the int16_t range: values at or below -32768 give -32768 and 1e6 gives 32767; in range
// the cast truncates toward zero, so -5.7 gives -5.
int16_t to_pixel(float v) {
  if (!(v > -32768.0f)) return -32768;  // NaN too
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

void repaint_everything(crt_record* crt) {
  // Sets all 32 layer bits; with double buffering the next buffer gets the same repaint.
  crt->repaint_layers = 0xFFFFFFFFu;
  if (KX_double_buffering()) crt->repaint_layers_next = 0xFFFFFFFFu;
}

void unlink(crt_record* crt) {
  // Walks through the address of each link so the head and inner links are unlinked alike; a CRT
  // not in the list is left as it is.
  for (crt_record** slot = &KX_window_crt_list; *slot; slot = reinterpret_cast<crt_record**>(&(*slot)->next_sibling)) {
    if (*slot == crt) {
      *slot = static_cast<crt_record*>(crt->next_sibling);
      crt->next_sibling = nullptr;
      return;
    }
  }
}

}  // namespace

crt_window_info* KX_new_window_info(const char* window_name, const char* widget_name) {
  auto* info = mem_new<crt_window_info>();
  // -1 means no size yet; KX_set_crt_viewport sets the real size once a viewport is valid.
  info->width = info->height = -1;
  info->window_name = KX_strdup(window_name);
  info->widget_name = KX_strdup(widget_name ? widget_name : "");
  info->zoom = 1.0f;
  info->real_size_ratio = 1.0f;
  return info;
}

crt_record* KX_create_window_crt(const char* window_name, const char* widget_name, void* os_window,
                                 Kxgl_Driver* driver, float x1, float x2, float y1, float y2) {
  auto* crt = mem_new<crt_record>();
  crt_window_info* info = KX_new_window_info(window_or_default(window_name), widget_name);
  info->os_window = os_window;
  info->driver = driver;
  info->buffer_id = static_cast<int32_t>(kxgl_get_setting(kBufferIdSetting));
  crt->window = info;
  KX_init_input_context(crt);

  auto* desc = mem_new<crt_desc>();
  desc->head.name = "";
  desc->head.receive_period = 1;
  desc->range_x = x2 - x1;
  desc->range_y = y2 - y1;
  desc->world_units = 1;
  desc->unit_name = "";
  desc->unit_factor = 1.0f;
  desc->dialog = &no_dialog;

  KX_set_current_gnode(nullptr);
  KX_crt_init(crt, desc);
  KX_end_object_gnode();
  KX_install_user_drawing_on_crt(crt);
  KX_compute_layer_masks(crt);
  // Pushed at the head, so the list runs newest first, and the new CRT becomes root.
  crt->next_sibling = KX_window_crt_list;
  KX_window_crt_list = crt;
  KX_make_root_crt(crt);
  return crt;
}

void KX_set_crt_viewport(crt_record* crt, float x1, float x2, float y1, float y2) {
  if (!crt) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Pixel_Rect v = {to_pixel(x1), to_pixel(x2), to_pixel(y1), to_pixel(y2)};
  // An unchanged, already valid viewport only refreshes the CRT and sends no resize notice to the
  // window.
  if (crt->viewport_valid && v.x1 == crt->viewport.x1 && v.x2 == crt->viewport.x2 && v.y1 == crt->viewport.y1 &&
      v.y2 == crt->viewport.y2) {
    KX_refresh_crt(crt, 1);
    return;
  }
  if (KX_draw_rates_in_use) KX_run_again = 1;
  crt->viewport = v;
  // The design window is the pixel edges divided by the pixel scale, e.g. 0..199 at scale 2 gives
  // 0..99.5 with origin 49.75.
  if (auto* desc = const_cast<crt_desc*>(KX_crt_description(crt))) {
    const float sx = KX_pixel_scale_x, sy = KX_pixel_scale_y;
    float* d = desc->design;
    d[0] = x1 / sx;
    d[1] = x2 / sx;
    d[2] = y1 / sy;
    d[3] = y2 / sy;
    crt->range_x = d[1] - d[0];
    crt->range_y = d[3] - d[2];
    desc->head.origin_x = (d[0] + d[1]) / 2;
    desc->head.origin_y = (d[2] + d[3]) / 2;
  }
  // Valid only with positive width and height; a viewport such as 0..0 skips the foreground, map
  // and window-size updates below.
  crt->viewport_valid = x2 > x1 && y2 > y1;
  if (crt->viewport_valid) {
    if (crt->foreground.head) KX_compute_foreground_window(crt);
    KX_compute_map_window(crt);
    if (crt->window) {
      // Inclusive pixel span: 0..639 gives width 640.
      crt->window->width = static_cast<int32_t>(x2 - x1 + 1.0f);
      crt->window->height = static_cast<int32_t>(y2 - y1 + 1.0f);
      KX_window_viewport_changed(crt->window);
    }
  }
  KX_init_display_once();
  repaint_everything(crt);
  KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
}

void KX_refresh_crt(crt_record* crt, uint8_t full) {
  if (!crt) return;
  repaint_everything(crt);
  KX_set_gnode_dirty(crt, full ? KX_REDRAW_FULL_UPDATE : KX_REDRAW_ERASE);
  // Raised only from 0, so a larger dirty value is kept; the next buffer's flag is or-ed in.
  if (crt->dirty == 0) {
    crt->dirty = 1;
    if (KX_double_buffering()) crt->dirty_next |= 1;
  }
}

crt_record* KX_find_window_crt(const char* window_name, const char* widget_name) {
  const char* widget = widget_name ? widget_name : "";
  // The first match wins; in_window has checked that c->window is set before its widget name is
  // read.
  for (crt_record* c = KX_window_crt_list; c; c = KX_next_crt(c)) {
    if (in_window(c, window_name) && same_text(c->window->widget_name, widget)) return c;
  }
  return nullptr;
}

void KX_make_root_crt(crt_record* crt) {
  // Already root: returns before the engine globals are stored again.
  if (!crt || crt == KX_root_crt) return;
  KX_root_crt = crt;
  const crt_window_info* info = crt->window;
  const char* window = info ? info->window_name : "";
  const char* widget = info ? info->widget_name : "";
  KX_set_root_window_names(window, widget);
  KX_zoom_root_crt(info ? info->zoom : 1.0f, true);
  if (kx_atn_engine && kx_atn_engine->store_string_global) {
    // Tracing is turned off while the globals are stored and then restored, so the stores print no
    // trace.
    const int32_t trace = KX_trace_logic;
    KX_trace_logic = 0;
    kx_atn_engine->store_string_global("Root_Crt_Window", window);
    kx_atn_engine->store_string_global("Root_Crt_Widget", widget);
    KX_trace_logic = trace;
  }
}

void KX_for_each_crt(void (*fn)(crt_record* crt)) {
  for (crt_record* c = KX_window_crt_list; c;) {
    // next is taken before fn runs, so fn may unlink or free the CRT it is given.
    crt_record* next = KX_next_crt(c);
    fn(c);
    c = next;
  }
}

void KX_remove_window_crts(const char* window_name) {
  crt_record* before_root = nullptr;  // the last CRT kept ahead of a removed root
  crt_record* after_root = nullptr;   // the first CRT kept behind it
  bool root_removed = false;
  crt_record* kept_last = nullptr;
  // Worked case: list a b c with b root and window b removed gives before_root a and after_root c,
  // so c becomes root; when nothing is kept the root stays null.
  for (crt_record* c = KX_window_crt_list; c;) {
    crt_record* next = KX_next_crt(c);
    if (in_window(c, window_name)) {
      if (c == KX_root_crt) {
        root_removed = true;
        before_root = kept_last;
      }
      unlink(c);
      KX_free_root_crt(c);
    } else {
      if (root_removed && !after_root) after_root = c;
      kept_last = c;
    }
    c = next;
  }
  if (root_removed) {
    // Cleared so no freed CRT stays root; KX_make_root_crt returns on null, which leaves no root
    // when nothing was kept.
    KX_root_crt = nullptr;
    KX_make_root_crt(after_root ? after_root : before_root);
  }
}

void KX_show_window_crts(const char* window_name, uint8_t show) {
  for (crt_record* c = KX_window_crt_list; c; c = KX_next_crt(c)) {
    if (in_window(c, window_name)) KX_set_gnode_visible(c, show);
  }
}

const char* KX_get_window_prefix(gnode* node) {
  gnode* top = node;
  while (top && top->parent) top = top->parent;
  // Only a tree whose top is a CRT has a window prefix.
  if (!KX_is_crt(top)) return nullptr;
  const crt_window_info* info = static_cast<crt_record*>(top)->window;
  if (!info || !info->window_name) return nullptr;
  const char* widget = info->widget_name ? info->widget_name : "";
  const bool default_window = strcmp(info->window_name, KX_get_default_window_name()) == 0;
  // The default window with an empty widget has no prefix. The default window with widget w gives
  // ".w:", and window cockpit gives "cockpit.w:" with widget w or "cockpit.:" with an empty
  // widget.
  if (default_window && !widget[0]) return nullptr;
  if (default_window) {
    snprintf(window_prefix, sizeof window_prefix, ".%s:", widget);
  } else {
    snprintf(window_prefix, sizeof window_prefix, "%s.%s:", info->window_name, widget);
  }
  return window_prefix;
}

int Set_Root_Crt(const char* window_name, const char* widget_name) {
  // Null names become empty, which select the default window's CRT with the empty widget.
  if (!window_name) window_name = "";
  if (!widget_name) widget_name = "";
  if (KX_logic_traced()) {
    KX_print_trace_prefix();
    KX_PRINT_TRACE("Set_Root_Crt( \"%s\", \"%s\" )\n", window_name, widget_name);
  }
  crt_record* crt = KX_find_window_crt(window_name, widget_name);
  // Not found: an error is printed, 0 is returned and the root is left unchanged.
  if (!crt) {
    KX_PRINT_ERROR("Set_Root_Crt: root crt <%s> not found in window <%s>\n", widget_name, window_name);
    return 0;
  }
  KX_make_root_crt(crt);
  return 1;
}

int Contains_Root_Crt(const char* window_name) {
  // Counts every CRT of the window, not just the root; an empty name counts the default window's
  // CRTs.
  int count = 0;
  for (crt_record* c = KX_window_crt_list; c; c = KX_next_crt(c)) {
    if (in_window(c, window_name)) ++count;
  }
  if (KX_logic_traced()) KX_PRINT_TRACE("Contains_Root_Crt(%s) -> %d\n", window_name ? window_name : "", count);
  return count;
}

void KX_window_crt_released(crt_record* crt) {
  unlink(crt);
  // The window's driver goes with its CRT: left in the graphics system it
  // would stay current, drawn into after its window is gone.
  if (crt->window) ntwnd_release_window_driver(crt->window);
  KX_keyboard_forget(crt);
  KX_free_input_context(crt);
}

void KX_window_crts_reset_for_tests() {
  // Each pass unlinks and frees the list's head, so the loop ends when the list is empty.
  while (crt_record* c = KX_window_crt_list) {
    unlink(c);
    if (c->window) ntwnd_release_window_driver(c->window);
    KX_free_root_crt(c);
  }
}

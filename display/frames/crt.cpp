/*
 * Sets up, drives and draws CRT display surfaces. A CRT holds a world position, ranges and a
 * rotation; KX_drive_crt and the receive plugs change them, and KX_compute_map_window combines
 * them with the description's design rectangle into the map window through which map and icon
 * frames are drawn, while foreground frames go through the foreground window. KX_crt_draw, the
 * class record's draw routine, draws ordinary children, refreshes the viewport on a full update,
 * clears layers not yet cleared, then draws pre-user nodes, the two frame groups in the order
 * foreground_below picks, and post-user nodes. Changes to the view mark the CRT dirty for redraw
 * instead of drawing at once. KX_free_root_crt undoes what KX_crt_init and later calls attached.
 */
#include "display/frames/crt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/model/display_watch.h"
#include "display/update/flashing.h"
#include "display/frames/frames.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// The kxgl setting switched on around a CRT's drawing when safe drawing applies.
constexpr int32_t kSafeDrawingSetting = 65;

// Owned here: a replaced name is freed before the new copy is stored; null reads as the empty
// string.
char* default_window_name = nullptr;

// Windows are x1, x2, y1, y2; extents are signed, so a reversed window has a negative width or
// height.
float width_of(const float* w) { return w[1] - w[0]; }
float height_of(const float* w) { return w[3] - w[2]; }

void set_window(float* w, float x1, float x2, float y1, float y2) {
  w[0] = x1;
  w[1] = x2;
  w[2] = y1;
  w[3] = y2;
}

float crt_ratio() {
  // Read once, on the first call; unset gives 0.01, and text atof cannot read gives 0, which turns
  // off the margin in KX_fit_window.
  static const float ratio = [] {
    const char* t = getenv("KIVO_CRT_RATIO");
    return t ? static_cast<float>(atof(t)) : 0.01f;
  }();
  return ratio;
}

bool crt_safe_drawing() {
  // Only whether the variable exists matters, not its value; it is read once.
  static const bool safe = getenv("WINGDI_CRT_SAFE") != nullptr;
  return safe;
}

// Stores one range; a negative value mirrors that axis. The stored value is
// compared with its sign, so a positive value can undo a mirror.
bool drive_range(crt_record* crt, float value, float* range, float* view_scale, const float* other_scale) {
  // The signed range is range times view scale: range 50 mirrored (scale -1) is -50, so driving
  // -50 again reports no change, while 50 unmirrors that axis.
  if (value == *range * *view_scale) return false;
  if (value >= 0) {
    *range = value;
    *view_scale = 1.0f;
    // Both axes share one mirror flag, so it is cleared only when the other axis is unmirrored
    // too.
    if (*other_scale == 1.0f) crt->view_flags &= ~KX_VIEW_MIRRORED;
  } else {
    *range = -value;
    *view_scale = -1.0f;
    crt->view_flags |= KX_VIEW_MIRRORED;
  }
  return true;
}

void draw_frame_list(crt_record* crt, const frame_list& list) {
  for (frame_instance* f = list.head; f;) {
    // The next sibling is read before the frame is drawn, so the walk goes on from the link as it
    // was before drawing.
    auto* next = static_cast<frame_instance*>(f->next_sibling);
    KX_draw_child(crt, f);
    f = next;
  }
}

void draw_icon(crt_record* crt, frame_instance* frame, float map_aspect, float design_aspect, bool keep_aspect) {
  const frame_desc* fd = KX_frame_description(frame);
  if (!fd) return;
  const float* fw = fd->window;
  const node_transform& t = frame->frame_transform;
  KX_prim_push_matrix();
  KX_prim_translate(t.x, t.y);
  float sx = width_of(crt->map_window) / width_of(fw);
  float sy = height_of(crt->map_window) / height_of(fw);
  const float a = width_of(fw) / height_of(fw);
  // An icon wider than the design aspect takes the horizontal scale on both axes, a narrower one
  // the vertical; without keep_aspect the copied scale is then corrected by the ratio of design to
  // map aspect. Equal aspects keep both scales.
  if (a > design_aspect) {
    sy = sx;
    if (!keep_aspect) sy = (design_aspect / map_aspect) * sy;
  } else if (a < design_aspect) {
    sx = sy;
    if (!keep_aspect) sx = (map_aspect / design_aspect) * sx;
  }
  // A fixed icon stays upright whatever the view's rotation.
  if (KX_frame_base_kind(frame) == FIXED_ICON_FRAME) KX_prim_rotate(static_cast<int16_t>(-crt->view_rotation));
  KX_prim_scale(sx, sy);
  // The composed matrix is read back, its translation floored to whole units, and loaded in place
  // of the pushed one; translating by -t afterwards draws the frame about its own position.
  Matrix_2D m;
  KX_prim_get_matrix(&m);
  m.tx = std::floor(m.tx);
  m.ty = std::floor(m.ty);
  KX_prim_pop_matrix();
  KX_prim_push_load_matrix(&m);
  KX_prim_translate(-t.x, -t.y);
  KX_draw_child(crt, frame);
  KX_prim_pop_matrix();
}

void free_text(char* text) { KX_free_string(text); }

}  // namespace

void KX_crt_init(crt_record* crt, const crt_desc* desc) {
  // A class record already set by the caller is kept.
  if (!crt->cls) crt->cls = &KX_crt_class;
  KX_init_object_gnode(crt, desc ? &desc->head : nullptr);
  KX_finish_object_init(crt);
  crt->foreground = crt->icons = crt->maps = frame_list{};
  crt->foreground_below = 0;
  crt->background_color = -1;
  crt->class_descriptor = desc;
  if (desc) {
    crt->world_x = desc->world_x;
    crt->world_y = desc->world_y;
    // Ranges are stored as magnitudes, so a negative range in the description never starts the CRT
    // mirrored.
    crt->range_x = std::fabs(desc->range_x);
    crt->range_y = std::fabs(desc->range_y);
    crt->rotation = desc->rotation;
    crt->world_units = desc->world_units;
    KX_set_crt_unit_name(crt, desc->unit_name);
    crt->unit_factor = desc->unit_factor;
    crt->dialog = desc->dialog;
  }
  // Runs after the ranges and world position are in place, since it reads them.
  KX_compute_map_window(crt);
  crt->names = name_hash{};
  crt->view_flags = 0;
  crt->view_rotation = 0;
  crt->view_scale_x = crt->view_scale_y = 1.0f;
  if (kx_display_hooks) kx_display_hooks->dialog_init(crt);
  crt->edit = field_edit_record{};
  crt->edit.insert_mode = KX_EDIT_AS_STYLE;
  crt->dialog_first = crt->dialog_last = crt->dialog_current = nullptr;
  crt->dialog_frames = nullptr;
}

void KX_set_crt_unit_name(crt_record* crt, const char* name) {
  if (!crt) return;
  // snprintf truncates to the buffer and always terminates.
  snprintf(crt->unit_name, sizeof crt->unit_name, "%s", name ? name : "");
}

void KX_set_crt_unit(crt_record* crt, const char* name, float factor) {
  if (!crt) return;
  KX_set_crt_unit_name(crt, name);
  crt->unit_factor = factor;
  // world_units is set only for a factor from 1 up to just under 1.000001; a factor just below 1
  // counts as a conversion.
  crt->world_units = factor >= 1.0f && factor < 1.0f + 0.000001f ? 1 : 0;
}

void KX_set_crt_display(crt_record* crt, const char* name, float left, float right, float bottom, float top) {
  if (!crt || !crt->parent) return;
  // Generated descriptions live in writable memory: the new rectangle is the
  // CRT's from now on.
  auto* desc = const_cast<crt_desc*>(KX_crt_description(crt));
  if (!desc) return;
  float* d = desc->design;
  // The world window keeps its scale: it grows or shrinks with the
  // rectangle, which a zero extent on either side would make meaningless.
  if (width_of(d) == 0 || height_of(d) == 0 || right == left || top == bottom ||
      width_of(crt->map_window) == 0 || height_of(crt->map_window) == 0) {
    KX_PRINT_ERROR("Run error : Set_Crt_Display: CRT [%s] cannot take or leave a rectangle without width or height\n",
                   name ? name : "");
    return;
  }
  // The shown window follows from the rectangle, the ranges and the world
  // position: with the same world units per design unit, the edges of the
  // window move with the edges of the rectangle and the position stays.
  const float sx = crt->range_x / width_of(d), sy = crt->range_y / height_of(d);
  const float range_x = sx * (right - left), range_y = sy * (top - bottom);
  // Non-finite results leave both the CRT and its description untouched.
  if (!std::isfinite(range_x) || !std::isfinite(range_y)) return;
  crt->range_x = range_x;
  crt->range_y = range_y;
  d[0] = left;
  d[1] = right;
  d[2] = bottom;
  d[3] = top;
  KX_compute_map_window(crt);
  // The old place is erased through the enclosing CRT; the CRT takes its
  // new viewport at its next full update.
  if (gobject* outer = KX_get_enclosing_crt(crt->parent)) KX_set_gnode_dirty(outer, KX_REDRAW_FULL_UPDATE);
  KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
}

void KX_set_crt_edit_mode(crt_record* crt, int32_t mode) {
  if (crt) crt->edit.insert_mode = mode;
}

void KX_drive_crt(crt_record* crt, uint32_t mask, float rotation, float rx, float ry, float px, float py) {
  if (!crt || mask == 0) return;
  // Positions and ranges are converted from the CRT's unit to world units; the rotation is not
  // scaled.
  if (!crt->world_units) {
    rx *= crt->unit_factor;
    ry *= crt->unit_factor;
    px *= crt->unit_factor;
    py *= crt->unit_factor;
  }
  bool changed = false;
  if ((mask & KX_DRIVE_ROTATION) && std::isfinite(rotation)) {
    // Beyond a 16-bit integer only the angle within a turn is kept.
    if (!(rotation > -32768.0f && rotation < 32768.0f)) rotation = std::fmod(rotation, 3600.0f);
    // Truncated toward zero, so -12.7 becomes -12.
    const auto r = static_cast<int16_t>(std::trunc(rotation));
    if (crt->rotation != r || crt->view_rotation != r) {
      crt->rotation = crt->view_rotation = r;
      crt->view_flags |= KX_VIEW_ROTATED;
      changed = true;
    }
  }
  // Y is driven before X; each call passes the other axis's scale so the shared mirror flag is
  // cleared only once both axes are unmirrored.
  if (mask & KX_DRIVE_RANGE_Y) changed |= drive_range(crt, ry, &crt->range_y, &crt->view_scale_y, &crt->view_scale_x);
  if (mask & KX_DRIVE_RANGE_X) changed |= drive_range(crt, rx, &crt->range_x, &crt->view_scale_x, &crt->view_scale_y);
  const crt_desc* desc = KX_crt_description(crt);
  // With keep_aspect 1 the other range follows the design's shape, and X wins when both are
  // driven: a design 200 by 100 with range_x 400 gives range_y 200.
  if (desc && desc->keep_aspect == 1) {
    const float w = width_of(desc->design), h = height_of(desc->design);
    // A design without width or height returns here, skipping the position updates, the map window
    // and the dirty mark.
    if (w == 0 || h == 0) return;
    if (mask & KX_DRIVE_RANGE_X) {
      const float y = crt->range_x * h / w;
      if (y != crt->range_y) {
        crt->range_y = y;
        changed = true;
      }
    } else if (mask & KX_DRIVE_RANGE_Y) {
      const float x = crt->range_y * w / h;
      if (x != crt->range_x) {
        crt->range_x = x;
        changed = true;
      }
    }
  }
  if ((mask & KX_DRIVE_POSITION_X) && px != crt->world_x) {
    crt->world_x = px;
    changed = true;
  }
  if ((mask & KX_DRIVE_POSITION_Y) && py != crt->world_y) {
    crt->world_y = py;
    changed = true;
  }
  // Recomputed whenever a range or position bit is present, even if nothing changed; rotation
  // alone does not recompute it.
  if (mask & (KX_DRIVE_RANGE_X | KX_DRIVE_RANGE_Y | KX_DRIVE_POSITION_X | KX_DRIVE_POSITION_Y)) {
    KX_compute_map_window(crt);
  }
  if (changed) KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
}

// Design edges, taken relative to the description's origin, become world coordinates: design
// 0..100 with origin 50, range 1000 and world_x 0 gives map x -500..500.
void KX_compute_map_window(crt_record* crt) {
  const crt_desc* desc = KX_crt_description(crt);
  if (!desc) return;
  const float* d = desc->design;
  const float w = width_of(d), h = height_of(d);
  if (w == 0 || h == 0) return;
  const float sx = crt->range_x / w, sy = crt->range_y / h;
  const float rx = desc->head.origin_x, ry = desc->head.origin_y;
  set_window(crt->map_window, (d[0] - rx) * sx + crt->world_x, (d[1] - rx) * sx + crt->world_x,
             (d[2] - ry) * sy + crt->world_y, (d[3] - ry) * sy + crt->world_y);
}

void KX_compute_foreground_window(crt_record* crt) {
  const crt_desc* desc = KX_crt_description(crt);
  if (!desc) return;
  const float* d = desc->design;
  const float* f = crt->first_frame_window;
  const bool degenerate = width_of(f) == 0 || height_of(f) == 0;
  // Real size applies only to a root CRT, not fitting, with window information and a first frame
  // window of non-zero extent.
  if (!crt->parent && !crt->fit && crt->window && !degenerate) {
    const float ry = height_of(d) / height_of(f), rx = width_of(d) / width_of(f);
    // The smaller design-to-frame ratio is recorded; above 1 the frame fits unscaled, so the
    // design rectangle is centred on it rather than fitted.
    const float ratio = ry < rx ? ry : rx;
    crt->window->real_size_ratio = ratio;
    if (ratio > 1.0f) {
      // One frame unit shown as one design unit.
      memcpy(crt->foreground_window, d, sizeof crt->foreground_window);
      KX_center_window(crt->foreground_window, f);
      return;
    }
  }
  KX_fit_window(d, f, crt->foreground_window);
}

void KX_fit_window(const float* design, const float* window, float* out) {
  const float dw = width_of(design), dh = height_of(design);
  if (dw == 0 || dh == 0) {
    // A design without width or height gets a tiny fixed window.
    set_window(out, 0.01f, 0.02f, 0.01f, 0.02f);
    return;
  }
  const float a = dh / dw;
  const float w = width_of(window), h = height_of(window);
  float o[4];
  memcpy(o, window, sizeof o);
  if (w != 0 || h != 0) {
    // Widens one axis to the design's height-to-width ratio: ratio 0.5 and window 0..100 by 0..100
    // gives h/w 1 >= 0.5, so x widens by 50 each side to -50..150. A zero-size window is left as
    // it is.
    if (w == 0 || h / w >= a) {
      const float d = (h / a - w) / 2;
      o[0] -= d;
      o[1] += d;
    } else {
      const float d = (w * a - h) / 2;
      o[2] -= d;
      o[3] += d;
    }
  }
  const float r = crt_ratio();
  if (r > 0) {
    // The margin uses the window's original extents, not the widened ones.
    o[0] -= w * r;
    o[1] += w * r;
    o[2] -= h * r;
    o[3] += h * r;
  }
  memcpy(out, o, sizeof o);
}

void KX_center_window(float* window, const float* on) {
  // Moves window so its centre matches that of on; its size is unchanged.
  const float dx = (on[0] + on[1]) / 2 - (window[0] + window[1]) / 2;
  const float dy = (on[2] + on[3]) / 2 - (window[2] + window[3]) / 2;
  window[0] += dx;
  window[1] += dx;
  window[2] += dy;
  window[3] += dy;
}

float KX_aspect_extent(int mode, float value, const float* window) {
  // Mode 2 scales by height over width; any other mode by width over height.
  if (mode == 2) return value * height_of(window) / width_of(window);
  return value * width_of(window) / height_of(window);
}

void KX_apply_crt_view(crt_record* crt) {
  const crt_desc* desc = KX_crt_description(crt);
  if (!desc) return;
  float w[4];
  memcpy(w, desc->design, sizeof w);
  const crt_window_info* info = crt->window;
  if (info) {
    // A positive zoom shrinks the design window about its centre (zoom 2 turns 0..100 into
    // 25..75); in real-size mode the zoom is first divided by a ratio in (0, 1]. Panning then
    // shifts the result.
    float z = info->zoom;
    if (info->real_size && info->real_size_ratio <= 1.0f && info->real_size_ratio > 0) z /= info->real_size_ratio;
    if (z > 0) {
      const float ex = width_of(w) / 2, ey = height_of(w) / 2;
      const float gx = ex / z - ex, gy = ey / z - ey;
      w[0] -= gx;
      w[1] += gx;
      w[2] -= gy;
      w[3] += gy;
    }
    w[0] += info->pan_x;
    w[1] += info->pan_x;
    w[2] += info->pan_y;
    w[3] += info->pan_y;
  }
  const Pixel_Rect& v = crt->viewport;
  KX_prim_set_viewport(v.x1, v.x2, v.y1, v.y2);
  KX_prim_set_world_window(w[0], w[1], w[2], w[3]);
}

void KX_crt_draw(gnode* node) {
  auto* crt = static_cast<crt_record*>(node);
  gnode* first_pre = nullptr;
  gnode* first_post = nullptr;
  // Children other than user nodes are drawn first, before the viewport is set. Only the first
  // node of each user kind is recorded; the later loops walk on from it while the kind still
  // matches.
  for (gnode* c = crt->first_child; c; c = c->next_sibling) {
    if (c->kind == KX_NODE_PRE_USER) {
      if (!first_pre) first_pre = c;
    } else if (c->kind == KX_NODE_POST_USER) {
      if (!first_post) first_post = c;
    } else {
      KX_draw_child(crt, c);
    }
  }
  // On a full update a nested CRT computes its viewport from the design rectangle; a root CRT with
  // a valid viewport applies its view and saves the matrix.
  if (crt->draw_flags & KX_DRAW_FULL_UPDATE) {
    const crt_desc* desc = KX_crt_description(crt);
    if (crt->parent && desc) {
      uint8_t valid = 0;
      KX_prim_compute_viewport(desc->design[0], desc->design[1], desc->design[2], desc->design[3], &crt->viewport,
                               &valid, &crt->saved_matrix);
      crt->viewport_valid = valid;
    } else if (crt->viewport_valid) {
      KX_apply_crt_view(crt);
      KX_prim_save_matrix(&crt->saved_matrix);
    }
  }
  // Nothing further is drawn until a viewport has been found valid.
  if (!crt->viewport_valid) return;
  KX_prim_begin_viewport(&crt->viewport, &crt->saved_matrix);
  // Saved and restored after drawing, so layers marked here count as cleared only for CRTs drawn
  // while this one draws.
  const uint32_t cleared_before = KX_cleared_layers;
  // Clear only the layers no CRT of this pass has cleared yet.
  if (const uint32_t fresh = crt->repaint_layers & ~KX_cleared_layers) {
    KX_cleared_layers |= fresh;
    KX_clear_layers(fresh);
  }
  // The layers queued in repaint_layers_next are the ones cleared next time; the queue is then
  // emptied.
  crt->repaint_layers = crt->repaint_layers_next;
  crt->repaint_layers_next = 0;
  // Needs both the environment variable and a non-empty CRT name; the setting is switched off
  // again after the viewport ends.
  const bool safe = crt_safe_drawing() && crt->name && crt->name[0];
  if (safe) kxgl_set_setting(kSafeDrawingSetting, 1);
  for (gnode* c = first_pre; c && c->kind == KX_NODE_PRE_USER; c = c->next_sibling) KX_draw_child(crt, c);
  if (crt->foreground_below) {
    KX_draw_foreground_frames(crt);
    KX_draw_map_and_icon_frames(crt);
  } else {
    KX_draw_map_and_icon_frames(crt);
    KX_draw_foreground_frames(crt);
  }
  for (gnode* c = first_post; c && c->kind == KX_NODE_POST_USER; c = c->next_sibling) KX_draw_child(crt, c);
  KX_prim_end_viewport();
  KX_cleared_layers = cleared_before;
  if (safe) kxgl_set_setting(kSafeDrawingSetting, 0);
}

void KX_draw_map_and_icon_frames(crt_record* crt) {
  if (!crt->maps.head && !crt->icons.head) return;
  const float* m = crt->map_window;
  // Nothing is pushed when the map window is empty or reversed.
  if (m[0] >= m[1] || m[2] >= m[3]) return;
  const crt_desc* desc = KX_crt_description(crt);
  if (!desc) return;
  const float* d = desc->design;
  KX_prim_push_matrix();
  KX_prim_map_window_to_rect(d[0], d[1], d[2], d[3], m[0], m[1], m[2], m[3]);
  // Design space maps onto the map window; rotation and mirroring are then applied about the world
  // position rather than the origin.
  KX_prim_translate(crt->world_x, crt->world_y);
  if (crt->view_flags & KX_VIEW_ROTATED) KX_prim_rotate(crt->view_rotation);
  if (crt->view_flags & KX_VIEW_MIRRORED) KX_prim_scale(crt->view_scale_x, crt->view_scale_y);
  KX_prim_translate(-crt->world_x, -crt->world_y);
  draw_frame_list(crt, crt->maps);
  // Aspects handed to draw_icon to decide how each icon is scaled.
  const float map_aspect = width_of(m) / height_of(m);
  const float design_aspect = width_of(d) / height_of(d);
  for (frame_instance* f = crt->icons.head; f;) {
    auto* next = static_cast<frame_instance*>(f->next_sibling);
    draw_icon(crt, f, map_aspect, design_aspect, desc->keep_aspect == 1);
    f = next;
  }
  KX_prim_pop_matrix();
}

void KX_draw_foreground_frames(crt_record* crt) {
  const crt_desc* desc = KX_crt_description(crt);
  if (!crt->foreground.head || !desc) return;
  const float* d = desc->design;
  const float* f = crt->foreground_window;
  KX_prim_push_matrix();
  KX_prim_map_window_to_rect(d[0], d[1], d[2], d[3], f[0], f[1], f[2], f[3]);
  draw_frame_list(crt, crt->foreground);
  KX_prim_pop_matrix();
}

void KX_crt_read_select_plug(crt_record* crt, Plug_Entry* e, int32_t stamp) {
  char* text = nullptr;
  // a.b.c selects by c; a name without a dot is used whole.
  if (KX_plug_read_string(e, stamp, &text) == KX_PLUG_READ && text) {
    if (text[0] && kx_display_hooks) {
      const char* dot = strrchr(text, '.');
      kx_display_hooks->select_object_by_alias(crt, dot ? dot + 1 : text);
    }
  }
  // Freed whenever a string came back, even if the read status was not KX_PLUG_READ or no hooks
  // are set.
  if (text) KX_plug_free_string(text, e->element_count + 1);
}

void KX_crt_read_key_plug(crt_record* crt, Plug_Entry* e, int32_t stamp) {
  int32_t value = 0;
  if (KX_plug_read_int(e, stamp, &value) == KX_PLUG_READ && kx_display_hooks) {
    kx_display_hooks->key_input(crt, static_cast<uint32_t>(value), 0);
  }
}

void KX_crt_receive_plugs(gobject* object) {
  auto* crt = static_cast<crt_record*>(object);
  Plug_Record* plugs = crt->plugs;
  if (!plugs) return;
  // Unread plugs leave their argument at the current rotation or scale, but the mask carries only
  // bits of plugs that were read, so KX_drive_crt ignores those values.
  float rotation = crt->view_rotation;
  float rx = crt->view_scale_x, ry = crt->view_scale_y, px = 0, py = 0;
  uint32_t mask = 0;
  const int32_t stamp = plugs->last_receive_iteration;
  for (Plug_Entry* e = plugs->receive_entries; e; e = e->next) {
    float v = 0;
    switch (e->plug) {
      case KX_CRT_PLUG_ROTATION:
        if (KX_plug_read_float(e, stamp, &v) == KX_PLUG_READ) {
          rotation = KX_degrees_to_tenths(v);
          mask |= KX_DRIVE_ROTATION;
        }
        break;
      case KX_CRT_PLUG_POSITION_X:
      case KX_CRT_PLUG_POSITION_Y:
      case KX_CRT_PLUG_RANGE_X:
      case KX_CRT_PLUG_RANGE_Y: {
        // Indexed by plug number.
        static constexpr uint32_t bits[] = {0, KX_DRIVE_POSITION_X, KX_DRIVE_POSITION_Y, KX_DRIVE_RANGE_X,
                                            KX_DRIVE_RANGE_Y};
        // Index 0 is unused; the entries line up only if these four plug numbers run 1 to 4 as
        // position x, position y, range x, range y.
        float* targets[] = {nullptr, &px, &py, &rx, &ry};
        if (KX_plug_read_float(e, stamp, &v) == KX_PLUG_READ) {
          *targets[e->plug] = v;
          mask |= bits[e->plug];
        }
        break;
      }
      case KX_CRT_PLUG_SELECT:
        KX_crt_read_select_plug(crt, e, stamp);
        break;
      case KX_CRT_PLUG_KEY:
        KX_crt_read_key_plug(crt, e, stamp);
        break;
      default:
        break;
    }
  }
  // Every plug read in one receive is applied with a single drive call.
  if (mask) KX_drive_crt(crt, mask, rotation, rx, ry, px, py);
}

void KX_set_foreground_below(crt_record* crt, bool below) {
  // An unchanged setting does nothing; a change erases and redraws the CRT.
  if (!crt || (crt->foreground_below != 0) == below) return;
  crt->foreground_below = below ? 1 : 0;
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
}

bool KX_layer_in_use(crt_record* crt, uint32_t layer) {
  // A null CRT means the root CRT; a layer is in use when any frame's layers[1] equals it, and
  // CRTs directly inside foreground frames are searched recursively.
  if (!crt) crt = KX_root_crt;
  if (!crt) return false;
  for (const frame_list* list : {&crt->maps, &crt->icons, &crt->foreground}) {
    for (frame_instance* f = list->head; f; f = static_cast<frame_instance*>(f->next_sibling)) {
      if (f->layers[1] == layer) return true;
    }
  }
  for (frame_instance* f = crt->foreground.head; f; f = static_cast<frame_instance*>(f->next_sibling)) {
    for (gnode* c = f->first_child; c; c = c->next_sibling) {
      if (KX_is_crt(c) && KX_layer_in_use(static_cast<crt_record*>(c), layer)) return true;
    }
  }
  return false;
}

void KX_remove_all_frames(crt_record* crt) {
  // Each list is emptied by removing its head repeatedly, which relies on KX_remove_frame taking
  // that frame out of the list.
  for (frame_list* list : {&crt->foreground, &crt->icons, &crt->maps}) {
    while (list->head) KX_remove_frame(crt, list->head);
  }
}

void KX_free_root_crt(crt_record* crt) {
  if (!crt) return;
  // Links from frames, paths, flashing and plugs are dropped before the watch and hooks are told,
  // and the record itself is freed last.
  if (KX_root_crt == crt) KX_root_crt = nullptr;
  KX_remove_all_frames(crt);
  KX_forget_path_into(crt);
  KX_stop_frame_flashing(crt);
  KX_release_object_plugs(crt);
  // Overrides are freed here only for a CRT without a frame.
  if (Attr_Override* o = crt->frame ? nullptr : crt->overrides) {
    if (o->matrix) mem_delete(o->matrix);
    mem_delete(o);
    crt->overrides = nullptr;
  }
  if (kx_display_watch) kx_display_watch->crt_freed(crt);
  if (kx_display_hooks) kx_display_hooks->crt_released(crt);
  free_text(crt->full_name);
  if (crt_window_info* info = crt->window) {
    free_text(info->window_name);
    free_text(info->widget_name);
    mem_delete(info);
  }
  // The description is freed only when the CRT has a class descriptor.
  if (crt->class_descriptor) mem_delete(const_cast<crt_desc*>(KX_crt_description(crt)));
  mem_delete(crt);
}

void KX_reset_layers_for_first_frame() {
  KX_reset_layers();
  KX_set_first_frame_pending();
}

void KX_set_default_window_name(const char* name) {
  // The previous name is freed before the new copy is stored.
  free_text(default_window_name);
  default_window_name = KX_strdup(name);
}

const char* KX_get_default_window_name() { return default_window_name ? default_window_name : ""; }

namespace {

// One entry for each of the seven plugs the class record declares.
const int32_t crt_plug_directions[7] = {1, 1, 1, 1, 1, 1, 1};

// The CRT's viewport clips its frames and its user drawing; what lies
// deeper is clipped by whatever its frames hold.
const Pixel_Rect* viewport_of(gobject* crt, const gnode* child) {
  if (child->kind == KX_NODE_PRE_USER || child->kind == KX_NODE_POST_USER || KX_is_frame(child)) {
    return &static_cast<crt_record*>(crt)->viewport;
  }
  return nullptr;
}

// A CRT connected on its key plug takes the keyboard.
void plug_connected(gobject* crt, int32_t plug) {
  if (plug == KX_CRT_PLUG_KEY && kx_plug_links) kx_plug_links->keyboard_connect(crt, 1);
}

}  // namespace

// Binds CRTs into the node machinery: plug receipt, drawing, viewport clipping and key-plug
// connection go through the functions above.
const class_record KX_crt_class = {
    .class_code = KX_CLASS_CRT,
    .class_name = "CRT",
    .own_viewport = 1,
    .plug_count = 7,
    .plug_directions = crt_plug_directions,
    .receive_plugs = KX_crt_receive_plugs,
    .draw = KX_crt_draw,
    .flags = KX_CLASS_HOLDS_NAMES | KX_CLASS_HELP_PICKS | KX_CLASS_IS_CRT,
    .input_code = 13,  // P_CRT
    .message_name = "CRT",
    .clip_viewport = viewport_of,
    .plug_connected = plug_connected,
};

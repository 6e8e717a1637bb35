// The Text Field class: creation, plugs, drawing in pixels and pointer
// input on the text, the scroll bars and their thumbs.
#include "display/classes/text_field/text_field_private.h"

#include <cmath>
#include <cstring>

#include "display/classes/field/field_edit.h"
#include "display/classes/instrument.h"
#include "display/model/crt_record.h"
#include "display/frames/frames.h"
#include "display/input/input_record.h"
#include "display/model/class_record.h"
#include "display/model/display_hooks.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/port/font_front.h"
#include "support/util/mem.h"

namespace {

// Pixel sizes of the scroll bars.
constexpr int32_t kBand = 18;  // taken from the box for each bar
// Bar thickness, inside the kBand strip reserved for each bar.
constexpr int32_t kBar = 15;  // thickness
// Length along the bar of each drawn arrow triangle and of the end zone that steps the scroll by
// one.
constexpr int32_t kArrowHit = 15;
// Space kept for each arrow at the ends of the drawn track: the track is the bar length less twice
// this.
constexpr int32_t kArrowDrawn = 16;
// Gap between the left edge and the text, also kept between the text area and a bar placed after
// it.
constexpr int32_t kTextInset = 3;
// A bar whose side, bevels included, is shorter than this is not drawn.
constexpr int32_t kShortestBar = 31;
// Widths beyond this are a fault of the description, not a drawing.
constexpr int32_t kWidestEdge = 1000;

// The drag of a thumb: one at a time.
struct drag_state {
  // last_x and last_y are shared by thumb drags and by text clicks; for clicks they stop the caret
  // from being placed again while the pointer has not moved.
  float last_x = 0, last_y = 0;
  // Set again by every bar event that is not an active notify, so the next press on a thumb starts
  // a new drag.
  bool not_started = true;
};
drag_state drag;

// Fields whose text buffers go with their frame.
tf_object* live_fields[1024];
// Only the first 1024 fields are recorded; frame_unloading sees no others.
int32_t live_count = 0;
// The unload listener is added once, by the first field created.
bool listening = false;

tf_record* rec_of(gobject* o) {
  tf_object* t = KX_as_text_field(o);
  return t ? t->rec : nullptr;
}

int32_t sat(float v) { return KX_trunc_int(static_cast<double>(v)); }
// Edge widths from the description, limited to 0..kWidestEdge.
int32_t clamp_edge(int32_t w) { return w < 0 ? 0 : w > kWidestEdge ? kWidestEdge : w; }
int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }
float bigger_f(float a, float b) { return a > b ? a : b; }

// A negative colour from the frame's row leaves the current pen, or the fill below, as it was.
void pen(const gobject* o, int32_t row) {
  const int32_t c = KX_frame_row_color(o, row);
  if (c >= 0) KX_set_pen_color(static_cast<int16_t>(c));
}
void fill(const gobject* o, int32_t row) {
  const int32_t c = KX_frame_row_color(o, row);
  if (c >= 0) KX_set_fill_color(static_cast<int16_t>(c));
}

void release_text(tf_record* r) {
  if (!r || !r->text) return;
  // Frees whole KX_TF_BLOCK blocks, matching KX_tf_init: a length of chars + 1 gives chars /
  // KX_TF_BLOCK + 1 blocks, so a text of exactly one block's characters frees two blocks.
  mem_free(r->text, static_cast<size_t>((r->length - 1) / KX_TF_BLOCK + 1) * KX_TF_BLOCK);
  r->text = nullptr;
  r->length = 0;
}

// True when the node's frame is the given frame or one on its sub_frames chain.
bool belongs_to(const gnode* node, const frame_instance* frame) {
  for (const frame_instance* f = frame; f; f = f->sub_frames) {
    if (node->frame == f) return true;
  }
  return false;
}

// The frame's pool holds the records; the text buffers are the field's own.
void frame_unloading(frame_instance* frame) {
  // Compacts the list in place, keeping the order of the fields that stay.
  int32_t kept = 0;
  for (int32_t i = 0; i < live_count; ++i) {
    tf_object* o = live_fields[i];
    if (!belongs_to(o, frame)) {
      live_fields[kept++] = o;
      continue;
    }
    auto* crt = static_cast<crt_record*>(KX_get_enclosing_crt(o->parent));
    // The enclosing CRT's editing and dialog pointers are cleared so they no longer refer to a
    // field whose frame is going away.
    if (crt && crt->edit.field == o) crt->edit.field = nullptr;
    if (crt && crt->dialog_current == o) crt->dialog_current = nullptr;
    release_text(o->rec);
  }
  live_count = kept;
}

dialog_member* dialog_of(gobject* o) { return &static_cast<tf_object*>(o)->dialog; }

void focus_changed(gobject* o, int gained) {
  if (gained) {
    KX_tf_focus_in(o);
  } else {
    KX_tf_focus_out(o);
  }
}

// Draws one line of text; false when it no longer fits below the view.
struct line_box {
  // x0 is where the text starts, after the inset; lines run down from the y2 edge, and y2 - y1 is
  // the height available.
  int32_t x0, y1, x2, y2;
};
bool draw_text_line(const tf_record* r, const char* line, float* y_offset, float lh, float cw, const line_box& b) {
  const tf_layout* L = r->layout;
  // Lines wholly above the vertical scroll are skipped but still advance y_offset.
  if (*y_offset < L->vscroll) {
    *y_offset += lh;
    return true;
  }
  // Returns false when this line's bottom would fall past the box; the caller then stops drawing.
  if (*y_offset + lh - L->vscroll > static_cast<float>(b.y2 - b.y1)) return false;
  const int32_t chars = static_cast<int32_t>(strlen(line));
  // Starts from a guess of hscroll / cw characters, then advances one character at a time until
  // the prefix width reaches hscroll: with cw 8 and hscroll 20 the guess is 2 characters (width
  // 16), then 3 (width 24).
  int32_t k = cw > 0 ? sat(L->hscroll / cw) : 0;
  if (k < 0) k = 0;
  const char* start = KX_tf_skip_chars(line, k);
  float prefix = KX_tf_width_of(line, static_cast<int32_t>(start - line));
  while (*start && prefix < L->hscroll) {
    start = KX_tf_skip_chars(start, 1);
    prefix = KX_tf_width_of(line, static_cast<int32_t>(start - line));
  }
  // A prefix shorter than the scroll leaves nothing of this line in view.
  if (prefix < L->hscroll) {
    *y_offset += lh;
    return true;
  }
  // The first visible character starts up to one character past the left edge, where its prefix
  // width ends.
  const int32_t x = b.x0 + sat(prefix - L->hscroll);
  const float room = static_cast<float>(b.x2 - x);
  const int32_t rest = chars - static_cast<int32_t>(start - line);
  // Estimates room / cw + 1 characters, then grows while the piece is narrower than the room and
  // shrinks while it is wider, ending on the most characters that fit.
  int32_t n = cw > 0 && room > 0 ? sat(room / cw) + 1 : 1;
  if (n > rest) n = rest;
  if (n < 0) n = 0;
  auto bytes = [&](int32_t count) { return static_cast<int32_t>(KX_tf_skip_chars(start, count) - start); };
  while (n < rest && KX_tf_width_of(start, bytes(n)) < room) ++n;
  while (n > 0 && KX_tf_width_of(start, bytes(n)) > room) --n;
  if (n > 0) {
    const int32_t len = bytes(n);
    // A zero-terminated copy of the n characters, since KX_draw_text takes a string.
    char* piece = static_cast<char*>(mem_alloc(static_cast<size_t>(len) + 1));
    if (piece) {
      memcpy(piece, start, static_cast<size_t>(len));
      piece[len] = 0;
      // The line's baseline lies lh below its top, measured down from y2 and shifted back up by
      // the vertical scroll.
      KX_draw_text(static_cast<float>(x), static_cast<float>(b.y2) - *y_offset - lh + L->vscroll, piece);
      mem_free(piece, static_cast<size_t>(len) + 1);
    }
  }
  *y_offset += lh;
  return true;
}

// Draws width nested one-pixel frames, each inset by one more; the light pen takes the x1 and y2
// sides and the dark pen the y1 and x2 sides. y2 comes before y1 in the arguments. A width of 0
// draws nothing.
void draw_bevel(const gobject* o, int32_t x1, int32_t x2, int32_t y2, int32_t y1, int32_t width, int32_t light,
                int32_t dark) {
  for (int32_t i = 0; i < width; ++i) {
    const auto fx1 = static_cast<float>(x1 + i), fx2 = static_cast<float>(x2 - i);
    const auto fy1 = static_cast<float>(y1 + i), fy2 = static_cast<float>(y2 - i);
    const float lit[] = {fx1, fy1, fx1, fy2, fx2, fy2};
    const float shade[] = {fx1, fy1, fx2, fy1, fx2, fy2};
    pen(o, light);
    KX_prim_draw_polyline(3, lit);
    pen(o, dark);
    KX_prim_draw_polyline(3, shade);
  }
}

// One scroll bar: rectangle, the position along it, and its thumb.
struct bar_shape {
  int32_t x1, x2, y1, y2;
  bool horizontal;
  float ratio;  // view / text, at most 1
  float offset;  // scroll / text size (0 without text)
};

// Fills the trough, then draws clamp_edge(bar_bevel_width) rings, shrinking one pixel per ring,
// each with its bevel, two arrows and the thumb. out receives the innermost rectangle, which
// becomes the bar's hit area for input.
void draw_bar(const gobject* o, const tf_record* r, const bar_shape& s, int16_t out[4]) {
  fill(o, r->f.trough_color);
  KX_prim_fill_rect(static_cast<float>(s.x1), static_cast<float>(s.y1), static_cast<float>(s.x2),
                    static_cast<float>(s.y2));
  const int32_t length = s.horizontal ? s.x2 - s.x1 : s.y2 - s.y1;
  // With a bar 200 long the track is 168; ratio 0.5 gives a thumb of 84, and offset 0.25 puts it
  // 16 + 42 from the low end.
  const int32_t track = length - 2 * kArrowDrawn;
  int32_t thumb = sat(static_cast<float>(track) * s.ratio);
  int32_t x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
  const int32_t steps = clamp_edge(r->f.bar_bevel_width);
  for (int32_t i = 0; i < steps && x1 < x2 && y1 < y2; ++i) {
    draw_bevel(o, x1, x2, y2, y1, 1, r->f.bar_light, r->f.bar_dark);
    pen(o, r->f.bar_light);
    const auto fx1 = static_cast<float>(x1), fx2 = static_cast<float>(x2);
    const auto fy1 = static_cast<float>(y1), fy2 = static_cast<float>(y2);
    if (s.horizontal) {
      const float my = (fy1 + fy2) / 2;
      const float back[] = {fx1 + kArrowHit, fy1, fx1, my, fx1 + kArrowHit, fy2};
      const float forth[] = {fx2 - kArrowHit, fy1, fx2, my, fx2 - kArrowHit, fy2};
      KX_prim_draw_polyline(3, back);
      KX_prim_draw_polyline(3, forth);
      // The thumb's position comes from the bar's outer rectangle, so it stays put along the bar
      // while the rings shrink across it.
      int32_t start = sat(static_cast<float>(s.x1 + kArrowDrawn) + static_cast<float>(track) * s.offset);
      int32_t len = thumb;
      // The thumb is cut short so it never covers the far arrow.
      if (start + len > s.x2 - kArrowDrawn) len = s.x2 - kArrowDrawn - start;
      if (len > 0) draw_bevel(o, start, start + len, y2, y1, 1, r->f.bar_light, r->f.bar_dark);
    } else {
      const float mx = (fx1 + fx2) / 2;
      const float up[] = {fx1, fy2 - kArrowHit, mx, fy2, fx2, fy2 - kArrowHit};
      const float down[] = {fx1, fy1 + kArrowHit, mx, fy1, fx2, fy1 + kArrowHit};
      KX_prim_draw_polyline(3, up);
      KX_prim_draw_polyline(3, down);
      // Vertical thumbs are placed from the y2 end and extend towards y1, matching text that runs
      // down from y2.
      int32_t top = sat(static_cast<float>(s.y2 - kArrowDrawn) - static_cast<float>(track) * s.offset);
      int32_t len = thumb;
      if (top - len < s.y1 + kArrowDrawn) len = top - (s.y1 + kArrowDrawn);
      if (len > 0) draw_bevel(o, x1, x2, top, top - len, 1, r->f.bar_light, r->f.bar_dark);
    }
    ++x1, ++y1, --x2, --y2;
  }
  (void)thumb;
  out[0] = static_cast<int16_t>(x1);
  out[1] = static_cast<int16_t>(x2);
  out[2] = static_cast<int16_t>(y1);
  out[3] = static_cast<int16_t>(y2);
}

// Clamps into the int16_t range before the value is stored in the layout.
int16_t pixel16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Points on the edges count as inside.
bool in_rect(const int16_t r[4], float x, float y) { return r[0] <= x && x <= r[1] && r[2] <= y && y <= r[3]; }

// Marks the whole field for an erasing redraw.
void redraw(gobject* o) { KX_set_gnode_dirty(o, KX_REDRAW_ERASE); }

// A scroll bar under the pointer; along: the pointer along the bar
// (growing towards the bar's far end), text and view sizes in that
// direction.
void bar_input(gobject* o, int notify, uint8_t active, const int16_t bar[4], bool horizontal, float along,
               float* scroll, float text, float view) {
  // Any event that is not a notify on an active bar ends a thumb drag; a bar is active only when
  // its text does not fit.
  if (!notify || active != 1) {
    drag.not_started = true;
    return;
  }
  const float low = horizontal ? bar[0] : bar[2];
  const float high = horizontal ? bar[1] : bar[3];
  // The track between the two arrow zones: the bar length less 2 * 15.
  const float track = high - low - 30;
  // The largest scroll reached by paging or dragging: one past text - view.
  const float most = text - view + 1;
  const float before = *scroll;
  // Vertical bars run from the top: turn the pointer into a distance from it.
  const float p = horizontal ? along : high - (along - low);
  float& last = horizontal ? drag.last_x : drag.last_y;
  // Within kArrowHit of either end the scroll steps by one unit; the forward step is taken while
  // scroll <= text - view, so it can reach most.
  if (p <= low + kArrowHit) {
    if (*scroll > 0) *scroll -= 1;
  } else if (p >= high - kArrowHit) {
    if (*scroll <= text - view) *scroll += 1;
  } else if (text > 0 && track > 0) {
    // The thumb starts 16 past the low end and is track * view / text long; a press before or
    // after it pages by one view.
    const float thumb_start = low + 16 + track * *scroll / text;
    const float thumb_end = thumb_start + track * view / text;
    if (p < thumb_start) {
      *scroll = bigger_f(0, *scroll - view);
    } else if (p > thumb_end) {
      *scroll = *scroll + view > most ? most : *scroll + view;
    } else if (drag.not_started) {
      // The first press on the thumb only records the pointer.
      last = p;
      drag.not_started = false;
    } else if (p != last) {
      // Moves the scroll by the pointer's travel scaled from track to text, at least 1 / track:
      // with track 100, text 400 and 5 pixels of travel, d = 2000 / 100 = 20.
      const float d = bigger_f(std::fabs(p - last) * text, 1) / track;
      float s = p > last ? *scroll + d : *scroll - d;
      if (s < 0) s = 0;
      if (s > most) s = most;
      *scroll = s;
      last = p;
    }
  }
  // Only a change of scroll asks for a redraw.
  if (*scroll != before) redraw(o);
}

}  // namespace

// Copies n bytes into a zero-terminated piece for KX_text_width; n <= 0 or a failed allocation
// measures 0.
float KX_tf_width_of(const char* start, int32_t n) {
  if (n <= 0) return 0;
  char* piece = static_cast<char*>(mem_alloc(static_cast<size_t>(n) + 1));
  if (!piece) return 0;
  memcpy(piece, start, static_cast<size_t>(n));
  piece[n] = 0;
  const float w = static_cast<float>(KX_text_width(piece));
  mem_free(piece, static_cast<size_t>(n) + 1);
  return w;
}

void KX_tf_reset_drag_for_tests() { drag = drag_state{}; }

tf_object* KX_as_text_field(gnode* node) {
  return KX_class_code(node) == KX_CLASS_TEXT_FIELD ? static_cast<tf_object*>(node) : nullptr;
}

tf_record* KX_tf_record_of(gnode* node) {
  tf_object* o = KX_as_text_field(node);
  return o ? o->rec : nullptr;
}

// The record and layout come from the frame's pool and go with it; the text buffer comes from
// mem_alloc and is released by frame_unloading. A failed check leaves rec null, which the other
// entry points treat as nothing to do.
void KX_tf_init(tf_object* o, const tf_desc* desc) {
  KX_start_object(o, &KX_text_field_class, desc);
  o->class_descriptor = desc;
  // Cleared before the check, so a rejected field still has a defined dialog member.
  o->dialog = dialog_member{};
  o->rec = nullptr;
  if (!KX_check_description(o, desc)) return;
  o->dialog.rank = desc->f.dialog_rank;
  auto* r = static_cast<tf_record*>(KX_frame_alloc(o->frame, sizeof(tf_record)));
  if (!r) return;
  r->head = desc->head;
  r->f = desc->f;
  // A negative maximum length counts as 0.
  r->max_length = desc->max_length < 0 ? 0 : desc->max_length;
  r->text = nullptr;
  r->length = 0;
  if (desc->length >= 1 && desc->text) {
    // The description's length counts its zero byte; a text shorter than it
    // is taken as far as it goes.
    const int32_t chars = static_cast<int32_t>(strnlen(desc->text, static_cast<size_t>(desc->length - 1)));
    // Whole KX_TF_BLOCK blocks with room for the zero byte, zeroed so the copy stays terminated;
    // length counts that zero byte, so 5 characters give length 6.
    const size_t size = static_cast<size_t>(chars / KX_TF_BLOCK + 1) * KX_TF_BLOCK;
    r->text = static_cast<char*>(mem_alloc(size));
    if (r->text) {
      memset(r->text, 0, size);
      memcpy(r->text, desc->text, static_cast<size_t>(chars));
      r->length = chars + 1;
    }
  }
  // The caret is kept within 0..length - 1, the byte after the last character, and at 0 when there
  // is no text.
  if (r->f.caret < 0) r->f.caret = 0;
  if (r->f.caret > r->length - 1) r->f.caret = r->length > 0 ? r->length - 1 : 0;
  r->layout = static_cast<tf_layout*>(KX_frame_alloc(o->frame, sizeof(tf_layout)));
  o->rec = r;
  if (live_count < static_cast<int32_t>(sizeof live_fields / sizeof live_fields[0])) {
    live_fields[live_count++] = o;
  }
  if (!listening) {
    KX_add_frame_unload_listener(frame_unloading);
    listening = true;
  }
  // Measuring comes before locating the caret, and both run after the layout is allocated and the
  // text is in place.
  KX_tf_measure_text(o);
  KX_tf_locate_caret(o);
  // Only input fields join the dialog, with their links cleared, and only when display hooks are
  // installed.
  if (r->f.input == 1) {
    o->dialog.previous = o->dialog.next = o->dialog.next_in_frame = nullptr;
    if (kx_display_hooks) kx_display_hooks->dialog_init(o);
    if (kx_display_hooks) kx_display_hooks->dialog_register(o);
  }
  // The default key-to-action bindings are installed only while no binding exists, so they are
  // added once and never over bindings made earlier.
  if (KX_tf_get_binding_count() == 0) {
    struct {
      uint32_t key;
      uint8_t action;
    } const defaults[] = {{0xFF0D, KX_TF_NEW_LINE}, {0xFF51, KX_TF_LEFT},      {0xFF53, KX_TF_RIGHT},
                          {0xFF52, KX_TF_LINE_UP},  {0xFF54, KX_TF_LINE_DOWN}, {0xFF08, KX_TF_BACKSPACE},
                          {0xFFFF, KX_TF_DELETE},   {0xFF50, KX_TF_TEXT_START}, {0xFF57, KX_TF_TEXT_END}};
    for (const auto& d : defaults) KX_tf_bind_keys(d.key, 1, &d.action, 1);
  }
}

// Reads only entries for plug 0, each as a key array received since the last receive iteration.
// Keys go to KX_tf_key up to element_count or the first 0, with one redraw per array, and the
// array is freed as element_count + 1 elements.
void KX_tf_receive_plugs(gobject* object) {
  tf_object* o = KX_as_text_field(object);
  if (!o || !o->plugs) return;
  const int32_t since = o->plugs->last_receive_iteration;
  for (Plug_Entry* e = o->plugs->receive_entries; e; e = e->next) {
    if (e->plug != 0) continue;
    int32_t* keys = nullptr;
    const int status = KX_plug_read_int_array(e, since, &keys);
    if (status == KX_PLUG_READ && keys) {
      for (int32_t i = 0; i < e->element_count && keys[i] != 0; ++i) KX_tf_key(o, keys[i]);
      redraw(o);
    }
    if (keys) KX_plug_free_int_array(keys, e->element_count + 1);
  }
}

// Works on the text area measured by the last draw, and only with auto_scroll on.
void KX_tf_scroll_to_caret(gobject* object) {
  tf_record* r = rec_of(object);
  tf_layout* L = r ? r->layout : nullptr;
  if (!L || !r->f.auto_scroll) return;
  const float ax1 = L->text_area[0], ax2 = L->text_area[1], ay1 = L->text_area[2], ay2 = L->text_area[3];
  const float w = ax2 - ax1, h = ay2 - ay1;
  if (w <= 0 || h <= 0) return;
  float lh = 0;
  KX_tf_select_font(object, nullptr, &lh);
  // Horizontally the caret is brought just inside the right edge when past it, or to the left edge
  // when before the scroll; a text narrower than the area is not scrolled, and the scroll never
  // passes text_width - w.
  if (L->caret_x >= L->hscroll) {
    if (ax1 + L->caret_x - L->hscroll > ax2) L->hscroll = ax1 + L->caret_x - ax2;
  } else {
    L->hscroll = L->caret_x;
  }
  if (w >= L->text_width) {
    L->hscroll = 0;
  } else if (L->hscroll > L->text_width - w) {
    L->hscroll = L->text_width - w;
  }
  if (!(lh > 0)) return;
  // Vertically the scroll moves by whole lines: with lh 10, an area 50 high, caret_y 60 and no
  // scroll, the caret's line ends 20 below the area, so the scroll grows by 2 lines to 20.
  if (L->caret_y >= L->vscroll) {
    const float below = ay1 - (ay2 - L->caret_y + L->vscroll - lh);
    if (below > 0) L->vscroll += std::ceil(below / lh) * lh;
  } else {
    L->vscroll = L->caret_y;
  }
  if (h >= L->text_height) {
    L->vscroll = 0;
  } else {
    // The limit is text_height - h + lh; at or past it the scroll is pulled back by whole lines
    // until it lies below the limit.
    const float over = L->vscroll - (L->text_height - h + lh);
    if (over >= 0) L->vscroll -= (std::floor(over / lh) + 1) * lh;
  }
}

// x and y are measured from the text area's left and top edges, with y growing downward; both are
// shifted by the scroll before use.
void KX_tf_caret_from_point(gobject* object, float x, float y) {
  tf_record* r = rec_of(object);
  tf_layout* L = r ? r->layout : nullptr;
  if (!L || !r->text || r->length <= 1 || !std::isfinite(x) || !std::isfinite(y)) return;
  float lh = 0;
  KX_tf_select_font(object, nullptr, &lh);
  if (!(lh > 0)) return;
  const float X = x + L->hscroll, Y = y + L->vscroll;
  const float wanted = Y / lh + 1;
  const float lines = static_cast<float>(L->line_count < 1 ? 1 : L->line_count);
  int32_t line = sat(wanted < lines ? wanted : lines);
  if (line < 1) line = 1;
  int32_t start = 0;
  const int32_t chars = r->length - 1;
  // Counts line feeds up to the start of the wanted line; start ends just after the last one
  // counted.
  for (int32_t l = 1; l < line && start < chars; ++start) {
    if (r->text[start] == '\n') ++l;
  }
  // Past the last line feed the loop above stops on the text's end.
  int32_t end = start;
  while (end < chars && r->text[end] != '\n') ++end;
  // From the end of the line the caret steps back one byte at a time until the text before it is
  // no wider than X; caret_x keeps that width and caret_y the line's top.
  int32_t pos = end;
  float w = KX_tf_width_of(r->text + start, pos - start);
  while (pos > start && w > X) {
    --pos;
    w = KX_tf_width_of(r->text + start, pos - start);
  }
  r->f.caret = pos;
  L->caret_x = w;
  L->caret_y = static_cast<float>(line - 1) * lh;
}

void KX_tf_draw(gnode* node) {
  // Children are drawn first, so the field's contents lie over them.
  KX_draw_children(node);
  if (tf_object* o = KX_as_text_field(node)) KX_tf_draw_contents(o);
}

void KX_tf_draw_contents(gobject* object) {
  tf_object* o = KX_as_text_field(object);
  tf_record* r = o ? o->rec : nullptr;
  tf_layout* L = r ? r->layout : nullptr;
  if (!L) return;
  // Every return below pops this matrix again.
  KX_prim_push_matrix();
  Matrix_2D m{};
  KX_prim_get_matrix(&m);
  // The matrix and viewport are saved in the layout so KX_tf_input can map later pointer positions
  // the same way.
  L->matrix[0] = m.a, L->matrix[1] = m.b, L->matrix[2] = m.c, L->matrix[3] = m.d, L->matrix[4] = m.tx,
  L->matrix[5] = m.ty;
  Pixel_Rect vp{};
  KX_prim_get_viewport(&vp);
  L->viewport[0] = vp.x1, L->viewport[1] = vp.x2, L->viewport[2] = vp.y1, L->viewport[3] = vp.y2;
  const tf_fields& f = r->f;
  float px1 = f.box[0], px2 = f.box[1], py1 = f.box[2], py2 = f.box[3];
  // A box of no size maps nothing onto pixels.
  if (!(px2 > px1) || !(py2 > py1)) {
    KX_prim_pop_matrix();
    return;
  }
  KX_prim_project_box(&px1, &px2, &py1, &py2);
  int32_t X1 = sat(px1), X2 = sat(px2), Y1 = sat(py1), Y2 = sat(py2);
  if (X2 <= X1 || Y2 <= Y1) {
    KX_prim_pop_matrix();
    return;
  }
  // The pixel box lands on the world box, which the current matrix puts on
  // those pixels: what is drawn in pixels below lands on them whatever the
  // frame's scale.
  KX_prim_map_window_to_rect(f.box[0], f.box[1], f.box[2], f.box[3], static_cast<float>(X1), static_cast<float>(X2),
                             static_cast<float>(Y1), static_cast<float>(Y2));
  // One kBand strip is taken for each bar whether or not it is shown: the Y1 side when hbar_place
  // is 0, else Y2; the X1 side when vbar_place is 1, else X2.
  if (f.hbar_place == 0) {
    Y1 += kBand;
  } else {
    Y2 -= kBand;
  }
  if (f.vbar_place == 1) {
    X1 += kBand;
  } else {
    X2 -= kBand;
  }
  if (f.background == 1) {
    fill(o, f.background_color);
    // A negative texture from the frame's row counts as texture 0.
    KX_push_texture(KX_frame_row_texture(o, f.background_texture) < 0 ? 0 : KX_frame_row_texture(o, f.background_texture));
    KX_prim_fill_rect(static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2),
                      static_cast<float>(Y2));
    KX_pop_texture();
  }
  KX_set_pen_linestyle(0);
  KX_use_solid_texture(0);
  // The border is drawn only while the layout is highlighted.
  const int32_t border = L->highlight == 1 ? clamp_edge(f.border_width) : 0;
  if (border > 0) {
    pen(o, f.border_color);
    for (int32_t i = 0; i < border; ++i) {
      KX_prim_draw_rect(static_cast<float>(X1 + i), static_cast<float>(Y1 + i), static_cast<float>(X2 - i),
                        static_cast<float>(Y2 - i));
    }
    X1 += border, Y1 += border, X2 -= border, Y2 -= border;
  }
  // The bevel is limited to half the box; when that shortens it, or nothing is left inside, no
  // bars, text or caret are drawn.
  const int32_t b = smaller(clamp_edge(f.bevel_width), smaller((X2 - X1) / 2, (Y2 - Y1) / 2));
  draw_bevel(o, X1, X2, Y2, Y1, b, f.bevel_light, f.bevel_dark);
  X1 += b, Y1 += b, X2 -= b, Y2 -= b;
  if (b < f.bevel_width || X2 <= X1 || Y2 <= Y1) {
    KX_prim_pop_matrix();
    return;
  }
  // The text area keeps the left inset and is stored as 16-bit pixels for hit tests and scrolling.
  L->text_area[0] = pixel16(X1 + kTextInset), L->text_area[1] = pixel16(X2);
  L->text_area[2] = pixel16(Y1), L->text_area[3] = pixel16(Y2);
  const bool shown_mode_always = f.scroll_bar_mode == 1;
  L->hbar_active = 0;
  if (f.hbar) {
    // ratio is the visible share of the text, at most 1. A bar is drawn when mode 1 asks for it
    // always, or in mode 0 when the text does not fit, and only when it is at least kShortestBar
    // long; it takes input only when the text does not fit.
    float ratio = L->text_width > 0 ? static_cast<float>(X2 - X1 - kTextInset) / L->text_width : 1;
    if (ratio > 1) ratio = 1;
    const bool drawn = (shown_mode_always || (f.scroll_bar_mode == 0 && ratio < 1)) && X2 - X1 + 2 * b >= kShortestBar;
    if (drawn) {
      L->hbar_active = ratio < 1 ? 1 : 0;
      bar_shape s{X1 - b - border, X2 + b + border, 0, 0, true, ratio,
                  L->text_width > 0 ? L->hscroll / L->text_width : 0};
      // Placed in the reserved strip, outside the bevel and the border.
      s.y1 = f.hbar_place == 0 ? Y1 - b - kBand - border : Y2 + kTextInset + b + border;
      s.y2 = s.y1 + kBar;
      draw_bar(o, r, s, L->hbar);
    }
  }
  L->vbar_active = 0;
  if (f.vbar) {
    float ratio = L->text_height > 0 ? static_cast<float>(Y2 - Y1) / L->text_height : 1;
    if (ratio > 1) ratio = 1;
    const bool drawn = (shown_mode_always || (f.scroll_bar_mode == 0 && ratio < 1)) && Y2 - Y1 + 2 * b >= kShortestBar;
    if (drawn) {
      L->vbar_active = ratio < 1 ? 1 : 0;
      bar_shape s{0, 0, Y1 - b - border, Y2 + b + border, false, ratio,
                  L->text_height > 0 ? L->vscroll / L->text_height : 0};
      s.x1 = f.vbar_place == 1 ? X1 - b - kBand - border : X2 + kTextInset + b + border;
      s.x2 = s.x1 + kBar;
      draw_bar(o, r, s, L->vbar);
    }
  }
  float cw = 0, lh = 0;
  KX_tf_select_font(o, &cw, &lh);
  pen(o, f.text_color);
  // Lines are split on line feeds and copied one at a time; drawing stops at the first line that
  // does not fit below, or on a failed allocation.
  if (r->text && r->length > 1 && lh > 0) {
    const line_box box{X1 + kTextInset, Y1, X2, Y2};
    float y_offset = 0;
    const char* line = r->text;
    while (line) {
      const char* feed = strchr(line, '\n');
      const int32_t n = feed ? static_cast<int32_t>(feed - line) : static_cast<int32_t>(strlen(line));
      char* copy = static_cast<char*>(mem_alloc(static_cast<size_t>(n) + 1));
      if (!copy) break;
      memcpy(copy, line, static_cast<size_t>(n));
      copy[n] = 0;
      const bool more = draw_text_line(r, copy, &y_offset, lh, cw, box);
      mem_free(copy, static_cast<size_t>(n) + 1);
      if (!more) break;
      line = feed ? feed + 1 : nullptr;
    }
  }
  // The caret is drawn lh tall from its line's top, and only when it lies wholly within the text
  // area after scrolling.
  const float cx = L->caret_x - L->hscroll, cy = L->caret_y - L->vscroll;
  if (f.caret_shown && cx >= 0 && static_cast<float>(X1) + cx <= static_cast<float>(X2) && cy >= 0 &&
      static_cast<float>(Y2) - cy - lh >= static_cast<float>(Y1)) {
    const float x = static_cast<float>(X1 + kTextInset) + cx;
    KX_prim_draw_line(x, static_cast<float>(Y2) - cy, x, static_cast<float>(Y2) - cy - lh);
  }
  KX_prim_pop_matrix();
}

void KX_tf_input(input_record* record, int notify, int, int, float x, float y, int) {
  tf_object* o = record ? KX_as_text_field(record->object) : nullptr;
  tf_record* r = o ? o->rec : nullptr;
  tf_layout* L = r ? r->layout : nullptr;
  if (!L || !std::isfinite(x) || !std::isfinite(y)) return;
  // Pointer positions are mapped to pixels with the matrix and viewport saved by the last draw.
  const Matrix_2D m{L->matrix[0], L->matrix[1], L->matrix[2], L->matrix[3], L->matrix[4], L->matrix[5]};
  const Pixel_Rect vp{L->viewport[0], L->viewport[1], L->viewport[2], L->viewport[3]};
  KX_prim_project_point_with(&x, &y, &m, &vp);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const float w = static_cast<float>(L->text_area[1] - L->text_area[0]);
  const float h = static_cast<float>(L->text_area[3] - L->text_area[2]);
  // A notify inside the text area focuses input fields and, when the pointer has moved since the
  // last placement, places the caret using coordinates from the area's left and top edges.
  if (notify && in_rect(L->text_area, x, y) && w > 0 && h > 0) {
    if (r->f.input == 1) KX_tf_focus_in(o);
    if (r->f.caret_shown == 1 && (x != drag.last_x || y != drag.last_y)) {
      drag.last_x = x;
      drag.last_y = y;
      KX_tf_caret_from_point(o, x - L->text_area[0], L->text_area[3] - y);
      redraw(o);
    }
  } else if (in_rect(L->hbar, x, y) && L->hbar[1] > L->hbar[0]) {
    bar_input(o, notify, L->hbar_active, L->hbar, true, x, &L->hscroll, L->text_width, w);
  } else if (in_rect(L->vbar, x, y) && L->vbar[3] > L->vbar[2]) {
    bar_input(o, notify, L->vbar_active, L->vbar, false, y, &L->vscroll, L->text_height, h);
  }
}

namespace {

// Where Define_Class_Input_Behaviour keeps what it made of the class's
// pointer input.
class_behaviour text_field_input_redefined;

}  // namespace

// The field takes focus, joins dialogs through dialog_of and focus_changed, and receives edited
// keys through KX_tf_key_and_redraw.
const class_record KX_text_field_class = {
    .class_code = KX_CLASS_TEXT_FIELD,
    .class_name = "Text Field",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .user_input = KX_tf_input,
    .receive_plugs = KX_tf_receive_plugs,
    .draw = KX_tf_draw,
    // It draws its own contents, with or without nodes of its own below it:
    // its redraw requests must reach a layer.
    .flags = KX_CLASS_TAKES_FOCUS | KX_CLASS_DRAWS_ON_LAYER,
    .pointer_input = {.grab = 3, .notify = 7, .active = 7, .end = 0x38, .defined = 1},
    .input_redefined = &text_field_input_redefined,
    .input_code = 32,  // P_TEXT_FIELD
    .message_name = "Text Field",
    .dialog_member_of = dialog_of,
    .focus_changed = focus_changed,
    .edited_key = KX_tf_key_and_redraw,
};

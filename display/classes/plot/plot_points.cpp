// How points reach a plot's built-in trace, and how data sets are attached,
// detached and linked.
#include <cmath>
#include <cstring>

#include "display/classes/instrument.h"
#include "display/classes/plot/plot_private.h"
#include "display/classes/plot/plot_internal.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Levels only ever rise here. Buffer 0 is raised to at least level, and buffer 1 too when double
// buffering is on, so a pending full redraw is never lowered by a later call.
void raise_level(plot_point_store* s, int32_t level) {
  if (s->redraw[0].level < level) s->redraw[0].level = level;
  if (KX_double_buffering() && s->redraw[1].level < level) s->redraw[1].level = level;
}

// The first slot is recorded only while nothing is pending, so a run stays anchored at its start.
// Example: new_count 0, slot 5 and count 3 give first_new 5 and new_count 3; then slot 8, count 2
// keeps first_new 5 and gives new_count 5. The sum is held at INT32_MAX.
void note_new(plot_redraw_record& r, int32_t first_slot, int32_t count) {
  if (r.new_count == 0) r.first_new = first_slot;
  const int64_t n = static_cast<int64_t>(r.new_count) + count;
  r.new_count = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Reads four bytes in host order through memcpy, so the record needs no alignment, and moves the
// cursor past them.
float read_f32(const unsigned char*& p) {
  float v;
  memcpy(&v, p, 4);
  p += 4;
  return v;
}

uint32_t read_u32(const unsigned char*& p) {
  uint32_t v;
  memcpy(&v, p, 4);
  p += 4;
  return v;
}

// Moves a scrolling axis of pair 0 to show v; true when it moved. A value
// that is no finite number moves nothing.
bool scroll(plot_object* p, plot_axis* a, float v, int32_t plug) {
  if (!a || !std::isfinite(v)) return false;
  float minimum = a->minimum;
  // Forward scrolling places v at the top of the window when it passes it: minimum 0, range 100
  // and v 130 give minimum 30. Otherwise backward scrolling makes v the minimum when v lies below
  // it.
  if (a->scroll_forward && minimum + a->range < v) {
    minimum = v - a->range;
  } else if (a->scroll_backward && v < minimum) {
    minimum = v;
  } else {
    return false;
  }
  // An unchanged minimum, or one that v - range pushed to infinity, leaves the axis and its plug
  // alone.
  if (minimum == a->minimum || !std::isfinite(minimum)) return false;
  a->minimum = minimum;
  if (p->plugs) {
    KX_plug_send(p->plugs->send_entries, plug, KX_PLUG_SRC_F32, &minimum, 1);
    KX_set_plug_always_new(p->plugs->send_entries, plug, 1);
  }
  return true;
}

// The plug input buffers shared by every plot; they grow and never shrink.
struct plug_buffer {
  void* block = nullptr;
  size_t bytes = 0;
  // A block already large enough is reused; otherwise the old block is freed first, so its
  // contents are lost. On a failed allocation it returns null and records zero bytes, so the next
  // call retries.
  void* room(size_t need) {
    if (need <= bytes && block) return block;
    mem_free(block, bytes);
    block = mem_alloc(need);
    bytes = block ? need : 0;
    return block;
  }
};
// One buffer for each array plug, indexed by plug number: 0 x values, 1 y values, 2 colour words.
plug_buffer plug_buffers[3];

bool delivered(int status) { return status == KX_PLUG_UNCHANGED || status == KX_PLUG_READ; }

// Truncates, then clamps to the int16_t range, so 40000.7 becomes 32767 instead of wrapping.
int16_t to_short(float v) {
  const int32_t i = KX_trunc_int(v);
  return static_cast<int16_t>(i > INT16_MAX ? INT16_MAX : (i < INT16_MIN ? INT16_MIN : i));
}

plot_data_set_node* last_node(plot_object* p) {
  plot_data_set_node* n = &p->node0;
  while (n->next) n = n->next;
  return n;
}

// The copy includes the terminator, n + 1 words; a null list or a failed allocation gives null.
uint32_t* copy_links(const uint32_t* links) {
  if (!links) return nullptr;
  const int32_t n = KX_plot_links_length(links);
  auto* copy = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * static_cast<size_t>(n + 1)));
  if (copy) memcpy(copy, links, sizeof(uint32_t) * static_cast<size_t>(n + 1));
  return copy;
}

plot_trace_style* copy_style(const plot_trace_style* from) {
  auto* s = static_cast<plot_trace_style*>(mem_alloc(sizeof(plot_trace_style)));
  if (s && from) *s = *from;
  return s;
}

// The size is found again from the terminator, matching the n + 1 words allocated by copy_links
// and KX_plot_link_data_sets.
void free_links(uint32_t* links) {
  if (links) mem_free(links, sizeof(uint32_t) * static_cast<size_t>(KX_plot_links_length(links) + 1));
}

}  // namespace

int32_t KX_plot_links_length(const uint32_t* links) {
  int32_t n = 0;
  while (links && links[n]) ++n;
  return n;
}

// A node owns its three styles and its link list. It is not unlinked here; KX_plot_detach_data_set
// removes it from the list first.
void KX_plot_release_node(plot_data_set_node* n) {
  if (!n) return;
  mem_free(n->drops, sizeof(plot_trace_style));
  mem_free(n->lines, sizeof(plot_trace_style));
  mem_free(n->fill, sizeof(plot_trace_style));
  free_links(n->links);
  mem_free(n, sizeof(plot_data_set_node));
}

// Only trace 1, the built-in trace in node 0's ring, takes points. Bad arguments or a missing
// store give -1; otherwise the result is buffer 0's redraw level.
int32_t KX_plot_add_points(plot_object* p, uint8_t mode, int16_t start, int16_t trace, int16_t count,
                           const float* x, const float* y, const uint32_t* colors, int32_t token,
                           const unsigned char* data) {
  if (!p || (!y && !data) || count <= 0 || trace != 1) return -1;
  plot_point_store* s = p->node0.store;
  const int32_t cap = p->node0.capacity;
  if (!s || cap <= 0) return -1;
  const bool was_empty = s->filled == -1;
  int32_t first_slot;
  int32_t n = count;
  const bool append = mode == 1;
  if (append) {
    // An empty store (-1) counts as zero filled. Example: capacity 10, write_index 2, filled 8;
    // appending 5 starts at slot 0, and since 13 exceeds 10, filled stays 10, the oldest moves to
    // slot 5 and a full redraw is asked.
    const int32_t f = s->filled > 0 ? s->filled : 0;
    first_slot = static_cast<int32_t>((static_cast<int64_t>(s->write_index) + f) % cap);
    if (static_cast<int64_t>(f) + n <= cap) {
      s->filled = f + n;
    } else {
      s->filled = cap;
      s->write_index = static_cast<int32_t>((static_cast<int64_t>(s->write_index) + f + n) % cap);
      raise_level(s, KX_PLOT_REDRAW_FULL);
    }
    note_new(s->redraw[0], first_slot, n);
    if (KX_double_buffering()) note_new(s->redraw[1], first_slot, n);
  } else {
    if (start < 0) return -1;
    // Any mode other than 1 overwrites from start slots after the oldest, raising filled to the
    // end of the run at most capacity. Example: write_index 3, start 4 and 3 points fill slots 7
    // to 9, and filled becomes at least 7.
    first_slot = static_cast<int32_t>((static_cast<int64_t>(s->write_index) + start) % cap);
    if (n > cap) {
      n = cap;
      s->filled = cap;
    } else {
      const int32_t end = start + n < cap ? start + n : cap;
      if (s->filled < end) s->filled = end;
    }
    raise_level(s, KX_PLOT_REDRAW_FULL);
  }
  plot_axis* xa = p->pairs ? p->pairs[0].x : nullptr;
  plot_axis* ya = p->pairs ? p->pairs[0].y : nullptr;
  bool scrolled = false;
  const unsigned char* record = data;
  // Each value comes from its array, else from the record when the token carries it, else, when
  // appending, from a default; when overwriting, a slot without a source keeps its old value.
  // Record fields come in the order x, y, colour for each point.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = (first_slot + i) % cap;
    float* point = &s->xy[2 * k];
    if (x) {
      point[0] = x[i];
    } else if (record && (token == 12 || token == 14)) {
      point[0] = read_f32(record);
    } else if (append) {
      // A missing x continues the previous slot's x by 1, except for the first point into an empty
      // store, which gets 0.
      const int32_t before = k == 0 ? cap - 1 : k - 1;
      point[0] = was_empty && i == 0 ? 0.0f : s->xy[2 * before] + 1.0f;
    }
    scrolled |= scroll(p, xa, point[0], KX_PLOT_X_MIN_PLUG);
    if (y) {
      point[1] = y[i];
    } else if (record && token >= 11 && token <= 14) {
      point[1] = read_f32(record);
    } else if (append) {
      point[1] = 0.0f;
    }
    scrolled |= scroll(p, ya, point[1], KX_PLOT_Y_MIN_PLUG);
    if (colors) {
      s->colors[k] = colors[i];
    } else if (record && (token == 13 || token == 14)) {
      s->colors[k] = read_u32(record);
    } else if (append) {
      s->colors[k] = 1;
    }
  }
  if (scrolled) raise_level(s, KX_PLOT_REDRAW_FULL);
  return s->redraw[0].level;
}

// Plugs 0 to 2 give the x, y and colour arrays, 3 to 6 the count, trace, mode and start, and 7 a
// protocol text; only values changed since the last receive iteration are read.
void KX_plot_receive_plugs(gobject* object) {
  auto* p = static_cast<plot_object*>(object);
  if (!p->plugs) return;
  const int32_t since = p->plugs->last_receive_iteration;
  bool got[8] = {};
  int32_t sizes[3] = {};
  float scalars[4] = {};
  bool any_changed = false;
  char* text = nullptr;
  int32_t text_count = 0;
  for (Plug_Entry* e = p->plugs->receive_entries; e; e = e->next) {
    if (!e->channel || e->plug < 0) continue;
    int status = 0;
    const int32_t plug = e->plug;
    if (plug <= 2) {
      const int32_t n = e->element_count > 0 ? e->element_count : 0;
      // An entry with no elements, or with no memory for its buffer, is skipped.
      void* block = n > 0 ? plug_buffers[plug].room(sizeof(float) * static_cast<size_t>(n)) : nullptr;
      if (!block) continue;
      status = plug == 2 ? KX_plug_read_ints(e, since, static_cast<int32_t*>(block), n)
                         : KX_plug_read_floats(e, since, static_cast<float*>(block), n);
      sizes[plug] = n;
    } else if (plug <= 6) {
      status = KX_plug_read_float(e, since, &scalars[plug - 3]);
    } else if (plug == 7) {
      // Each string is freed with its own text_count + 1, so the count must stay paired with the
      // string it came with.
      if (text) KX_plug_free_string(text, text_count + 1);  // a second entry of plug 7
      text_count = e->element_count > 0 ? e->element_count : 0;
      status = KX_plug_read_string(e, since, &text);
      if (!delivered(status)) {
        KX_plug_free_string(text, text_count + 1);
        text = nullptr;
      }
    } else {
      KX_MSG_ERROR(37, 1, "\aPlot plug handler: unknown plug accessed( %d )\n", static_cast<int>(plug));
      continue;
    }
    if (delivered(status)) got[plug] = true;
    if (status == KX_PLUG_READ) any_changed = true;
  }
  // When nothing was read anew, x and y are dropped, so add_points returns -1 and an idle
  // iteration adds no point.
  if (!any_changed) got[0] = got[1] = false;
  // Defaults when a plug delivered nothing: one point appended to trace 1 from start 0.
  int16_t count = got[3] ? to_short(scalars[0]) : 1;
  const int16_t trace = got[4] ? to_short(scalars[1]) : 1;
  const int16_t start = got[6] ? to_short(scalars[3]) : 0;
  const auto mode = static_cast<uint8_t>(got[5] ? KX_trunc_int(scalars[2]) : 1);
  // The arrays hold no more values than their plugs delivered.
  for (int plug = 0; plug <= 2; ++plug) {
    // Example: a count of 5 with an x plug of 3 elements adds 3 points.
    if (got[plug] && count > sizes[plug]) count = static_cast<int16_t>(sizes[plug]);
  }
  int32_t r = KX_plot_add_points(p, mode, start, trace, count,
                                 got[0] ? static_cast<const float*>(plug_buffers[0].block) : nullptr,
                                 got[1] ? static_cast<const float*>(plug_buffers[1].block) : nullptr,
                                 got[2] ? static_cast<const uint32_t*>(plug_buffers[2].block) : nullptr, 10,
                                 nullptr);
  // The protocol text is parsed after the points and always gives a full redraw.
  if (got[7] && text) {
    r = KX_PLOT_REDRAW_FULL;
    KX_plot_parse_protocol(p, reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(text_count));
  }
  if (text) KX_plug_free_string(text, text_count + 1);
  // Level 0, only new points, redraws the layers; any other result except -1 erases first.
  if (r == 0) {
    KX_set_gnode_dirty(p, KX_REDRAW_LAYERS);
  } else if (r != -1) {
    KX_set_gnode_dirty(p, KX_REDRAW_ERASE);
  }
}

// The new tail starts with the old tail's capacity, copies of its styles and links, no flags and
// the given handle. Handles are not checked for duplicates.
void KX_plot_attach_data_set(plot_object* p, uint32_t handle) {
  if (!p) return;
  plot_data_set_node* last = last_node(p);
  auto* n = static_cast<plot_data_set_node*>(mem_alloc(sizeof(plot_data_set_node)));
  if (!n) return;
  n->capacity = last->capacity;
  n->drops = copy_style(last->drops);
  n->lines = copy_style(last->lines);
  n->fill = copy_style(last->fill);
  n->links = copy_links(last->links);
  n->flags = 0;
  n->data_set = handle;
  n->previous = last;
  n->next = nullptr;
  last->next = n;
  p->optimised = 0;
}

void KX_plot_detach_data_set(plot_object* p, uint32_t handle) {
  if (!p) return;
  // The search starts after node 0, so the built-in trace is never detached; only the first node
  // with the handle goes, and an unknown handle changes nothing.
  for (plot_data_set_node* n = p->node0.next; n; n = n->next) {
    if (n->data_set != handle) continue;
    n->previous->next = n->next;
    if (n->next) n->next->previous = n->previous;
    KX_plot_release_node(n);
    return;
  }
}

void KX_plot_link_data_sets(plot_object* p, uint32_t b, uint32_t a, uint32_t value_flag, uint32_t style_flags) {
  if (!p) return;
  plot_data_set_node *nb = nullptr, *na = nullptr;
  for (plot_data_set_node* n = p->node0.next; n; n = n->next) {
    if (n->data_set == b) {
      n->flags = value_flag + style_flags;
      nb = n;
    }
    if (n->data_set == a) na = n;
  }
  if (!nb || !na) {
    KX_MSG_ERROR(37, 40, "One of the specified dynamic data set is not attached to the plot\n");
    return;
  }
  const int32_t la = KX_plot_links_length(na->links), lb = KX_plot_links_length(nb->links);
  // The new list for b is a, then a's links, then b's old links, then the terminator: a with {7}
  // and b with {9} give b {a, 7, 9, 0}. A failed allocation keeps b's old links.
  auto* links = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * static_cast<size_t>(1 + la + lb + 1)));
  if (!links) return;
  links[0] = a;
  for (int32_t i = 0; i < la; ++i) links[1 + i] = na->links[i];
  for (int32_t i = 0; i < lb; ++i) links[1 + la + i] = nb->links[i];
  links[1 + la + lb] = 0;
  free_links(nb->links);
  nb->links = links;
}

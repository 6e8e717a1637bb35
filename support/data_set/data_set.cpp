/*
 * Implements data sets, each tying three ring buffers created with the same requested capacity, x
 * and y as floats and colour as ints, to a handle from its own handle_table, with a linked list of
 * listeners. The buffers come from buf_create with the caller's hints, so a buffer may be shared
 * with other sets. Adds therefore compare the three write indices and, when they differ, feed only
 * the buffers that lag behind the furthest one, while modify is refused unless all three agree.
 * Missing x, y or colour inputs take the defaults next x, 0 and 1, and each successful add or
 * modify ends by calling every listener.
 */
#include "support/data_set/data_set.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include "support/data_set/buffer.h"
#include "support/data_set/handle_table.h"
#include "support/util/msg.h"

namespace {

// Data set records by handle, tagged with DATA_SET_HANDLE_TAG and kept apart from the buffers' own
// table.
handle_table table;

void call_listeners(const data_set_rec* d) {
  // A callback may not change the list it is called from; the next node is
  // taken before the call all the same.
  for (data_set_listener_node* n = d->listeners; n;) {
    data_set_listener_node* next = n->next;
    if (n->listener && n->listener->callback) n->listener->callback(n->listener->data);
    n = next;
  }
}

// The defaults a point without a value gets: x one past the newest x (0 in
// an empty set), y 0, colour 1.
void default_x(uint32_t x_buffer, int32_t n, std::vector<float>& out) {
  out.resize(static_cast<size_t>(n));
  // Starting at -1 in an empty set makes the first default x 0; otherwise the defaults follow the
  // newest x: newest 7.5 and n 3 give 8.5, 9.5, 10.5.
  float previous = buf_count(x_buffer) > 0 ? std::bit_cast<float>(buf_newest(x_buffer)) : -1.0f;
  for (int32_t i = 0; i < n; ++i) {
    previous += 1.0f;
    out[static_cast<size_t>(i)] = previous;
  }
}

// Lets the data set's buffers go (a handle of 0 names none) and frees its
// record.
void free_data_set(data_set_rec* d) {
  buf_release(d->x);
  buf_release(d->y);
  buf_release(d->color);
  free(d);
}

}  // namespace

data_set_rec* data_set_decode(uint32_t handle) {
  return static_cast<data_set_rec*>(table.decode(handle, DATA_SET_HANDLE_TAG));
}

uint32_t data_set_create(uint32_t x_hint, uint32_t y_hint, uint32_t color_hint, int32_t capacity) {
  // Table failure is checked before any memory is claimed for the record.
  if (!table.make() || !table.make_room()) {
    MSG_ERROR(1, 141, "Not enough memory to create a data set table\n");
    return 0;
  }
  const int32_t slot = table.free_slot();
  auto* d = slot < 0 ? nullptr : static_cast<data_set_rec*>(calloc(1, sizeof(data_set_rec)));
  if (!d) {
    MSG_ERROR(1, 144, "Not enough memory to create a data set structure\n");
    return 0;
  }
  // Any of the three may be shared through its hint, in which case buf_create adds a reference
  // instead of making a new ring.
  d->x = buf_create(x_hint, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, capacity);
  d->y = buf_create(y_hint, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, capacity);
  d->color = buf_create(color_hint, BUF_BUFFER_TYPE, BUF_INT_DATA, capacity);
  // On any failure the buffers already made are released by reference, so buffers shared with
  // other sets stay alive for them, before the record is freed.
  if (!d->x || !d->y || !d->color) {
    MSG_ERROR(1, 145, "Not enough memory to create all the buffers of the data set\n");
    free_data_set(d);
    return 0;
  }
  return table.hold(slot, d, DATA_SET_HANDLE_TAG);
}

void data_set_delete(uint32_t handle) {
  data_set_rec* d = data_set_decode(handle);
  // A set with listeners is kept until they are removed. Its buffers are then released by
  // reference, so ones shared with other sets survive.
  if (!d || d->listener_count > 0 || d->listeners) return;
  free_data_set(d);
  table.drop(handle);
}

void data_set_add_point(uint32_t handle, const float* x, const float* y, const uint32_t* color) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) return;
  // A missing x is the newest x plus 1, or 0 in an empty set, matching default_x.
  const float xv = x ? *x : (buf_count(d->x) > 0 ? std::bit_cast<float>(buf_newest(d->x)) + 1.0f : 0.0f);
  const float yv = y ? *y : 0.0f;
  const uint32_t cv = color ? *color : 1u;
  const int32_t wx = buf_write_index(d->x), wy = buf_write_index(d->y), wc = buf_write_index(d->color);
  // Aligned buffers each take the point. Otherwise only those behind the furthest write index do:
  // wx 5, wy 4 and wc 4 give m 5, so y and colour take the point and x, already ahead, does not.
  if (wx == wy && wy == wc) {
    buf_put(d->x, std::bit_cast<uint32_t>(xv));
    buf_put(d->y, std::bit_cast<uint32_t>(yv));
    buf_put(d->color, cv);
  } else {
    int32_t m = wx > wy ? wx : wy;
    if (wc > m) m = wc;
    if (wx < m) buf_put(d->x, std::bit_cast<uint32_t>(xv));
    if (wy < m) buf_put(d->y, std::bit_cast<uint32_t>(yv));
    if (wc < m) buf_put(d->color, cv);
  }
  call_listeners(d);
}

void data_set_add_points(uint32_t handle, int32_t n, const float* x, const float* y, const uint32_t* colors) {
  data_set_rec* d = data_set_decode(handle);
  if (!d || n <= 0) return;
  // Arrays not given take the values a point without them gets, so that the
  // three buffers stay aligned.
  std::vector<float> xs, ys;
  std::vector<uint32_t> cs;
  if (!x) {
    default_x(d->x, n, xs);
    x = xs.data();
  }
  if (!y) {
    ys.assign(static_cast<size_t>(n), 0.0f);
    y = ys.data();
  }
  if (!colors) {
    cs.assign(static_cast<size_t>(n), 1u);
    colors = cs.data();
  }
  const int32_t wx = buf_write_index(d->x), wy = buf_write_index(d->y), wc = buf_write_index(d->color);
  if (wx == wy && wy == wc) {
    buf_add(d->x, n, x);
    buf_add(d->y, n, y);
    buf_add(d->color, n, colors);
  } else {
    int32_t m = wx > wy ? wx : wy;
    if (wc > m) m = wc;
    // A lagging buffer catches up from the start of its array, never past
    // the n values the array holds.
    auto catch_up = [&](uint32_t b, int32_t w, const void* values) {
      if (w >= m) return;
      // A lagging buffer takes at most the gap and never more than n: wx 7, wy 4 and n 10 give y
      // the first 3 values of its array.
      const int32_t k = m - w < n ? m - w : n;
      buf_add(b, k, values);
    };
    catch_up(d->x, wx, x);
    catch_up(d->y, wy, y);
    catch_up(d->color, wc, colors);
  }
  call_listeners(d);
}

void data_set_modify_points(uint32_t handle, int32_t n, int32_t start, const float* x, const float* y,
                            const uint32_t* colors) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) return;
  const int32_t wx = buf_write_index(d->x), wy = buf_write_index(d->y), wc = buf_write_index(d->color);
  // Modifying needs aligned buffers: with differing write indices nothing changes and no listener
  // is called.
  if (wx != wy || wy != wc) return;
  // An array not given leaves its buffer as it is.
  if (x) buf_modify(d->x, n, start, x);
  if (y) buf_modify(d->y, n, start, y);
  if (colors) buf_modify(d->color, n, start, colors);
  call_listeners(d);
}

void data_set_get_point(uint32_t handle, int32_t i, float* x, float* y, uint32_t* color) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) return;
  // An index out of range makes each buffer asked report message 140 and yield 0, read as 0.0f for
  // x and y.
  if (x) *x = std::bit_cast<float>(buf_get(d->x, i));
  if (y) *y = std::bit_cast<float>(buf_get(d->y, i));
  if (color) *color = buf_get(d->color, i);
}

void data_set_index_range(uint32_t handle, float x1, float x2, int32_t* first, int32_t* last) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) {
    // An unknown set gives -1 and -1; otherwise the range is the x buffer's, from 0 to count - 1
    // in ring mode.
    if (first) *first = -1;
    if (last) *last = -1;
    return;
  }
  buf_index_range(d->x, x1, x2, first, last);
}

int32_t data_set_capacity(uint32_t handle) {
  data_set_rec* d = data_set_decode(handle);
  return d ? buf_capacity(d->x) : 0;
}

void data_set_set_count(uint32_t handle, int32_t n) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) return;
  // All three buffers have the set's capacity, since a shared buffer must match it, so each clamps
  // n alike.
  buf_set_count(d->x, n);
  buf_set_count(d->y, n);
  buf_set_count(d->color, n);
}

data_set_listener* data_set_new_listener(void* data, void (*callback)(void* data)) {
  // The caller owns the listener; the nodes of a set's list only point at it, so it has to outlive
  // them.
  auto* l = static_cast<data_set_listener*>(calloc(1, sizeof(data_set_listener)));
  if (!l) return nullptr;
  l->data = data;
  l->callback = callback;
  return l;
}

void data_set_free_listener(data_set_listener* listener) { free(listener); }

void data_set_add_listener(uint32_t handle, data_set_listener* listener) {
  data_set_rec* d = data_set_decode(handle);
  if (!d || !listener) return;
  data_set_listener_node* last = nullptr;
  for (data_set_listener_node* n = d->listeners; n; n = n->next) {
    // Listeners are told apart by their data pointer: a second listener with the same data is
    // passed over even if its callback differs.
    if (n->listener->data == listener->data) return;
    last = n;
  }
  auto* node = static_cast<data_set_listener_node*>(calloc(1, sizeof(data_set_listener_node)));
  if (!node) return;
  node->listener = listener;
  node->previous = last;
  if (last) {
    last->next = node;
  } else {
    d->listeners = node;
  }
  ++d->listener_count;
  // The new listener is called at once, so it sees the current contents without waiting for a
  // change.
  if (listener->callback) listener->callback(listener->data);
}

void data_set_remove_listener(uint32_t handle, data_set_listener* listener) {
  data_set_rec* d = data_set_decode(handle);
  if (!d || !listener || !d->listeners) return;
  // Taken once before the loop, so nothing reads listener after a callback has run.
  void* const data = listener->data;
  void (*const callback)(void*) = listener->callback;
  for (data_set_listener_node* n = d->listeners; n;) {
    data_set_listener_node* next = n->next;
    // Every node with this data is unlinked and freed, with the callback run after each removal;
    // the listener itself is not freed.
    if (n->listener->data == data) {
      if (n->previous) {
        n->previous->next = n->next;
      } else {
        d->listeners = n->next;
      }
      if (n->next) n->next->previous = n->previous;
      free(n);
      --d->listener_count;
      if (callback) callback(data);
    }
    n = next;
  }
}

data_set_listener* data_set_find_listener(uint32_t handle, void* data) {
  data_set_rec* d = data_set_decode(handle);
  if (!d) return nullptr;
  for (data_set_listener_node* n = d->listeners; n; n = n->next) {
    // Found by data pointer, the same key add and remove use.
    if (n->listener->data == data) return n->listener;
  }
  return nullptr;
}

void data_set_for_each_listener(void (*fn)(uint32_t handle, data_set_listener* listener)) {
  // Without a table there are no sets; each live slot's handle is rebuilt as the tag ORed with the
  // slot.
  if (!table.made || !fn) return;
  for (int32_t slot = 0; slot < table.size; ++slot) {
    auto* d = static_cast<data_set_rec*>(table.records[slot]);
    if (!d) continue;
    for (data_set_listener_node* n = d->listeners; n;) {
      // next is read before fn runs, so fn may unlink and free the node it is handed.
      data_set_listener_node* next = n->next;
      fn(DATA_SET_HANDLE_TAG | static_cast<uint32_t>(slot), n->listener);
      n = next;
    }
  }
}

void data_set_table_free() {
  if (!table.release()) MSG_ERROR(1, 142, "Free all the data sets before freeing the data set table\n");
}

int32_t data_set_live_count() { return table.live; }

/*
 * Implements typed buffers reached through 32-bit handles from a file-wide handle_table.
 * buf_create makes a zeroed buf_rec, plus its element array in ring mode, or shares a matching
 * record named by the hint and counts the reference; buf_release frees both when the last
 * reference goes. A ring keeps write_index, the next slot to write, and count; the oldest value's
 * slot is derived from the two, so index 0 in get, set and modify is always the oldest held value.
 * The other modes keep one value word, plus a step for monotone sequences, and use count only as a
 * counter capped at capacity.
 */
#include "support/data_set/buffer.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/data_set/handle_table.h"
#include "support/util/msg.h"
#include "support/util/real_to_int.h"

namespace {

// Records of every buffer, reached by handles tagged with BUF_HANDLE_TAG.
handle_table table;

// The largest ring: 16M values, 128 MB of doubles. A capacity from a peer or
// a routine argument beyond it is refused (message 139) rather than tried, so
// one call cannot claim gigabytes.
constexpr int32_t kMaxCapacity = int32_t{1} << 24;

// Reads word i of the caller's array byte by byte, so the array needs no particular alignment and
// may hold floats or ints alike.
uint32_t word_at(const void* values, int32_t i) {
  uint32_t w;
  memcpy(&w, static_cast<const unsigned char*>(values) + static_cast<size_t>(i) * 4, 4);
  return w;
}

// CHAR rings hold one byte per value and the others a 32-bit word; store and load keep to the same
// width.
int32_t element_size(const buf_rec* b) { return b->element_type == BUF_CHAR_DATA ? 1 : 4; }

void store(buf_rec* b, int32_t slot, uint32_t v) {
  if (b->element_type == BUF_CHAR_DATA) {
    static_cast<uint8_t*>(b->data)[slot] = static_cast<uint8_t>(v & 0xFF);
  } else {
    static_cast<uint32_t*>(b->data)[slot] = v;
  }
}

uint32_t load(const buf_rec* b, int32_t slot) {
  if (b->element_type == BUF_CHAR_DATA) return static_cast<const uint8_t*>(b->data)[slot];
  return static_cast<const uint32_t*>(b->data)[slot];
}

bool is_ring(const buf_rec* b) { return b->mode == BUF_BUFFER_TYPE && b->data && b->capacity > 0; }

// The slot count places behind the next write: capacity 4, write_index 1 and count 3 give (1 - 3 +
// 4) % 4 = 2, so the values sit in slots 2, 3, 0. The added capacity keeps the left operand from
// going negative, since count never exceeds capacity.
int32_t oldest_slot(const buf_rec* b) {
  return static_cast<int32_t>((static_cast<int64_t>(b->write_index) - b->count + b->capacity) % b->capacity);
}

// Logical index i, counted from the oldest value and wrapping at capacity.
int32_t slot_of(const buf_rec* b, int32_t i) {
  return static_cast<int32_t>((static_cast<int64_t>(oldest_slot(b)) + i) % b->capacity);
}

// value + step in the buffer's element type; integers wrap as the hardware
// would rather than overflow undefinedly.
uint32_t add_values(int32_t type, uint32_t a, uint32_t b) {
  switch (type) {
    case BUF_CHAR_DATA:
      // CHAR wraps at 8 bits: 250 + 10 gives 4.
      return static_cast<uint32_t>(static_cast<uint8_t>(a + b));
    case BUF_INT_DATA:
      return a + b;
    default:
      // Any other type counts as FLOAT: the words are read as float bits, added, and stored back
      // as bits.
      return std::bit_cast<uint32_t>(std::bit_cast<float>(a) + std::bit_cast<float>(b));
  }
}

uint32_t sub_values(int32_t type, uint32_t a, uint32_t b) {
  switch (type) {
    case BUF_CHAR_DATA:
      return static_cast<uint32_t>(static_cast<uint8_t>(a - b));
    case BUF_INT_DATA:
      return a - b;
    default:
      return std::bit_cast<uint32_t>(std::bit_cast<float>(a) - std::bit_cast<float>(b));
  }
}

double as_double(int32_t type, uint32_t v) {
  switch (type) {
    case BUF_CHAR_DATA:
      // CHAR reads as signed, so a stored 0xFF is -1.
      return static_cast<int8_t>(v & 0xFF);
    case BUF_INT_DATA:
      return static_cast<int32_t>(v);
    default:
      return std::bit_cast<float>(v);
  }
}

}  // namespace

buf_rec* buf_decode(uint32_t handle) { return static_cast<buf_rec*>(table.decode(handle, BUF_HANDLE_TAG)); }

uint32_t buf_create(uint32_t hint, int32_t mode, int32_t element_type, int32_t capacity) {
  // A mode or type outside its enum yields no handle before any table or memory is touched.
  if (mode < BUF_NO_TYPE || mode > BUF_MONOTONE_TYPE) return 0;
  if (element_type < BUF_CHAR_DATA || element_type > BUF_FLOAT_DATA) return 0;
  if (!table.make()) {
    MSG_ERROR(1, 135, "Not enough memory to create a buffer table\n");
    return 0;
  }
  // A hint naming a live buffer of the same mode, type and capacity is shared: the same handle
  // comes back with one more reference and no new record. Any other hint, a mismatched buffer's
  // included, is passed over.
  if (buf_rec* shared = buf_decode(hint)) {
    if (shared->mode == mode && shared->element_type == element_type && shared->capacity == capacity) {
      ++shared->reference_count;
      return hint;
    }
  }
  if (!table.make_room()) {
    MSG_ERROR(1, 135, "Not enough memory to create a buffer table\n");
    return 0;
  }
  const int32_t slot = table.free_slot();
  // calloc leaves count, write_index, value, step, data and user_word at zero, so a new buffer
  // starts empty with value and step 0.
  auto* b = slot < 0 ? nullptr : static_cast<buf_rec*>(calloc(1, sizeof(buf_rec)));
  if (!b) {
    MSG_ERROR(1, 138, "Not enough memory to create a buffer structure\n");
    return 0;
  }
  b->mode = mode;
  b->element_type = element_type;
  b->capacity = capacity;
  b->reference_count = 1;
  if (mode == BUF_BUFFER_TYPE) {
    // A ring of no room (or of more than a byte count can hold) has nowhere
    // to put its values: no handle for it, rather than one naming nothing.
    if (capacity > 0 && capacity <= kMaxCapacity) {
      b->data = calloc(static_cast<size_t>(capacity), static_cast<size_t>(element_size(b)));
    }
    if (!b->data) {
      MSG_ERROR(1, 139, "Not enough memory to create the buffer itself\n");
      free(b);
      return 0;
    }
  }
  return table.hold(slot, b, BUF_HANDLE_TAG);
}

void buf_release(uint32_t handle) {
  buf_rec* b = buf_decode(handle);
  // Only the last reference frees the ring array and the record and gives the slot back; earlier
  // releases only lower the count.
  if (!b || --b->reference_count > 0) return;
  free(b->data);
  free(b);
  table.drop(handle);
}

void buf_set_count(uint32_t handle, int32_t n) {
  buf_rec* b = buf_decode(handle);
  if (!b) return;
  if (n < 0) n = 0;
  // n is clamped to 0..capacity, or to 0 for a negative capacity. In a ring, lowering count drops
  // the oldest values, because the oldest slot follows from write_index and count: capacity 4,
  // write_index 1 and count 3 set to 1 leave only slot 0, the newest.
  b->count = n < b->capacity ? n : (b->capacity < 0 ? 0 : b->capacity);
}

void buf_put(uint32_t handle, uint32_t v) {
  buf_rec* b = buf_decode(handle);
  if (!b) return;
  switch (b->mode) {
    case BUF_BUFFER_TYPE:
      if (!is_ring(b)) return;
      store(b, b->write_index, v);
      // Once full, the ring overwrites its oldest value and count stays at capacity.
      b->write_index = (b->write_index + 1) % b->capacity;
      if (b->count != b->capacity) ++b->count;
      return;
    case BUF_MONOTONE_TYPE:
      // A monotone put defines the step only while count is 1, as the new value minus the stored
      // one: value 10 and put 13 give step 3. At any other count v is ignored and value advances
      // one step, 10 to 13 to 16.
      if (b->count == 1) {
        b->step = sub_values(b->element_type, v, b->value);
      } else {
        b->value = add_values(b->element_type, b->value, b->step);
      }
      return;
    default:
      // Constant and no-type buffers keep only the latest value.
      b->value = v;
      return;
  }
}

void buf_add(uint32_t handle, int32_t n, const void* values) {
  buf_rec* b = buf_decode(handle);
  if (!b || n <= 0 || !values) return;
  if (b->mode == BUF_BUFFER_TYPE) {
    if (!is_ring(b)) return;
    const int32_t cap = b->capacity;
    // An array of a full ring or more keeps only its last capacity words, laid from slot 0 so that
    // the oldest sits at slot 0: capacity 4 and n 6 put words 2 to 5 into slots 0 to 3.
    if (n >= cap) {
      for (int32_t i = 0; i < cap; ++i) store(b, i, word_at(values, n - cap + i));
      b->write_index = 0;
      b->count = cap;
      return;
    }
    // Otherwise the words fill from write_index to the end of the array and wrap to slot 0:
    // capacity 5, write_index 3 and n 4 put words 0 and 1 into slots 3 and 4, words 2 and 3 into
    // slots 0 and 1, and write_index becomes 2.
    const int32_t room = cap - b->write_index;
    const int32_t first = n < room ? n : room;
    for (int32_t i = 0; i < first; ++i) store(b, b->write_index + i, word_at(values, i));
    for (int32_t i = first; i < n; ++i) store(b, i - first, word_at(values, i));
    b->write_index = static_cast<int32_t>((static_cast<int64_t>(b->write_index) + n) % cap);
  } else {
    // The other modes keep only the array's last word as their value.
    b->value = word_at(values, n - 1);
  }
  // count grows by n, capped at capacity, for rings and the other modes alike; for a monotone
  // buffer this is what brings count to the 1 at which buf_put defines the step.
  if (b->count != b->capacity) {
    const int64_t c = static_cast<int64_t>(b->count) + n;
    b->count = static_cast<int32_t>(c < b->capacity ? c : b->capacity);
    if (b->count < 0) b->count = 0;
  }
}

uint32_t buf_get(uint32_t handle, int32_t i) {
  buf_rec* b = buf_decode(handle);
  // A non-ring or empty buffer yields 0 with no message; an index outside the held values reports
  // message 140 and yields 0.
  if (!b || !is_ring(b) || b->count <= 0) return 0;
  if (i < 0 || i >= b->count) {
    MSG_ERROR(1, 140, "Specified index out of buffer's bounds\n");
    return 0;
  }
  return load(b, slot_of(b, i));
}

void buf_set(uint32_t handle, int32_t i, uint32_t value) {
  buf_rec* b = buf_decode(handle);
  if (!b || !is_ring(b) || b->count <= 0) return;
  if (i < 0 || i >= b->count) {
    MSG_ERROR(1, 140, "Specified index out of buffer's bounds\n");
    return;
  }
  store(b, slot_of(b, i), value);
}

void buf_modify(uint32_t handle, int32_t n, int32_t start, const void* values) {
  buf_rec* b = buf_decode(handle);
  if (!b) return;
  // start is checked against count before the ring check, so a non-ring buffer with a start
  // outside its count also reports message 140.
  if (start < 0 || start >= b->count) {
    MSG_ERROR(1, 140, "Specified index out of buffer's bounds\n");
    return;
  }
  if (!is_ring(b) || n <= 0 || !values) return;
  const int32_t cap = b->capacity;
  const int32_t p = slot_of(b, start);
  int32_t from = 0;
  // As in buf_add, an array longer than the ring keeps only its last capacity words; the writes
  // run on around the ring from start's slot, wrapping by capacity rather than by count.
  if (n >= cap) {
    from = n - cap;
    n = cap;
  }
  for (int32_t i = 0; i < n; ++i) store(b, (p + i) % cap, word_at(values, from + i));
}

void buf_set_user_word(uint32_t handle, uint32_t word) {
  if (buf_rec* b = buf_decode(handle)) b->user_word = word;
}

void buf_index_range(uint32_t handle, float x1, float x2, int32_t* first, int32_t* last) {
  buf_rec* b = buf_decode(handle);
  if (!b || !first || !last) return;
  switch (b->mode) {
    // A ring spans its held values, so an empty ring gives first 0 and last -1.
    case BUF_BUFFER_TYPE:
      *first = 0;
      *last = b->count - 1;
      return;
    case BUF_CONSTANT_TYPE:
      *first = 0;
      *last = 0;
      return;
    // A monotone sequence covers x1 to x2 from floor((x1 - value) / step) to ceil((x2 - value) /
    // step), saturated to 32 bits: value 10, step 2, x1 15 and x2 20 give 2 and 5.
    case BUF_MONOTONE_TYPE: {
      const double value = as_double(b->element_type, b->value);
      const double step = as_double(b->element_type, b->step);
      // A sequence that does not advance spans no index range worth dividing by.
      if (step == 0 || std::isnan(step)) {
        *first = 0;
        *last = 0;
        return;
      }
      *first = real_to_int32_saturated(std::floor((x1 - value) / step));
      *last = real_to_int32_saturated(std::ceil((x2 - value) / step));
      return;
    }
    // No-type buffers leave first and last as the caller set them.
    default:
      return;
  }
}

int32_t buf_write_index(uint32_t handle) {
  buf_rec* b = buf_decode(handle);
  // -1 for an unknown handle; a live buffer's write_index never goes below 0.
  return b ? b->write_index : -1;
}

int32_t buf_capacity(uint32_t handle) {
  buf_rec* b = buf_decode(handle);
  return b ? b->capacity : 0;
}

int32_t buf_count(uint32_t handle) {
  buf_rec* b = buf_decode(handle);
  return b ? b->count : 0;
}

uint32_t buf_newest(uint32_t handle) {
  buf_rec* b = buf_decode(handle);
  if (!b || !is_ring(b) || b->count <= 0) return 0;
  // The slot just before write_index, wrapping: write_index 0 with capacity 4 reads slot 3.
  return load(b, (b->write_index + b->capacity - 1) % b->capacity);
}

void buf_table_free() {
  if (!table.release()) MSG_ERROR(1, 136, "Free all the buffers before freeing the buffer table\n");
}

int32_t buf_live_count() { return table.live; }

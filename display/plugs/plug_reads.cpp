// The typed reads and the send that object classes make through their plug
// entries, with the change test behind them and the two reusable result
// buffers of array and text reads.
#include <cstring>
#include <initializer_list>

#include "display/plugs/plug_channels.h"
#include "display/plugs/plugs.h"
#include "support/util/mem.h"

namespace {

// One reusable block for int arrays and one for texts; a result is handed
// out of it when it is free and large enough, else from the allocator.
struct reusable {
  void* block;
  int32_t capacity;  // elements
  bool in_use;
};
reusable int_buffer = {nullptr, 0, false};
reusable text_buffer = {nullptr, 0, false};

// The one read behind every typed read. always: read whatever the change
// test says (the read operations); else only a changed channel is read (the
// get operations). got: the elements read.
int plug_read(Plug_Entry* e, int32_t since, void* destination, int32_t type, int32_t n,
              bool always, int32_t* got) {
  *got = 0;
  if (!e || !e->channel || !kx_plug_channels) return KX_PLUG_NOT_CONNECTED;
  return kx_plug_channels->read(e, since, destination, type, n, always, got);
}

int get(Plug_Entry* e, int32_t since, void* destination, int32_t type, int32_t n) {
  int32_t got;
  return plug_read(e, since, destination, type, n, false, &got);
}

int read_always(Plug_Entry* e, int32_t since, void* destination, int32_t type, int32_t n) {
  int32_t got;
  return plug_read(e, since, destination, type, n, true, &got);
}

// The elements an array or text read takes: the entry's element count,
// never more than the channel's data holds from the bound element.
int32_t whole_count(const Plug_Entry* e) {
  if (!e || e->element_count < 1) return 0;
  if (!e->channel || !kx_plug_channels) return e->element_count;
  return kx_plug_channels->whole_count(e);
}

// count elements of element_size bytes, one more than the entry's elements.
void* take(reusable& buffer, int32_t count, size_t element_size) {
  if (!buffer.in_use && buffer.capacity >= count && buffer.block) {
    buffer.in_use = true;
    return buffer.block;
  }
  return mem_alloc(static_cast<size_t>(count) * element_size);
}

void give_back(reusable& buffer, void* block, int32_t count, size_t element_size) {
  if (!block) return;
  if (block == buffer.block) {
    buffer.in_use = false;
  } else if (!buffer.in_use && count > buffer.capacity) {
    mem_free(buffer.block, static_cast<size_t>(buffer.capacity) * element_size);
    buffer.block = block;
    buffer.capacity = count;
  } else {
    mem_free(block, static_cast<size_t>(count) * element_size);
  }
}

// An array or text of the entry's element count + 1 elements, zeros behind
// what was read (an unread result is empty).
template <typename T>
int whole_read(Plug_Entry* e, int32_t since, T** out, reusable& buffer, int32_t type,
               bool always) {
  const int32_t elements = e && e->element_count > 0 ? e->element_count : 0;
  auto* result = static_cast<T*>(take(buffer, elements + 1, sizeof(T)));
  *out = result;
  if (!result) return KX_PLUG_NOT_CONNECTED;
  int32_t got = 0;
  const int status = plug_read(e, since, result, type, whole_count(e), always, &got);
  if (got < 0) got = 0;
  // Readers of texts take the whole element count, zero bytes included (the
  // plot stream carries float records in them): what the read did not fill
  // is zeros, never what the block held before.
  std::memset(result + got, 0, static_cast<size_t>(elements + 1 - got) * sizeof(T));
  return status;
}

}  // namespace

int KX_plug_get_int(Plug_Entry* entry, int32_t since, int32_t* value) {
  return get(entry, since, value, KX_PLUG_SRC_I32, 1);
}
int KX_plug_get_floats(Plug_Entry* entry, int32_t since, float* values, int32_t n) {
  return get(entry, since, values, KX_PLUG_SRC_F32, n);
}
int KX_plug_get_float(Plug_Entry* entry, int32_t since, float* value) {
  return KX_plug_get_floats(entry, since, value, 1);
}
int KX_plug_get_ints(Plug_Entry* entry, int32_t since, int32_t* values, int32_t n) {
  return get(entry, since, values, KX_PLUG_SRC_I32, n);
}
int KX_plug_read_int(Plug_Entry* entry, int32_t since, int32_t* value) {
  return read_always(entry, since, value, KX_PLUG_SRC_I32, 1);
}
int KX_plug_read_floats(Plug_Entry* entry, int32_t since, float* values, int32_t n) {
  return read_always(entry, since, values, KX_PLUG_SRC_F32, n);
}
int KX_plug_read_float(Plug_Entry* entry, int32_t since, float* value) {
  return KX_plug_read_floats(entry, since, value, 1);
}
int KX_plug_read_ints(Plug_Entry* entry, int32_t since, int32_t* values, int32_t n) {
  return read_always(entry, since, values, KX_PLUG_SRC_I32, n);
}

int KX_plug_get_int_array(Plug_Entry* entry, int32_t since, int32_t** array) {
  return whole_read<int32_t>(entry, since, array, int_buffer, KX_PLUG_SRC_I32, false);
}
int KX_plug_read_int_array(Plug_Entry* entry, int32_t since, int32_t** array) {
  return whole_read<int32_t>(entry, since, array, int_buffer, KX_PLUG_SRC_I32, true);
}
int KX_plug_get_string(Plug_Entry* entry, int32_t since, char** text) {
  return whole_read<char>(entry, since, text, text_buffer, KX_PLUG_SRC_I8, false);
}
int KX_plug_read_string(Plug_Entry* entry, int32_t since, char** text) {
  return whole_read<char>(entry, since, text, text_buffer, KX_PLUG_SRC_I8, true);
}

void KX_plug_free_int_array(int32_t* array, int32_t count) {
  give_back(int_buffer, array, count, sizeof(int32_t));
}
void KX_plug_free_string(char* text, int32_t size) { give_back(text_buffer, text, size, 1); }

void KX_plug_send(Plug_Entry* first, int32_t plug, int32_t source_type, const void* source,
                  int32_t count) {
  Plug_Entry* e = KX_find_plug_entry(&first, plug, nullptr);
  if (!e || !e->channel || !kx_plug_channels) return;
  kx_plug_channels->send(e, source_type, source, count);
}

void KX_reset_plug_buffers_for_tests() {
  for (reusable* b : {&int_buffer, &text_buffer}) {
    const size_t size = b == &int_buffer ? sizeof(int32_t) : 1;
    if (!b->in_use) mem_free(b->block, static_cast<size_t>(b->capacity) * size);
    *b = {nullptr, 0, false};
  }
}

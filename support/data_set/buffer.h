// Typed value buffers reached through 32-bit handles: a ring of the latest
// values, one constant value, an arithmetic sequence, or nothing. Values pass
// as 32-bit words (INT and FLOAT as their bits, CHAR in the low byte).
#pragma once

#include <cstdint>

enum : int32_t {
  BUF_NO_TYPE = 0,
  BUF_BUFFER_TYPE = 1,
  BUF_CONSTANT_TYPE = 2,
  BUF_MONOTONE_TYPE = 3,
};

enum : int32_t {
  BUF_CHAR_DATA = 0,
  BUF_INT_DATA = 1,
  BUF_FLOAT_DATA = 2,
};

constexpr uint32_t BUF_HANDLE_TAG = 0xAD000000u;

struct buf_rec {
  int32_t mode;
  int32_t element_type;
  int32_t capacity;
  int32_t count;
  int32_t write_index;
  int32_t reference_count;
  uint32_t value;  // constant and monotone modes
  uint32_t step;   // monotone mode
  void* data;      // ring mode: capacity elements
  uint32_t user_word;
};

uint32_t buf_create(uint32_t hint, int32_t mode, int32_t element_type, int32_t capacity);
void buf_release(uint32_t handle);
void buf_set_count(uint32_t handle, int32_t n);
void buf_put(uint32_t handle, uint32_t value);
// values: n 32-bit words (read byte-wise, so float arrays may be passed).
void buf_add(uint32_t handle, int32_t n, const void* values);
uint32_t buf_get(uint32_t handle, int32_t i);
void buf_set(uint32_t handle, int32_t i, uint32_t value);
void buf_modify(uint32_t handle, int32_t n, int32_t start, const void* values);
void buf_set_user_word(uint32_t handle, uint32_t word);
void buf_index_range(uint32_t handle, float x1, float x2, int32_t* first, int32_t* last);
int32_t buf_write_index(uint32_t handle);
int32_t buf_capacity(uint32_t handle);
int32_t buf_count(uint32_t handle);
buf_rec* buf_decode(uint32_t handle);
void buf_table_free();
// The newest value of a ring (0 when empty or not a ring).
uint32_t buf_newest(uint32_t handle);

// Data sets: three aligned rings (x and y floats, colour words) of one
// capacity forming a series of points, with listeners told of every change.
#pragma once

#include <cstdint>

constexpr uint32_t DATA_SET_HANDLE_TAG = 0xBC000000u;

struct data_set_listener {
  void* data;
  void (*callback)(void* data);
};

struct data_set_listener_node {
  data_set_listener* listener;
  data_set_listener_node* previous;
  data_set_listener_node* next;
};

struct data_set_rec {
  uint32_t x, y, color;  // buffer handles
  data_set_listener_node* listeners;
  int32_t listener_count;
};

uint32_t data_set_create(uint32_t x_hint, uint32_t y_hint, uint32_t color_hint, int32_t capacity);
void data_set_delete(uint32_t handle);
void data_set_add_point(uint32_t handle, const float* x, const float* y, const uint32_t* color);
void data_set_add_points(uint32_t handle, int32_t n, const float* x, const float* y, const uint32_t* colors);
void data_set_modify_points(uint32_t handle, int32_t n, int32_t start, const float* x, const float* y,
                            const uint32_t* colors);
void data_set_get_point(uint32_t handle, int32_t i, float* x, float* y, uint32_t* color);
void data_set_index_range(uint32_t handle, float x1, float x2, int32_t* first, int32_t* last);
int32_t data_set_capacity(uint32_t handle);
void data_set_set_count(uint32_t handle, int32_t n);
data_set_listener* data_set_new_listener(void* data, void (*callback)(void* data));
void data_set_free_listener(data_set_listener* listener);
void data_set_add_listener(uint32_t handle, data_set_listener* listener);
void data_set_remove_listener(uint32_t handle, data_set_listener* listener);
data_set_listener* data_set_find_listener(uint32_t handle, void* data);
void data_set_for_each_listener(void (*fn)(uint32_t handle, data_set_listener* listener));
data_set_rec* data_set_decode(uint32_t handle);
void data_set_table_free();

// Tests only: the live counts of the two tables.
int32_t buf_live_count();
int32_t data_set_live_count();

// What every part of the remote side reads a block by: its fields in this
// machine's order or the sender's, the row a layout runs and the layout a
// block asks for.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "channels/comm/ar_row.h"

namespace kx_remote {

// The vertex values of a polygon call end where its index, count and
// sub-code fields begin.
constexpr int POLYGON_VALUES_END = 612;

template <typename T>
T get(const uint8_t* b, int at) {
  T v;
  memcpy(&v, b + at, sizeof v);
  return v;
}
template <typename T>
void put(uint8_t* b, int at, T v) {
  memcpy(b + at, &v, sizeof v);
}
inline int32_t get32(const uint8_t* b, int at) { return get<int32_t>(b, at); }
inline int16_t get16(const uint8_t* b, int at) { return get<int16_t>(b, at); }
inline float getf(const uint8_t* b, int at) { return get<float>(b, at); }
inline void put32(uint8_t* b, int at, int32_t v) { put(b, at, v); }
inline void putf(uint8_t* b, int at, float v) { put(b, at, v); }

// A field read in this machine's order from a body that may still be in
// the source's.
int32_t read32(const uint8_t* b, int at, bool foreign);
int16_t read16(const uint8_t* b, int at, bool foreign);

// Swaps width bytes at offset when the whole field lies in the body.
void swap_at(uint8_t* body, int length, int at, int width);

// A text cut to width - 1 bytes and its zero; a null text leaves the field.
void put_text_field(uint8_t* block, int at, int width, const char* text);

// The base name of a frame name: without its last extension and directory.
std::string base_name(const char* text);

// Null until the routines are installed, or for an id no row has.
const ar_row* row_of(int id);
// The layouts of a number, first and count.
const ar_layout* layouts_of(int number, int* count);
// The layout a block asks for: the number's, chosen by its selector.
const ar_layout* layout_for(int number, const uint8_t* block, bool foreign);

// Runs the row's routine as another process's call.
intptr_t run(const ar_row& row, ar_value* args);

// The text field attribute ids of TF_Set_Values and TF_Get_Values.
bool text_id(int32_t id);
bool word_id(int32_t id);

}  // namespace kx_remote

// Flat, id-based queries of the graphics system's font manager and of the
// current renderer's font; the device kind is the current driver index.
#pragma once

#include <cstdint>

struct Kxgl_Font_Manager;

// The graphics system's font manager (null without one) and the device kind
// of its current driver.
Kxgl_Font_Manager* font_manager();
uint32_t font_device_kind();

int32_t font_count();
int32_t font_count_of_fonts();
void font_get_x_offset(int32_t id, uint16_t size, float* x_offset);
float font_current_line_gap();
void font_select(int32_t id, uint16_t size);
int32_t font_find(const char* name);
uint8_t font_get_kind(int32_t id);
void font_current_char_size(float* width, float* height);
void font_char_size(float* width, float* height);
void font_current_cell(int16_t cell[2]);
int32_t font_load_all();
void font_draw_text(float x, float y, const char* text);
void font_draw_text_adv(float* x, float* y, const char* text, uint8_t flag);
int32_t font_text_width(const char* text);
void font_text_extent(int32_t id, uint16_t size, const char* text, int32_t length, float* width, float* height,
                      float* descent);
const char* font_get_name(int32_t id);
bool font_is_scalable(int32_t id);
void font_get_size_metrics(int32_t id, uint16_t size, float* height, float* width);
int32_t font_char_count(int32_t id, uint16_t size);
bool font_is_wide(int32_t id, uint16_t size);
int32_t font_query_one();
int32_t font_query_1024();
void font_noop_1();
void font_noop_2();
void font_noop_3();

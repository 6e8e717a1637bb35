// The generated template of a frame, read in place; the registry link and
// the free list are the runtime's.
#pragma once

#include <cstdint>

#include "graphics/gil/gil.h"

struct frame_instance;
struct help_row;
struct help_page_row;
struct compiled_raster;

using frame_constructor = frame_instance* (*)(frame_instance* block, int32_t kind, int32_t instance);

struct frame_texture_row {
  uint16_t rows[16];
  int16_t texture_index;  // run-time index, -1 until defined
};

struct frame_linestyle_row {
  uint32_t dash_mask;
  float width;
  int16_t linestyle_index;
};

struct frame_font_row {
  const char* name;
  int16_t font_index;
};

// A text style of the frame: the local font indices its texts use, which
// start-up turns into display font indices.
struct frame_text_style {
  int32_t font_count;
  int16_t* fonts;
};

struct frame_template {
  const char* name;
  frame_template* next;  // registry bucket
  frame_instance* free_list;  // linked through the frame node's next_sibling
  uint32_t instance_size;
  frame_constructor constructor;
  int32_t color_count;
  Frame_Color* colors;
  int32_t texture_count;
  frame_texture_row* textures;
  int32_t linestyle_count;
  frame_linestyle_row* linestyles;
  int32_t font_count;
  frame_font_row* fonts;
  int32_t text_style_count;
  frame_text_style* text_styles;
  int32_t raster_count;
  const compiled_raster* rasters;
  int32_t help_count;
  const help_row* help_rows;
  int32_t help_page_count;
  int32_t state_help_count;  // paged rows; negative: no object takes help
  const help_page_row* state_help_rows;
  const char* version;
  int32_t spare2;
};

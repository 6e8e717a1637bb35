// The prototype description the generated application gives the runtime:
// its frame templates and channels, the frames and rasters shown at start,
// and its fonts. Read in place.
#pragma once

#include <cstdint>

#include "graphics/port/font_front.h"

struct frame_template;
struct Chan_Record;

struct KX_raster_row {
  const char* name;
  const char* directory;
};

struct KX_proto_desc {
  int32_t init_frame_count;  // the first that many templates are shown at start
  frame_template* const* frame_templates;  // null-terminated
  Chan_Record* const* channels;  // null-terminated
  int32_t init_raster_count;
  int32_t raster_count;
  const KX_raster_row* rasters;
  int32_t font_count;  // rows after row 0
  const KX_font_row* fonts;  // row 0 names the default font and is not read
};

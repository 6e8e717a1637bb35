// Enhanced and Windows metafiles: telling them apart, their frame, and
// playing their records into a device context. Shape, path, clip, object and
// mapping records are played; text, curves, arcs, hatches and raster codes
// other than a plain copy are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

enum gdi_metafile_kind { GDI_METAFILE_NONE, GDI_METAFILE_ENHANCED, GDI_METAFILE_WINDOWS, GDI_METAFILE_PLACEABLE };

// What a metafile's header tells: its kind, its frame in hundredths of a
// millimetre, and for a placeable one its bounding box in its own units.
struct gdi_metafile_info {
  gdi_metafile_kind kind = GDI_METAFILE_NONE;
  gdi_rect frame{};
  gdi_rect box{};  // placeable bounding box; for an enhanced one its bounds
  // The reference device of an enhanced metafile: pixels and millimetres.
  int32_t device_width = 0, device_height = 0, device_mm_width = 0, device_mm_height = 0;
};

// The frame a Windows metafile without placeable header is given.
constexpr int GDI_METAFILE_PLAIN_EXTENT = 1000;

// Reads the header of a metafile held whole in memory. False for bytes that
// are none of the three kinds, or a placeable header of 0 units per inch.
bool gdi_metafile_identify(const uint8_t* data, size_t size, gdi_metafile_info* info);

// What playing produces, in device pixels: the player keeps the mapping,
// the objects, the saved states and the path itself, and hands on shapes.
struct gdi_metafile_pen {
  bool null = false;
  int32_t width = 1;  // device pixels
  uint32_t style = 0;  // end cap and join bits
  gdi_color color = 0;
};
struct gdi_metafile_brush {
  bool null = false;
  gdi_color color = 0xFFFFFF;
};
// One figure of a path or polygon set.
struct gdi_metafile_figure {
  std::vector<gdi_point> points;
  bool closed = false;
};
class gdi_metafile_target {
 public:
  virtual ~gdi_metafile_target() = default;
  // Fills (with a brush not null) and outlines (with a pen not null) the
  // figures under the polygon fill mode; open figures are only outlined.
  virtual void shape(const std::vector<gdi_metafile_figure>& figures, const gdi_metafile_pen& pen,
                     const gdi_metafile_brush& brush, bool fill, bool stroke, int fill_mode) = 0;
  // Clips to the rectangle from now on; null: no clip.
  virtual void clip(const gdi_rect* rect) = 0;
  virtual void background(int mode, gdi_color color) = 0;
  // A 32-bit top-down picture scaled into the rectangle (negative sizes
  // mirror).
  virtual void picture(int x, int y, int width, int height, int pic_width, int pic_height,
                       const std::vector<uint32_t>& pixels) = 0;
};

// Plays the records of `data` (of the kind `info` tells) so that its frame
// lands on `dest`. False when the records stop before their end record
// because one lies about its size; what came before is drawn.
bool gdi_metafile_play_to(gdi_metafile_target& target, const uint8_t* data, size_t size,
                          const gdi_metafile_info& info, const gdi_rect& dest);

// Plays into a device context through the drawing layer.
bool gdi_metafile_play(gdi_dc* dc, const uint8_t* data, size_t size, const gdi_metafile_info& info,
                       const gdi_rect& dest);

// The most pixels a picture inside a metafile may have; a larger one is
// passed over rather than allocated.
constexpr uint64_t GDI_METAFILE_MAX_PICTURE = uint64_t{1} << 24;

// Enhanced and Windows metafiles: telling them apart, their frame, and
// playing their records into a device context: shapes, arcs, curves, paths,
// world transforms, clipping, regions, pens with their dashes, solid, hatched
// and pattern brushes, the binary and ternary raster operations, pictures
// (packed, masked, run-length and palette-relative too) and text.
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
  // A dashed pen: on, off, on, ... in device pixels.
  int32_t dash_count = 0;
  uint32_t dashes[GDI_MAX_DASHES] = {};
};
// The six hatches of a hatched brush, drawn as 8 x 8 patterns aligned to the
// device origin.
enum gdi_metafile_hatch {
  GDI_HATCH_NONE = -1,
  GDI_HS_HORIZONTAL = 0,
  GDI_HS_VERTICAL,
  GDI_HS_FDIAGONAL,
  GDI_HS_BDIAGONAL,
  GDI_HS_CROSS,
  GDI_HS_DIAGCROSS,
};
struct gdi_metafile_brush {
  bool null = false;
  gdi_color color = 0xFFFFFF;
  int hatch = GDI_HATCH_NONE;
  // A pattern brush: 0x00RRGGBB pixels, top-down, repeated from the device
  // origin.
  int32_t pattern_width = 0, pattern_height = 0;
  std::vector<uint32_t> pattern;
  bool solid() const { return hatch == GDI_HATCH_NONE && pattern.empty(); }
};
// Binary raster operations for pens and fills (1 black ... 13 copy pen ...
// 16 white).
constexpr int GDI_R2_COPYPEN = 13;
// Text alignment bits.
enum : uint32_t {
  GDI_TA_UPDATECP = 1,
  GDI_TA_RIGHT = 2,
  GDI_TA_CENTER = 6,
  GDI_TA_HORIZONTAL_MASK = 6,
  GDI_TA_BOTTOM = 8,
  GDI_TA_BASELINE = 24,
  GDI_TA_VERTICAL_MASK = 24,
};
enum : uint32_t { GDI_ETO_OPAQUE = 2, GDI_ETO_CLIPPED = 4 };
// One run of text in device pixels.
struct gdi_metafile_text {
  gdi_point at{};                // the reference point the alignment places
  std::vector<uint32_t> chars;   // code points
  std::vector<int32_t> dx;       // advance of each character, or empty
  int32_t height = 0;            // < 0: character height, > 0: cell height
  int32_t weight = 400;
  bool italic = false;
  int32_t escapement = 0;        // tenths of a degree, counterclockwise
  uint32_t align = 0;
  gdi_color color = 0;
  uint32_t options = 0;          // opaque and clipped
  gdi_rect rect{};               // for those options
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
  // The binary raster operation of pens and fills from now on.
  virtual void raster_op(int rop2) = 0;
  // A 32-bit top-down picture scaled into the rectangle (negative sizes
  // mirror), combined with the destination and the brush by the ternary
  // raster code `rop`; no pixels (sizes 0): the code uses no source.
  virtual void picture(int x, int y, int width, int height, int pic_width, int pic_height,
                       const std::vector<uint32_t>& pixels, uint32_t rop, const gdi_metafile_brush& brush) = 0;
  // Draws text; returns how far it moves the pen position along x in device
  // pixels: its advance when left-aligned, back by it when right-aligned,
  // none when centred.
  virtual int text(const gdi_metafile_text& text) = 0;
};

// Plays the records of `data` (of the kind `info` tells) so that its frame
// lands on `dest`. False when the records stop before their end record
// because one lies about its size; what came before is drawn.
bool gdi_metafile_play_to(gdi_metafile_target& target, const uint8_t* data, size_t size,
                          const gdi_metafile_info& info, const gdi_rect& dest);

// Plays into a device context through the drawing layer.
bool gdi_metafile_play(gdi_dc* dc, const uint8_t* data, size_t size, const gdi_metafile_info& info,
                       const gdi_rect& dest);

// Text through FreeType, one face standing in for every face name: the file
// named by KIVO_METAFILE_FONT, else DejaVu Sans (its bold file beside it for
// heavy weights). `fonts` holds the faces opened for one playing, made on
// first use; free them with gdi_metafile_fonts_free. Returns what
// gdi_metafile_target::text returns; without a font file nothing is drawn
// and that is said once per playing through the report hook.
struct gdi_metafile_fonts;
int gdi_metafile_draw_text(gdi_dc* dc, const gdi_metafile_text& text, int bk_mode, gdi_color bk_color,
                           gdi_metafile_fonts** fonts);
void gdi_metafile_fonts_free(gdi_metafile_fonts* fonts);

// Where the player and the drawing report what they leave out (a font file
// missing): the program's error printing, which lies above this layer; the
// standard error stream while none is installed.
struct kx_metafile_reports_service {
  void (*report)(const char* text);
};
extern const kx_metafile_reports_service* kx_metafile_reports;
void gdi_metafile_report(const char* text);

// The most pixels a picture inside a metafile may have; a larger one is
// passed over rather than allocated.
constexpr uint64_t GDI_METAFILE_MAX_PICTURE = uint64_t{1} << 24;

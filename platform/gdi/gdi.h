// The 2-D drawing layer: device contexts, pens, brushes, bitmaps, regions,
// palettes and cursors with the integer pixel rules of the classic Windows
// graphics device interface, drawn with antialiasing off.
//
// Coordinates are device pixels, origin top-left, y growing down. A rectangle
// given as (left, top, right, bottom) excludes its right and bottom edges. A
// colour is 0x00BBGGRR; a top byte of 1 makes the low 16 bits an index into
// the palette selected in the device context (palette-index colours).
//
// Every call accepts null objects, zero or negative sizes and empty point
// lists and then does nothing and returns its neutral value (false, 0, null).
#pragma once

#include <cstddef>
#include <cstdint>

using gdi_color = uint32_t;

constexpr gdi_color gdi_rgb(int r, int g, int b) {
  return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
}
constexpr gdi_color gdi_palette_index(int index) { return 0x01000000u | uint32_t(index & 0xFFFF); }
constexpr int gdi_red(gdi_color c) { return int(c & 0xFF); }
constexpr int gdi_green(gdi_color c) { return int(c >> 8 & 0xFF); }
constexpr int gdi_blue(gdi_color c) { return int(c >> 16 & 0xFF); }

struct gdi_point {
  int32_t x, y;
};
struct gdi_rect {
  int32_t left, top, right, bottom;
};

// ---------------------------------------------------------------------------
// Objects. Every drawing object starts with this header; the layer owns the
// records, callers only keep pointers and read the public fields.

enum gdi_kind : uint8_t { GDI_PEN = 1, GDI_BRUSH, GDI_BITMAP, GDI_PALETTE, GDI_REGION };

struct gdi_object {
  gdi_kind kind;
  bool stock;       // never deleted
  bool deleted;     // delete was asked while still selected somewhere
  int32_t selected; // how many device contexts hold it
};

// Pen style word: a line kind, an end cap, a join and the pen type.
enum : uint32_t {
  GDI_PS_SOLID = 0,
  GDI_PS_NULL = 5,
  GDI_PS_USERSTYLE = 7,
  GDI_PS_STYLE_MASK = 0xF,
  GDI_PS_ENDCAP_ROUND = 0,
  GDI_PS_ENDCAP_SQUARE = 0x100,
  GDI_PS_ENDCAP_FLAT = 0x200,
  GDI_PS_ENDCAP_MASK = 0xF00,
  GDI_PS_JOIN_ROUND = 0,
  GDI_PS_JOIN_BEVEL = 0x1000,
  GDI_PS_JOIN_MITER = 0x2000,
  GDI_PS_JOIN_MASK = 0xF000,
  GDI_PS_COSMETIC = 0,
  GDI_PS_GEOMETRIC = 0x10000,
};
constexpr int GDI_MAX_DASHES = 16;

struct gdi_pen : gdi_object {
  uint32_t style;
  int32_t width;
  gdi_color color;
  int32_t dash_count;
  uint32_t dashes[GDI_MAX_DASHES];  // on, off, on, ... in pixels
};

struct gdi_brush : gdi_object {
  gdi_color color;
  bool null_brush;
};

struct gdi_bitmap : gdi_object {
  int32_t width, height;
  int32_t bits_per_pixel;  // 1 (monochrome: black 0, white 1) or 32 (colour)
  // Pixels: colour bitmaps hold 0x00RRGGBB words, monochrome ones one byte per
  // pixel, 0x00 black and 0xFF white. Rows top-down, `stride` bytes apart.
  uint8_t* data;
  int32_t stride;
  void* surface;              // the drawing surface behind the pixels
  void* context;              // its cached drawing context, made on first use
  uint32_t context_clip;      // serial of the clip the context holds
  // The context holds only these rectangles of that clip (context_part).
  bool context_part;
  int32_t context_part_count;
  gdi_rect context_part_rects[8];
  struct gdi_dc* selected_in; // memory device context holding it, if any
  // A bitmap over a window's own memory (gdi_create_window_bitmap): the
  // window's buffer, and the window memory's epoch it was last found at.
  struct gdi_window_buffer* window_buffer;
  uint32_t window_epoch;
  // Whether the vector library drew since its drawing was last flushed, and
  // where pixels changed behind its back since it last looked: it is told
  // only before it draws again, not at every change.
  bool cairo_drew;
  gdi_rect cairo_stale;
  // A fill left until the pixels are next used (gdi_pat_blt_later): where,
  // and with what pixel.
  void* pending_fill;
  uint32_t pending_pixel;
};

struct gdi_palette_entry {
  uint8_t red, green, blue, flags;
};
struct gdi_palette : gdi_object {
  int32_t count;
  gdi_palette_entry* entries;
};

struct gdi_region : gdi_object {
  void* data;  // the set of rectangles
};

// Stock objects: shared, never deleted.
enum gdi_stock {
  GDI_WHITE_BRUSH,
  GDI_BLACK_BRUSH,
  GDI_NULL_BRUSH,
  GDI_BLACK_PEN,
  GDI_WHITE_PEN,
  GDI_NULL_PEN,
  GDI_DEFAULT_PALETTE,
  GDI_DEFAULT_BITMAP,  // the 1 x 1 monochrome bitmap a new memory context holds
};
gdi_object* gdi_get_stock_object(gdi_stock which);

// Deleting an object that is still selected in a device context takes effect
// when the last context lets go of it. Stock objects are never deleted.
bool gdi_delete_object(gdi_object* object);

// ExtCreatePen: a cosmetic pen must have width 1; a geometric pen of width 0
// draws one pixel wide. A user style needs 1 to 16 dash lengths, not all 0.
gdi_pen* gdi_create_pen(uint32_t style, int width, gdi_color color, int dash_count,
                        const uint32_t* dashes);
gdi_brush* gdi_create_solid_brush(gdi_color color);

// ---------------------------------------------------------------------------
// Screen and windows.

struct gdi_screen {
  int32_t width, height;
  int32_t bits_per_pixel;
  int32_t dpi;
};
// Until set, the screen is taken from the video system when it runs, else it
// is 1024 x 768, 24 bits, 96 dpi.
void gdi_set_screen(const gdi_screen* screen);  // null: forget
gdi_screen gdi_get_screen();

// How window device contexts reach a window (a win_window of the window
// layer unless other hooks are set): its client size, and showing the pixels
// drawn into the window's buffer.
struct gdi_window_hooks {
  bool (*client_size)(void* window, int* width, int* height);
  void (*present)(void* window, const gdi_bitmap* pixels, const gdi_rect* changed);
  // Optional: the memory the window shows from (32-bit 0x00RRGGBB rows),
  // which the window's contexts then draw in, so that showing a change
  // copies nothing. Asked again before each use: a resize replaces it.
  bool (*memory)(void* window, uint8_t** data, int* width, int* height, int* stride);
  // Optional, with `memory`: a count that changes whenever any window's
  // memory may have moved. Without it no bitmap lies over a window's memory.
  uint32_t (*memory_epoch)();
};
void gdi_set_window_hooks(const gdi_window_hooks* hooks);  // null: the window layer's
// The pixels of a window's buffer (null when no context has it).
const gdi_bitmap* gdi_window_pixels(void* window);
// A bitmap of `width` x `height` for a memory context that lies over the
// memory of the window of `window_dc`, so that copying it to that context at
// the same place only shows it. Null when the window lends no memory of that
// size, or another bitmap lies over it already: a bitmap of its own serves
// then. The bitmap gets memory of its own, with its pixels, as soon as the
// window's context is drawn in or read, or goes; when the window moves its
// memory (a resize), the bitmap follows and what it held is lost.
gdi_bitmap* gdi_create_window_bitmap(gdi_dc* window_dc, int width, int height);

enum gdi_metric { GDI_SM_CXSCREEN, GDI_SM_CYSCREEN, GDI_SM_CXCURSOR, GDI_SM_CYCURSOR };
int gdi_get_system_metric(gdi_metric which);

enum gdi_cap {
  GDI_CAP_HORZSIZE,  // millimetres
  GDI_CAP_VERTSIZE,
  GDI_CAP_HORZRES,  // pixels
  GDI_CAP_VERTRES,
  GDI_CAP_BITSPIXEL,
  GDI_CAP_PLANES,
  GDI_CAP_NUMCOLORS,
  GDI_CAP_LOGPIXELSX,
  GDI_CAP_LOGPIXELSY,
  GDI_CAP_SIZEPALETTE,
  GDI_CAP_RASTERCAPS,
};
constexpr int GDI_RC_PALETTE = 0x100;
int gdi_get_device_caps(struct gdi_dc* dc, gdi_cap which);

// Mapping modes convert logical to device units in gdi_lp_to_dp; drawing
// itself always takes device pixels.
enum gdi_map_mode {
  GDI_MM_TEXT = 1,
  GDI_MM_LOMETRIC,   // 0.1 mm, y up
  GDI_MM_HIMETRIC,   // 0.01 mm, y up
  GDI_MM_LOENGLISH,  // 0.01 inch, y up
  GDI_MM_HIENGLISH,  // 0.001 inch, y up
};
int gdi_set_map_mode(struct gdi_dc* dc, int mode);  // previous mode, 0 refused
bool gdi_lp_to_dp(struct gdi_dc* dc, gdi_point* points, int count);

// ---------------------------------------------------------------------------
// Device contexts.

struct gdi_dc;

// A window's device context draws into the window's buffer and shows each
// change; a null window gives the screen's context, which measures but draws
// nothing.
gdi_dc* gdi_get_dc(void* window);
bool gdi_release_dc(void* window, gdi_dc* dc);
// A memory context starts with the 1 x 1 monochrome stock bitmap.
gdi_dc* gdi_create_compatible_dc(gdi_dc* like);
bool gdi_delete_dc(gdi_dc* dc);

// Selecting returns the object of the same kind that was selected before, or
// null when refused (a bitmap only into a memory context, and into one at a
// time; regions go through gdi_select_clip_region).
gdi_object* gdi_select_object(gdi_dc* dc, gdi_object* object);
template <typename T>
T* gdi_select(gdi_dc* dc, T* object) {
  return static_cast<T*>(gdi_select_object(dc, object));
}
gdi_bitmap* gdi_current_bitmap(gdi_dc* dc);

enum { GDI_TRANSPARENT = 1, GDI_OPAQUE = 2 };
enum { GDI_ALTERNATE = 1, GDI_WINDING = 2 };  // polygon fill modes
enum { GDI_BLACKONWHITE = 1, GDI_WHITEONBLACK, GDI_COLORONCOLOR, GDI_HALFTONE };
// Each returns the previous value, 0 when refused.
int gdi_set_bk_mode(gdi_dc* dc, int mode);
gdi_color gdi_set_text_color(gdi_dc* dc, gdi_color color);
gdi_color gdi_set_bk_color(gdi_dc* dc, gdi_color color);
int gdi_set_stretch_mode(gdi_dc* dc, int mode);  // every mode samples the nearest pixel
int gdi_set_poly_fill_mode(gdi_dc* dc, int mode);
uint32_t gdi_set_text_align(gdi_dc* dc, uint32_t align);  // kept for text output
gdi_color gdi_get_text_color(gdi_dc* dc);
gdi_color gdi_get_bk_color(gdi_dc* dc);
bool gdi_flush();

// ---------------------------------------------------------------------------
// Palettes (emulated: surfaces stay 32-bit; a palette only turns
// palette-index colours into colours when they are drawn).

constexpr uint8_t GDI_PC_NOCOLLAPSE = 4;
gdi_palette* gdi_create_palette(const gdi_palette_entry* entries, int count);
int gdi_set_palette_entries(gdi_palette* palette, int first, int count,
                            const gdi_palette_entry* entries);  // entries set
gdi_palette* gdi_select_palette(gdi_dc* dc, gdi_palette* palette, bool background);
int gdi_realize_palette(gdi_dc* dc);  // entries mapped

// ---------------------------------------------------------------------------
// Bitmaps and device-independent bitmaps.

// The 40-byte information header of a device-independent bitmap. A positive
// height stores rows bottom-up, a negative one top-down.
struct gdi_dib_header {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bit_count;
  uint32_t compression;  // 0: plain pixels
  uint32_t size_image;
  int32_t x_pels_per_meter;
  int32_t y_pels_per_meter;
  uint32_t clr_used;
  uint32_t clr_important;
};
static_assert(sizeof(gdi_dib_header) == 40);
struct gdi_rgb_quad {
  uint8_t blue, green, red, reserved;
};
constexpr int gdi_dib_stride(int width, int bit_count) { return ((width * bit_count + 31) / 32) * 4; }

// A colour bitmap of the screen's format.
gdi_bitmap* gdi_create_compatible_bitmap(gdi_dc* dc, int width, int height);
// A monochrome bitmap from rows of bits padded to 16-bit words, the bytes of
// a row in memory order and the most significant bit of each byte leftmost;
// 1 is white. Null bits leave it black. Only 1 bit per pixel is offered.
gdi_bitmap* gdi_create_bitmap(int width, int height, int bits_per_pixel, const void* bits);
// CreateDIBitmap: a colour bitmap of the header's size, initialised from the
// pixels when they are given (1, 24 or 32 bits per pixel; 1-bit pixels are
// looked up in `colors`, black and white when null).
gdi_bitmap* gdi_create_dib_bitmap(gdi_dc* dc, const gdi_dib_header* header, const void* bits,
                                  size_t bits_size, const gdi_rgb_quad* colors);
// Width, height and bits per pixel (GetObject).
bool gdi_get_bitmap_size(const gdi_bitmap* bitmap, int* width, int* height, int* bits_per_pixel);

// SetDIBits / GetDIBits for rows [first, first + count) counted from the
// bottom of a bottom-up DIB (from the top of a top-down one). Formats: 24-bit
// BGR, 32-bit BGR with a zero fourth byte, and 1-bit with a two-colour table.
// gdi_get_dib_bits with null bits only
// fills in the header's image size (and the colour table when asked); it
// returns the number of rows copied, or for the query 1, and 0 when refused.
int gdi_set_dib_bits(gdi_dc* dc, gdi_bitmap* bitmap, int first, int count, const void* bits,
                     size_t bits_size, const gdi_dib_header* header, const gdi_rgb_quad* colors);
int gdi_get_dib_bits(gdi_dc* dc, gdi_bitmap* bitmap, int first, int count, void* bits,
                     size_t bits_size, gdi_dib_header* header, gdi_rgb_quad* colors);

// ---------------------------------------------------------------------------
// Raster operations. Only these are carried out; any other code is refused.
// Copying a monochrome source onto colour maps 0 (black) to the text colour
// and 1 (white) to the background colour; copying colour onto monochrome
// gives white where the source has the background colour, else black;
// monochrome onto monochrome copies the bits.

enum : uint32_t {
  GDI_BLACKNESS = 0x00000042,
  GDI_PATCOPY = 0x00F00021,
  GDI_SRCCOPY = 0x00CC0020,
  GDI_SRCPAINT = 0x00EE0086,   // destination OR source
  GDI_MASK_COPY_OR_PAINT = 0xEECC0020,  // mask 1: copy, mask 0: OR
};

bool gdi_pat_blt(gdi_dc* dc, int x, int y, int width, int height, uint32_t rop);
// A PATCOPY fill of a memory context's colour bitmap that is left until its
// pixels are next drawn in or read; a picture shown first that sets every
// pixel of its box takes that part of it away (a clear that the first
// drawing covers costs nothing). Any other context fills at once.
bool gdi_pat_blt_later(gdi_dc* dc, int x, int y, int width, int height);
bool gdi_bit_blt(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy,
                 uint32_t rop);
// A monochrome mask selects per pixel between the high (mask 0) and low
// (mask 1) operation of a four-operand code.
bool gdi_mask_blt(gdi_dc* dst, int x, int y, int width, int height, gdi_dc* src, int sx, int sy,
                  gdi_bitmap* mask, int mx, int my, uint32_t rop4);
// Maps the source rectangle onto the parallelogram whose upper-left,
// upper-right and lower-left corners are points[0..2] (rotation, scaling and
// shear); with a mask only pixels whose mask bit is 1 are copied.
bool gdi_plg_blt(gdi_dc* dst, const gdi_point points[3], gdi_dc* src, int sx, int sy, int width,
                 int height, gdi_bitmap* mask, int mx, int my);
// Draws a DIB scaled into (x, y, width, height); the source rectangle's y is
// counted from the bottom of a bottom-up DIB. Returns the rows drawn.
int gdi_stretch_dib_bits(gdi_dc* dc, int x, int y, int width, int height, int sx, int sy,
                         int src_width, int src_height, const void* bits, size_t bits_size,
                         const gdi_dib_header* header, const gdi_rgb_quad* colors, uint32_t rop);

// ---------------------------------------------------------------------------
// Lines, paths and pixels.

bool gdi_move_to(gdi_dc* dc, int x, int y, gdi_point* previous);
bool gdi_line_to(gdi_dc* dc, int x, int y);
bool gdi_polyline(gdi_dc* dc, const gdi_point* points, int count);
bool gdi_polyline_to(gdi_dc* dc, const gdi_point* points, int count);
// Between begin and end the line calls above build the path instead of
// drawing. A filled path includes its outline's pixels.
bool gdi_begin_path(gdi_dc* dc);
bool gdi_close_figure(gdi_dc* dc);
bool gdi_end_path(gdi_dc* dc);
bool gdi_fill_path(gdi_dc* dc);    // with the polygon fill mode (alternate by default)
bool gdi_stroke_path(gdi_dc* dc);  // with the selected pen
// SetPixel: returns the colour set, or 0xFFFFFFFF outside the clip or bitmap.
gdi_color gdi_set_pixel(gdi_dc* dc, int x, int y, gdi_color color);
gdi_color gdi_get_pixel(gdi_dc* dc, int x, int y);  // 0xFFFFFFFF outside
constexpr gdi_color GDI_CLR_INVALID = 0xFFFFFFFF;

// ---------------------------------------------------------------------------
// Regions.

enum { GDI_REGION_ERROR = 0, GDI_NULLREGION = 1, GDI_SIMPLEREGION = 2, GDI_COMPLEXREGION = 3 };
enum { GDI_RGN_AND = 1, GDI_RGN_OR, GDI_RGN_XOR, GDI_RGN_DIFF, GDI_RGN_COPY };

gdi_region* gdi_create_rect_region(int left, int top, int right, int bottom);
// A pixel belongs to a polygon region when its centre lies inside.
gdi_region* gdi_create_polygon_region(const gdi_point* points, int count, int fill_mode);
int gdi_combine_region(gdi_region* dst, gdi_region* a, gdi_region* b, int mode);
int gdi_get_region_box(gdi_region* region, gdi_rect* box);
bool gdi_region_contains(gdi_region* region, int x, int y);
// The context keeps its own copy; null removes clipping. Returns the kind of
// the new clip region.
int gdi_select_clip_region(gdi_dc* dc, gdi_region* region);
// A clip region that narrows a drawing to a part of it must give, inside
// that part, the very pixels of the drawing clipped to `whole` alone (null:
// not clipped): wide lines are then shaped as under `whole` and only set
// inside the clip. Selecting a clip region ends it.
void gdi_clip_to_part(gdi_dc* dc, const gdi_rect* whole);

// ---------------------------------------------------------------------------
// Cursors.

struct gdi_cursor;
enum gdi_system_cursor { GDI_CURSOR_ARROW };

gdi_cursor* gdi_load_system_cursor(gdi_system_cursor which);
// GetIconInfo: the hot spot and new copies of the monochrome mask (and of the
// colour image; the caller deletes both).
bool gdi_get_cursor_info(gdi_cursor* cursor, int* hot_x, int* hot_y, gdi_bitmap** mask,
                         gdi_bitmap** color);
// CreateIconIndirect: where the mask is 1 and the colour black the screen
// shows through; where the mask is 0 the pixel has the colour image's colour.
gdi_cursor* gdi_create_cursor(int hot_x, int hot_y, gdi_bitmap* mask, gdi_bitmap* color);
gdi_cursor* gdi_set_cursor(gdi_cursor* cursor);  // previous cursor
gdi_cursor* gdi_get_cursor();
bool gdi_destroy_cursor(gdi_cursor* cursor);
// The cursor as 0xAARRGGBB pixels, top-down.
const uint32_t* gdi_cursor_image(const gdi_cursor* cursor, int* width, int* height);
// Whether the video system shows this cursor over its windows now (never
// without a video system, nor under one that has no cursors).
bool gdi_cursor_on_screen(const gdi_cursor* cursor);

// The PostScript driver: its "device" is an Encapsulated PostScript file of
// one page. The driver holds the page geometry and the fit of the drawing to
// the page; its front surface owns the file and writes the document's
// comments, the copied prolog, the page set-up and the trailer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/surface.h"

struct Kxgl_Driver_List;
struct Kxgl_Display_Colors;
struct Kxgl_Settings;
struct Kxgl_Renderer;

struct Ps_Driver : Kxgl_Driver {
  bool (*get_page_size)(Ps_Driver* driver, int32_t* width, int32_t* height);
  void (*fit_scale)(Ps_Driver* driver, Kxgl_Renderer* renderer, int32_t width, int32_t height);
  const char* file_name;  // not owned: the print routine's
  Kxgl_Font_Map* font_map;
};

struct Ps_Surface : Kxgl_Surface {
  FILE* file;  // kind 1 only
  // Pattern surfaces (kind 6): the expanded stipple, 1 bit a point.
  uint32_t* bits;
  int32_t bits_width, bits_height;
};

// Paper kinds, and the margin of half an inch on each side of the page.
constexpr int32_t PS_PAPER_KINDS = 6;
constexpr int32_t PS_MARGIN = 36;

// The driver factory of the PostScript back-end.
Kxgl_Driver* ps_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings);
void ps_driver_destroy(Kxgl_Object* driver);
// The driver, or null when `driver` is not a PostScript driver.
Ps_Driver* ps_driver_of(Kxgl_Driver* driver);
// Printable width and height in points; false for a paper kind or
// orientation outside the tables (the outputs are left as they were).
bool ps_driver_get_page_size(Ps_Driver* driver, int32_t* width, int32_t* height);
// Gives the renderer's state its page offsets and scale for a drawing of
// width x height pixels: settings 51 to 53, a scale of 0 fitting the page.
void ps_driver_fit_scale(Ps_Driver* driver, Kxgl_Renderer* renderer, int32_t width, int32_t height);

Kxgl_Surface* ps_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare);
Ps_Surface* ps_surface_of(Kxgl_Surface* surface);
void ps_surface_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flag);
void ps_surface_destroy(Kxgl_Object* surface);
void ps_surface_copy_to(Kxgl_Surface* surface, Kxgl_Surface* source, Kxgl_Renderer* renderer);
void ps_surface_end_page(Kxgl_Surface* surface);
// The file of a surface that has one (the EPS surface), else null.
FILE* ps_surface_file(Kxgl_Surface* surface);

// The pieces of the file. The box is the page's marks in points:
// llx lly urx ury.
void ps_write_header(FILE* file, const char* title, const int32_t box[4]);
bool ps_copy_prolog(FILE* file);
void ps_write_frame(FILE* file, int32_t height, int32_t width);
// The bounding box of the page's marks for these settings, false when the
// page size is unknown.
bool ps_page_box(Kxgl_Settings* settings, int32_t box[4]);

// A text stream onto a file that ends every line with CR LF (a lone LF
// becomes CR LF, a lone CR is dropped) and keeps every line within 255
// characters: a longer one is broken at its last space, a comment line
// going on as "%%+" (DSC) or "%" comment. Null when the file cannot be
// created.
FILE* ps_open_stream(const char* path);
constexpr int32_t PS_LINE_MAX = 255;

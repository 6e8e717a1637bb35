// OpenGL surfaces: the window's drawable and its pixel format, the layer
// surfaces that hold rendering contexts, the texture surfaces of fill
// patterns, a cache of display-list blocks per font, clearing, saving the
// back buffer as BMP, and the switch between the normal renderers and the
// direct one.
#pragma once

#include <cstdint>

#include "graphics/kxgl/surface.h"
#include "platform/gl/gl_context.h"

struct Kxgl_Font;

struct Ogl_List_Entry {
  Kxgl_Font* key;
  uint32_t base;  // first of a block of 256 display lists
};

struct Ogl_List_Cache {
  Ogl_List_Entry* entries;
  int32_t count;
  int32_t capacity;
};

struct Ogl_List_Surface : Kxgl_Surface {
  uint32_t (*get_font_lists)(Ogl_List_Surface* surface, Kxgl_Font* key);
  uint32_t (*make_font_lists)(Ogl_List_Surface* surface, Kxgl_Font* key);
  Ogl_List_Cache cache;
  void (*cache_free)(Ogl_List_Cache* cache);
  bool (*cache_add)(Ogl_List_Cache* cache, const Ogl_List_Entry* entry);
  uint32_t (*cache_find)(Ogl_List_Cache* cache, Kxgl_Font* key);
};

struct Ogl_Tile {
  uint32_t name;
  float t_extent;
  float s_extent;
};

struct Ogl_Tile_Set {
  int32_t across, down;
  int32_t tile_width, tile_height;
  Ogl_Tile** tiles;  // across x down, row by row
  uint8_t* flipped;  // the pattern's rows bottom-up, made on first use
};

struct Ogl_Surface : Ogl_List_Surface {
  Ogl_Tile_Set* tiles;         // texture surfaces only
  glp_drawable* drawable;      // the window's (front surface only)
  int32_t pixel_format;        // front surface only
  glp_pixel_format format;     // front surface only
  glp_context* context;        // layer surfaces only
  int32_t layer_plane;         // 0 main plane, 1 to 3 overlays, 4 none of them
  uint32_t layer_bit;
  uint32_t clear_color;        // red | green << 8 | blue << 16, or an index
};

Kxgl_Surface* ogl_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                              int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t last);
Ogl_List_Surface* ogl_list_surface_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors,
                                       uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint32_t plane_mask, intptr_t last);
void ogl_driver_select_renderer(Kxgl_Driver* driver, Kxgl_Renderer* renderer);

void ogl_surface_destroy(Kxgl_Object* surface);
void ogl_surface_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t flag);
void ogl_surface_make_current(Kxgl_Surface* surface);
int32_t ogl_surface_realize_palette(Kxgl_Surface* surface, uint8_t background);
int32_t ogl_surface_no_palette(Kxgl_Surface* surface, uint8_t background);
void ogl_surface_clear_rgba(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
void ogl_surface_clear_index(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
int32_t ogl_surface_save_image(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name);
int32_t ogl_surface_save_image_scaled(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name,
                                      float x_scale, float y_scale);
uint32_t ogl_surface_make_font_lists(Ogl_List_Surface* surface, Kxgl_Font* font);

void ogl_list_surface_destroy(Kxgl_Object* surface);
void ogl_list_surface_copy_to(Kxgl_Surface* target, Kxgl_Surface* source, Kxgl_Renderer* renderer);
void ogl_list_surface_copy_area(Kxgl_Surface* target, int32_t x, int32_t y, Kxgl_Renderer* renderer,
                                Kxgl_Surface* source, const Kxgl_Rect* rect);
uint32_t ogl_list_surface_get_font_lists(Ogl_List_Surface* surface, Kxgl_Font* key);
uint32_t ogl_list_surface_make_font_lists(Ogl_List_Surface* surface, Kxgl_Font* key);
void ogl_list_cache_free(Ogl_List_Cache* cache);
bool ogl_list_cache_add(Ogl_List_Cache* cache, const Ogl_List_Entry* entry);
uint32_t ogl_list_cache_find(Ogl_List_Cache* cache, Kxgl_Font* key);

// Frees a tile set with its textures.
void ogl_tile_set_free(Ogl_Tile_Set* set);

// The OpenGL surface of a Kxgl surface, or null when it is of another kind.
inline Ogl_Surface* ogl_surface_of(Kxgl_Surface* surface) {
  return surface && surface->type_tag == KXGL_TAG_OPENGL_SURFACE ? static_cast<Ogl_Surface*>(surface) : nullptr;
}
// The window's drawable of the driver: its front surface's.
glp_drawable* ogl_front_drawable(Kxgl_Driver* driver);
// The colour of a colour index in RGBA, the components 0 to 1; in the
// colour-index mode the device colour is an entry of the logical palette.
void ogl_color_of(Kxgl_Display_Colors* colors, uint32_t value, bool index_mode, uint32_t plane_mask, float* r,
                  float* g, float* b);

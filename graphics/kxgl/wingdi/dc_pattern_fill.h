// Pattern fills of WinGDI surfaces: polygons filled with one-bit stipples or
// colour images.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

struct Kxgl_Surface;
struct Kxgl_Renderer;
struct Kxgl_Pattern;
struct Kxgl_Point;

// Points are the polygon's device points (top-down), vertices its world
// coordinates. The caller has selected the polygon as the clip region.
void dc_surface_fill_pattern(Kxgl_Surface* destination, Kxgl_Renderer* renderer, Kxgl_Pattern* pattern,
                             int32_t point_count, const gdi_point* points, int32_t vertex_count,
                             const Kxgl_Point* vertices);
// Tiles the pattern into the pattern surface's bitmap (and its coverage into
// the mask holder) when it is smaller than needed.
void dc_pattern_surface_prepare(Kxgl_Surface* pattern_surface, int32_t width, int32_t height, Kxgl_Pattern* pattern);
// The pattern's coverage tiled to (at least) the size; forced: every bit set.
gdi_bitmap* dc_pattern_mask_bitmap(int32_t width, int32_t height, bool force, Kxgl_Pattern* pattern);

// Tiling: widths are multiples of 32 (and of the image width). One-bit rows
// are bytes in memory order, most significant bit leftmost.
// Each 32-pixel group of row r is the inverse of stipple row (31 - r mod 32)
// when flipped (row r mod 32 otherwise); stipple rows are 4 bytes each.
void dc_expand_stipple(uint8_t* bits, int32_t width, int32_t height, const uint8_t* rows, bool flip);
// RGBA image pixels (red first) as 0x00RRGGBB words.
void dc_tile_image(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* image, int32_t image_width,
                   int32_t image_height, bool flip);
// A bit for every pixel whose alpha is not 0 (every pixel when forced).
void dc_build_alpha_mask(uint8_t* bits, int32_t width, int32_t height, const uint8_t* image, int32_t image_width,
                         int32_t image_height, bool flip, bool force);

// Bounding boxes: both start from the first point with its maximum one
// larger, then take the minimum and maximum over all points.
void dc_point_bounds(gdi_rect* box, const gdi_point* points, int32_t count);
void dc_vertex_bounds(float* min_x, float* min_y, float* max_x, float* max_y, const Kxgl_Point* vertices,
                      int32_t count);
// A turned quad (upper-left, upper-right, lower-left) reaching off the
// screen becomes the whole screen.
void dc_clamp_quad(gdi_point* quad, int32_t screen_width, int32_t screen_height);

// Tests: the transparency mode is read again at the next fill.
void dc_reset_transparency_mode();

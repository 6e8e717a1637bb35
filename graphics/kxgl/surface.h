// Surfaces: what a driver draws into or shows (window, back buffer, a
// renderer's drawing surface, layers and the back-ends' auxiliary surfaces).
// The base slots are defaults; a back-end replaces those that touch a device.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Driver;
struct Kxgl_Renderer;
struct Kxgl_Display_Colors;

// Inclusive device rectangle, y growing downward from the surface's origin.
struct Kxgl_Rect {
  int32_t left, top, right, bottom;
  int32_t valid;
};

enum : uint8_t {
  KXGL_SURFACE_FRONT = 1,
  KXGL_SURFACE_BACK = 2,
  KXGL_SURFACE_RENDERER = 3,
  KXGL_SURFACE_LAYER = 4,
  // The back-ends' own kinds.
  KXGL_SURFACE_MASK = 5,
  KXGL_SURFACE_PATTERN = 6,
  KXGL_SURFACE_PATTERN_MASK = 7,
};

struct Kxgl_Surface : Kxgl_Object {
  void (*resize)(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flag);
  void (*select)(Kxgl_Surface* surface);
  void (*make_current)(Kxgl_Surface* surface);
  void (*set_clip_region)(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t (*realize_palette)(Kxgl_Surface* surface, uint8_t flag);
  void (*clear)(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
  void (*copy_to)(Kxgl_Surface* surface, Kxgl_Surface* source, Kxgl_Renderer* renderer);
  void (*copy_area)(Kxgl_Surface* surface, int32_t x, int32_t y, Kxgl_Renderer* renderer,
                    Kxgl_Surface* source, const Kxgl_Rect* rect);
  void (*unused_slot)(Kxgl_Surface* surface);
  int32_t (*save_image)(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name);
  int32_t (*save_image_scaled)(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name,
                               float x_scale, float y_scale);
  void (*clear_dirty)(Kxgl_Surface* surface);
  void (*clip_to_bounds)(Kxgl_Surface* surface, Kxgl_Rect* out);
  void (*add_dirty_rect)(Kxgl_Surface* surface, const Kxgl_Rect* rect);
  void (*set_refresh_mode)(Kxgl_Surface* surface, uint8_t flag);
  int32_t (*query)(Kxgl_Surface* surface);
  void (*end_page)(Kxgl_Surface* surface);

  uint32_t stamp;  // update stamp of the last clear or draw
  Kxgl_Driver* driver;  // not referenced
  uint32_t plane_mask;
  Kxgl_Display_Colors* display_colors;  // referenced
  uint8_t kind;
  int32_t x, y, width, height;
  uint8_t full_refresh;
  uint8_t visible;
  uint8_t composed;  // only during a layer composition
  int32_t priority;
  Kxgl_Rect dirty;
  Kxgl_Rect* dirty_ref;  // points at `dirty`
};

// `spare` is accepted for the factories' common shape and not used.
Kxgl_Surface* kxgl_surface_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind,
                               int32_t x, int32_t y, int32_t width, int32_t height, uint32_t plane_mask,
                               intptr_t spare);
void kxgl_surface_destroy(Kxgl_Object* surface);

void kxgl_surface_select(Kxgl_Surface* surface);
void kxgl_surface_make_current(Kxgl_Surface* surface);
void kxgl_surface_set_clip_region(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t kxgl_surface_realize_palette(Kxgl_Surface* surface, uint8_t flag);
void kxgl_surface_clear(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
int32_t kxgl_surface_save_image(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name);
int32_t kxgl_surface_save_image_scaled(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name,
                                       float x_scale, float y_scale);
void kxgl_surface_clear_dirty(Kxgl_Surface* surface);
void kxgl_surface_clip_to_bounds(Kxgl_Surface* surface, Kxgl_Rect* out);
void kxgl_surface_add_dirty_rect(Kxgl_Surface* surface, const Kxgl_Rect* rect);
void kxgl_surface_set_refresh_mode(Kxgl_Surface* surface, uint8_t flag);
int32_t kxgl_surface_query(Kxgl_Surface* surface);
void kxgl_surface_end_page(Kxgl_Surface* surface);

// The smallest rectangle holding both; an invalid rectangle holds nothing.
void kxgl_rect_union(Kxgl_Rect* into, const Kxgl_Rect* rect);

// Damage: while set, drawing reaches only its rectangles (device pixels,
// rows from the top, inclusive): the surfaces clip to them, primitives wholly
// outside them are skipped, and only they are shown. kxgl_set_damage (flat
// API) sets it and applies it to the current clip; null ends it.
constexpr int32_t KXGL_DAMAGE_RECTS = 32;
struct Kxgl_Damage {
  int32_t count;
  Kxgl_Rect rects[KXGL_DAMAGE_RECTS];
  Kxgl_Rect bounds;  // of them all
};
const Kxgl_Damage* kxgl_damage();
void kxgl_store_damage(const Kxgl_Damage* damage);
// Whether a rectangle grown by `margin` meets one of the damage's.
bool kxgl_damage_touches(const Kxgl_Damage* damage, const Kxgl_Rect* rect, int32_t margin);
// What a primitive's box may reach past it: an image fill reaches one pixel.
constexpr int32_t KXGL_DAMAGE_MARGIN = 2;
// The part of a primitive's box the damage lets change (what is dirty of
// it): grown by the margin and held to the damage's bounds.
void kxgl_rect_within_damage(Kxgl_Rect* rect, const Kxgl_Damage* damage);

// Box tracking: while a box is set, the device box of every primitive drawn
// is added to it, whether the damage lets the primitive through or not.
// Returns the box set before.
Kxgl_Rect* kxgl_track_boxes(Kxgl_Rect* box);
void kxgl_track_rect(const Kxgl_Rect* rect);

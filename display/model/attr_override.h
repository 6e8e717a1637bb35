// Per-object attribute overrides: colours, line styles, texture, font,
// matrix and transparency that win over an object's own drawing. Made on
// first need from the enclosing frame's pool.
#pragma once

#include <cstdint>

struct Matrix_2D;
struct gnode;
struct gobject;

constexpr int16_t KX_OVERRIDE_UNSET = -999;
// The font field's unset value, also read as the unsigned 65535.
constexpr int16_t KX_FONT_UNSET = -1;
constexpr int32_t KX_TRANSPARENCY_UNSET = -1;

struct Attr_Override {
  int16_t fill_color;  // -999 unset
  int16_t pen_color;
  int16_t haloing_color;
  int16_t pen_linestyle;
  int16_t haloing_linestyle;
  int16_t font;  // -1 unset
  int16_t texture;
  int16_t spare;
  Matrix_2D* matrix;     // replaces the object's transform when set
  int32_t transparency;  // -1 unset, else 0..255
};

// Gives the object its record when it has none; returns the object.
gobject* KX_init_attr_override(gobject* object);
// The object's transparency override, kept without a redraw: the object
// shows it when it is next drawn.
void KX_store_transparency(gobject* object, int32_t value);

// The colour overrides that action routines give an object: a fill, pen or
// haloing colour that is pushed before the object draws.
void KX_set_obj_flex_color(gnode* object, int32_t index);
void KX_set_obj_flex_pen_color(gnode* object, int32_t index);
void KX_set_obj_flex_haloing_color(gnode* object, int32_t index);

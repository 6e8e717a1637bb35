// Drawing attributes by name and by object: the names the application gave
// its colours and line styles, hexadecimal colour texts, and the attributes
// an object sets for its whole subtree or inherits from its ancestors.
#pragma once

#include <cstdint>

struct gnode;
struct gobject;

// Which attribute of an object's override record.
enum attr_selector : int {
  KX_ATTR_FILL_COLOR = 0,
  KX_ATTR_PEN_COLOR = 1,
  KX_ATTR_HALOING_COLOR = 2,
  KX_ATTR_PEN_LINESTYLE = 3,
  KX_ATTR_HALOING_LINESTYLE = 4,
  KX_ATTR_TEXTURE = 5,
  KX_ATTR_FONT = 6,
  KX_ATTR_TRANSPARENCY = 7,
};

// True when the text is 3, 6, 9 or 12 hexadecimal digits and nothing else;
// the outputs are then 8-bit components (the leading two digits of each, a
// single digit d counting as d0). Else false, outputs untouched.
bool KX_parse_hex_color(const char* text, int32_t* red, int32_t* green, int32_t* blue);

// The index bound to the name, -1 for null or an unknown name.
int32_t KX_color_index_by_name(const char* name);
int32_t KX_linestyle_index_by_name(const char* name);

// The value the object inherits for the selector: that of its nearest
// object ancestor (groups skipped) whose override record holds one (for
// the colours and line styles 0 or more, for texture and font not -1).
// Colours and line styles without one give -999 once an object ancestor
// was passed; else -1 (0xFFFF).
void KX_get_inherited_attribute(gobject* object, int selector, int16_t* value);

// Gives the node the value and resets the same attribute of every object
// below it (through groups, and through a CRT's or PPI's frames), so that
// they inherit it; each changed object is redrawn. A value of -1 unsets.
void KX_set_object_attribute(gnode* node, int32_t value, int selector);

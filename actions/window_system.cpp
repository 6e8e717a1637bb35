/*
 * Implements the window-system action routines. Set_XCursor goes through AR_CALL to
 * ar_set_xcursor, which does nothing without a graphics system. Otherwise it picks the colour from
 * the named colour table, then from parsing the text, then from the cursor's current colour, and
 * sets the shape with it. Update_Colormap only writes the unimplemented message.
 */
#include "actions/window_system.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/model/named_attr.h"
#include "graphics/gil/gil.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/color_names.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/msg.h"

namespace {

// The cursor code reads a colour as 0xRRGGBB00.
uint32_t packed(int16_t red, int16_t green, int16_t blue) {
  // Keeps only the low byte of each component: 255 gives 0xFF, 256 gives 0x00, -1 gives 0xFF. For
  // example, (255, 128, 10) packs to 0xFF800A00.
  auto byte = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint8_t>(v)); };
  return byte(red) << 24 | byte(green) << 16 | byte(blue) << 8;
}

}  // namespace

void Set_XCursor(const char* window, int32_t shape, const char* colour) {
  return AR_CALL(Set_XCursor, window, shape, colour);
}

intptr_t ar_set_xcursor(ar_call& c) {
  if (!debugw_get_graphics_system()) return 0;
  const char* name = c.args[2].text;
  uint32_t colour;
  int16_t red = 0, green = 0, blue = 0;
  named_attr* entry = KX_named_table_find(name, NAMED_COLORS);
  // A table name is used only if its colour index resolves; otherwise the same text falls through
  // to colour parsing.
  if (entry && KX_get_color(entry->value, &red, &green, &blue) == 0) {
    colour = packed(red, green, blue);
  } else if (name && *name) {
    colour = kxgl_parse_color(name);
  } else {
    // With no name, the colour is left as it is, so the call changes only the shape.
    colour = kxgl_get_cursor_color();
  }
  // The shape is passed on unchecked; handling unknown shapes is left to the cursor code.
  kxgl_set_cursor(c.args[1].i, colour);
  return 0;
}

void Update_Colormap() { return AR_CALL(Update_Colormap); }

intptr_t ar_update_colormap(ar_call& c) {
  // Unlike ar_not_carried_out, this writes only the message and rings no bell.
  KX_MSG_ERROR(48, 1, "Unimplemented AR %s is accessed\n", c.row->name);
  return 0;
}

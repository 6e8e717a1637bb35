// What the modules of the graphics interface layer share among themselves.
#pragma once

#include <cstdint>

#include "graphics/gil/gil.h"

// The colour table row of an index, null outside the table.
const Color_Entry* gil_color_row(int32_t index);
// True once graphics has opened: definitions then reach the device at once.
bool gil_graphics_open();
// The cached current colour forgotten, so that the next setting reaches the
// device.
void gil_forget_color();
// The current layer forgotten (KX_LAYER_NONE).
void gil_forget_layer();
// Sends the colour of an index to the device as the current mode wants it:
// the index with the used-plane mask, or in RGB mode the row's red, green and
// blue (black for a row outside the table) with the current opacity.
void gil_send_color(int32_t index);
// The default font selected through the font front end.
void gil_select_default_font();
// Every line style and texture with a device id defined on the device.
void gil_define_device_attributes();

// Test resets of the modules.
void gil_reset_colors_for_tests();
void gil_reset_attributes_for_tests();
void gil_reset_primitives_for_tests();
void gil_reset_circles_for_tests();
void gil_reset_fonts_for_tests();

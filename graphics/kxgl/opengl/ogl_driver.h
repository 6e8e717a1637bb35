// The OpenGL driver: the generic driver with OpenGL surfaces and renderers,
// shown by swapping buffers.
#pragma once

#include "graphics/kxgl/driver.h"

struct Kxgl_Driver_List;
struct Kxgl_Settings;

Kxgl_Driver* ogl_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings);
// The show_back_buffer slot. While the driver has a direct renderer, the
// picture shown is kept: the direct renderer draws over it; so it is while
// the window shows child rectangles, whose new pictures are shown over it.
void ogl_driver_swap_buffers(Kxgl_Driver* driver);

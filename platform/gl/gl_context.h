// OpenGL contexts on our windows: what the OpenGL back-end needs of a
// window system (pixel format, contexts that share display lists and
// textures, make-current, buffer swaps). Drawing itself is plain OpenGL.
//
// A window gets one of two back-ends, chosen when its drawable is opened: a
// GLX (or EGL) context through SDL for a window that SDL shows, or an
// off-screen OSMesa context, drawing into memory, for windows of SDL's
// offscreen driver. Both are compatibility contexts: the callers draw in
// immediate mode.
#pragma once

#include <cstdint>

struct win_window;
struct glp_drawable;
struct glp_context;

struct glp_pixel_format {
  uint8_t double_buffer;
  uint8_t rgba;  // 0 asks for colour indexes, which are drawn in RGBA
  uint8_t color_bits;
  uint8_t stencil_bits;
};

// The drawable of a window (null for none or a window that is gone). Each
// open is closed once; a window may have several open at a time.
glp_drawable* glp_open_drawable(win_window* window);
void glp_close_drawable(glp_drawable* drawable);
// "SDL" or "OSMesa".
const char* glp_drawable_kind(glp_drawable* drawable);

// The pixel format closest to the wish: 1, or 0 when none can be had.
int glp_choose_pixel_format(glp_drawable* drawable, const glp_pixel_format* wish);
bool glp_set_pixel_format(glp_drawable* drawable, int index, const glp_pixel_format* format);

// A context for the drawable, sharing display lists and textures with
// `share` when one is given. Null when none can be made; the reason is in
// glp_last_error.
glp_context* glp_create_context(glp_drawable* drawable, glp_context* share);
void glp_delete_context(glp_context* context);
bool glp_make_current(glp_drawable* drawable, glp_context* context);
glp_context* glp_current_context();
const char* glp_last_error();

// Shows the back buffer, with the window's child rectangles drawn over it.
// With `keep` the picture is copied first (without the rectangles) and kept
// as the one last shown, since a back buffer holds nothing certain after a
// swap.
bool glp_swap_buffers(glp_drawable* drawable, bool keep);
// Whether the drawable's window shows child rectangles: while it does, the
// picture shown is to be kept at each swap, and a new picture of a rectangle
// is shown over the one kept without the window painting again.
bool glp_shows_children(glp_drawable* drawable);
// Drops the kept picture.
void glp_forget_shown(glp_drawable* drawable);
// Draws the picture last shown (kept) into the current draw buffer of the
// current context; false when none is kept.
bool glp_draw_shown(glp_drawable* drawable);
// The picture last shown: RGBA rows from the bottom; null when none kept.
const uint8_t* glp_shown_pixels(glp_drawable* drawable, int* width, int* height);

// Tests: the number of swaps made on the drawable.
int glp_swap_count(glp_drawable* drawable);

// What the OpenGL context layer's back-ends share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_context.h"

struct glp_backend {
  const char* name;
  // Whether it serves this window.
  bool (*serves)(win_window* window);
  bool (*open)(glp_drawable* drawable);
  void (*close)(glp_drawable* drawable);
  bool (*create_context)(glp_context* context, glp_context* share);
  void (*delete_context)(glp_context* context);
  bool (*make_current)(glp_drawable* drawable, glp_context* context);
  void (*swap)(glp_drawable* drawable);
};

// Renderbuffers an off-screen drawable is drawn in by the contexts of one
// share group.
struct glp_renderbuffers {
  int share_group = 0;
  uint32_t color = 0, stencil = 0;
  int width = 0, height = 0;
};

struct glp_drawable {
  win_window* window = nullptr;
  const glp_backend* backend = nullptr;
  void* native = nullptr;
  std::vector<uint8_t> pixels;  // OSMesa's own buffer
  bool own_buffer_drawn = false;  // the renderbuffers failed: it is drawn in
  std::vector<glp_renderbuffers> renderbuffers;
  int width = 0, height = 0;
  glp_pixel_format format{};
  std::vector<uint8_t> shown;
  int shown_width = 0, shown_height = 0;
  int swaps = 0;
};

struct glp_context {
  const glp_backend* backend = nullptr;
  void* native = nullptr;
  glp_drawable* drawable = nullptr;  // it was made for
  // Off-screen: contexts that share objects have the same group; the
  // context's framebuffer object (0 for none); whether it has been made
  // current.
  int share_group = 0;
  uint32_t framebuffer = 0;
  bool made_current = false;
};

void glp_note_error(std::string text);
// The drawables open now, oldest first, and the drawable the current
// context draws on (null for none).
const std::vector<glp_drawable*>& glp_open_drawables();
glp_drawable* glp_current_drawable();
// A live context made for the drawable, or null.
glp_context* glp_context_for(glp_drawable* drawable);

// The window's child rectangles over the current context's draw buffer, as
// it is about to be shown (the GL state they need is saved and given back).
void glp_draw_children(glp_drawable* drawable);
// Pixels drawn as they are onto the whole client area: no tests, blending,
// masks, transfer or zoom, plain unpacking, identity matrices, so that
// glRasterPos2f(-1, -1) is the area's lower-left pixel. Every state it
// changes, and what the caller changes after, is given back by
// glp_end_pixel_copy.
void glp_begin_pixel_copy(int width, int height);
void glp_end_pixel_copy();
// The window layer's presenter of the children of windows with a drawable.
bool glp_present_children(win_window* window);
// The window's client size, at least 1 x 1.
void glp_client_size(win_window* window, int* width, int* height);

extern const glp_backend glp_sdl_backend;
extern const glp_backend glp_osmesa_backend;

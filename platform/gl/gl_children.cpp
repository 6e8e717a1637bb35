// The window layer's child rectangles (a video player's picture) on windows
// that OpenGL draws: the window layer cannot reach their pixels, so each
// swap draws the rectangles into the buffer it shows, and a rectangle that
// changes between the window's own pictures is shown over the picture kept
// at the last swap.
#include "platform/gl/gl_api.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gl/gl_internal.h"
#include "platform/win/window.h"

namespace {

struct window_size {
  int width, height;
  std::vector<uint32_t> rows;  // the part of a picture in the window, reused
  std::vector<int> columns;
};

void draw_one(const win_child_view& child, void* context) {
  auto* size = static_cast<window_size*>(context);
  const win_rect& place = child.place;
  const int left = std::max(place.left, 0), top = std::max(place.top, 0);
  const int right = std::min(place.right, size->width), bottom = std::min(place.bottom, size->height);
  if (left >= right || top >= bottom) return;
  const int across = right - left, down = bottom - top;
  if (child.pixels == nullptr || child.width <= 0 || child.height <= 0) {
    // Rows count from the bottom here.
    glScissor(left, size->height - bottom, across, down);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  // Only the part inside the window is scaled, here rather than by a pixel
  // zoom: a rectangle far past the window's edges costs no more than the
  // window, and GL never meets its coordinates. Rows go bottom first, as GL
  // takes them.
  const int64_t place_width = int64_t(place.right) - place.left, place_height = int64_t(place.bottom) - place.top;
  size->columns.resize(size_t(across));
  for (int x = 0; x < across; ++x)
    size->columns[size_t(x)] = int((int64_t(left + x) - place.left) * child.width / place_width);
  size->rows.resize(size_t(across) * size_t(down));
  for (int y = 0; y < down; ++y) {
    const int from = int((int64_t(bottom - 1 - y) - place.top) * child.height / place_height);
    const uint32_t* in = child.pixels + size_t(from) * size_t(child.width);
    uint32_t* out = size->rows.data() + size_t(y) * size_t(across);
    for (int x = 0; x < across; ++x) out[x] = in[size->columns[size_t(x)]];
  }
  glScissor(left, size->height - bottom, across, down);
  // Set at the viewport's corner, which is valid, and moved from there
  // without being tested again.
  glRasterPos2f(-1.0f, -1.0f);
  glBitmap(0, 0, 0, 0, float(left), float(size->height - bottom), nullptr);
  glDrawPixels(across, down, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, size->rows.data());
}

}  // namespace

void glp_begin_pixel_copy(int width, int height) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                     GL_INDEX_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
    glDisable(cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The pictures' colours as they are, opaque (colour-index windows map
  // their pixels through tables otherwise).
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) glPixelTransferf(scale, 1.0f);
  for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS}) glPixelTransferf(bias, 0.0f);
  glPixelTransferf(GL_ALPHA_SCALE, 0.0f);
  glPixelTransferf(GL_ALPHA_BIAS, 1.0f);
  glPixelZoom(1.0f, 1.0f);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void glp_end_pixel_copy() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

bool glp_shows_children(glp_drawable* d) { return d != nullptr && win_children_shown(d->window); }

void glp_draw_children(glp_drawable* d) {
  if (!glp_shows_children(d)) return;
  int width = 0, height = 0;
  glp_client_size(d->window, &width, &height);
  GLboolean double_buffer = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffer);

  // Whatever state the window's drawing left is given back as it was.
  glp_begin_pixel_copy(width, height);
  glEnable(GL_SCISSOR_TEST);
  if (double_buffer) glDrawBuffer(GL_BACK);
  window_size size{width, height, {}, {}};
  win_children_each(d->window, draw_one, &size);
  glp_end_pixel_copy();
}

bool glp_present_children(win_window* window) {
  glp_drawable* d = nullptr;
  for (glp_drawable* open : glp_open_drawables()) {
    if (open->window != window) continue;
    if (d == nullptr || (d->shown.empty() && !open->shown.empty())) d = open;
  }
  if (d == nullptr) return false;
  glp_context* previous = glp_current_context();
  glp_drawable* previous_drawable = glp_current_drawable();
  glp_context* context = previous_drawable == d ? previous : glp_context_for(d);
  int width = 0, height = 0;
  glp_client_size(window, &width, &height);
  if (context == nullptr || d->shown.empty() || d->shown_width != width || d->shown_height != height) {
    // Nothing kept to draw them over: the window paints again, and its swap
    // draws them.
    win_invalidate(window, 0);
    return true;
  }
  const bool switched = context != previous;
  if (switched && !glp_make_current(d, context)) {
    win_invalidate(window, 0);
    return true;
  }
  GLboolean double_buffer = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffer);
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  if (double_buffer) glDrawBuffer(GL_BACK);
  glp_draw_shown(d);
  glPopAttrib();
  glp_swap_buffers(d, false);
  if (switched) glp_make_current(previous_drawable, previous);
  return true;
}

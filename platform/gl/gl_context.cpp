// The context layer's common part: the choice of back-end for a window and
// what both back-ends do alike.
#include "platform/gl/gl_context.h"

#include "platform/gl/gl_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gl/gl_internal.h"
#include "platform/win/window.h"

namespace {

// The first back-end that serves a window is its own.
constexpr const glp_backend* backends[] = {&glp_sdl_backend, &glp_osmesa_backend};

// Holds only the latest message: each glp_note_error replaces the one before, and nothing here
// clears it when a call succeeds.
std::string last_error;
// Set and cleared together with current_drawable by glp_make_current, so glp_current_drawable
// reports a drawable only while some context is current.
glp_context* current = nullptr;
glp_drawable* current_drawable = nullptr;
// Every open drawable and live context, so that closing a drawable can unhook the contexts made on
// it.
std::vector<glp_drawable*> drawables;
std::vector<glp_context*> contexts;

}  // namespace

void glp_note_error(std::string text) { last_error = std::move(text); }
const char* glp_last_error() { return last_error.c_str(); }

const std::vector<glp_drawable*>& glp_open_drawables() { return drawables; }
glp_drawable* glp_current_drawable() { return current ? current_drawable : nullptr; }

// The null check matters because closing a drawable leaves its contexts with a null drawable, and
// a null query must not match them. With several contexts on d, the first one created is returned.
glp_context* glp_context_for(glp_drawable* d) {
  for (glp_context* c : contexts) {
    if (d && c->drawable == d) return c;
  }
  return nullptr;
}

// Never reports a zero side: a 0-wide client rect gives width 1, and a missing window or a failed
// query gives 1 x 1.
void glp_client_size(win_window* window, int* width, int* height) {
  win_rect r{};
  if (window && win_get_client_rect(window, &r)) {
    *width = std::max(1, r.right - r.left);
    *height = std::max(1, r.bottom - r.top);
  } else {
    *width = *height = 1;
  }
}

glp_drawable* glp_open_drawable(win_window* window) {
  if (!window || !win_is_window(window)) {
    glp_note_error("no window to draw on");
    return nullptr;
  }
  if (!glp_load_library()) {
    glp_note_error(glp_library_error());
    return nullptr;
  }
  // Back-ends are tried in array order. One that serves the window but fails to open is discarded
  // and the next is tried; if none opens, null is returned.
  for (const glp_backend* backend : backends) {
    if (!backend->serves(window)) continue;
    auto* d = new glp_drawable;
    d->window = window;
    d->backend = backend;
    glp_client_size(window, &d->width, &d->height);
    if (backend->open(d)) {
      drawables.push_back(d);
      // The window layer shows its child rectangles on our pictures.
      win_set_children_presenter(glp_present_children);
      return d;
    }
    delete d;
  }
  return nullptr;
}

void glp_close_drawable(glp_drawable* d) {
  if (!d) return;
  // A context made on another drawable can be current on d, so both links are checked, and d is
  // unbound before its back-end closes it.
  if (current && (current->drawable == d || current_drawable == d)) glp_make_current(nullptr, nullptr);
  std::erase(drawables, d);
  for (glp_context* c : contexts) {
    // Such contexts outlive the drawable and can later be made current on another one.
    if (c->drawable == d) c->drawable = nullptr;
  }
  d->backend->close(d);
  delete d;
}

const char* glp_drawable_kind(glp_drawable* d) { return d ? d->backend->name : ""; }

// Only format index 1 exists, and glp_set_pixel_format accepts only that index.
int glp_choose_pixel_format(glp_drawable* d, const glp_pixel_format* wish) { return d && wish ? 1 : 0; }

bool glp_set_pixel_format(glp_drawable* d, int index, const glp_pixel_format* format) {
  if (!d || index != 1 || !format) return false;
  d->format = *format;
  return true;
}

glp_context* glp_create_context(glp_drawable* d, glp_context* share) {
  if (!d) {
    glp_note_error("no drawable for the context");
    return nullptr;
  }
  // A share context from another back-end is dropped, so the new context is made unshared rather
  // than failing.
  if (share && share->backend != d->backend) share = nullptr;
  auto* c = new glp_context;
  c->backend = d->backend;
  c->drawable = d;
  if (!d->backend->create_context(c, share)) {
    delete c;
    return nullptr;
  }
  contexts.push_back(c);
  return c;
}

void glp_delete_context(glp_context* c) {
  if (!c) return;
  // The context is unbound before its back-end deletes it.
  if (current == c) glp_make_current(nullptr, nullptr);
  std::erase(contexts, c);
  c->backend->delete_context(c);
  delete c;
}

bool glp_make_current(glp_drawable* d, glp_context* c) {
  // A null drawable or a null context means release; the release goes to the current context's
  // back-end.
  if (!d || !c) {
    if (current) current->backend->make_current(nullptr, nullptr);
    current = nullptr;
    current_drawable = nullptr;
    return true;
  }
  // On a mismatch or a back-end failure, the previous binding stays recorded.
  if (c->backend != d->backend) return false;
  if (!d->backend->make_current(d, c)) return false;
  current = c;
  current_drawable = d;
  return true;
}

glp_context* glp_current_context() { return current; }

bool glp_swap_buffers(glp_drawable* d, bool keep) {
  if (!d) return false;
  // Reads whatever context is current at the window's client size now, at 4 bytes a pixel; for
  // example, 48 x 32 gives 6144 bytes.
  if (keep && current && current->backend == d->backend) {
    int w = 0, h = 0;
    glp_client_size(d->window, &w, &h);
    d->shown.assign(size_t(w) * size_t(h) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A single buffer, and the renderbuffer an off-screen context draws
    // in, is read as it is: it has no back buffer to name.
    GLboolean double_buffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffer);
    if (double_buffer) glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, d->shown.data());
    d->shown_width = w;
    d->shown_height = h;
  }
  // Over the picture, not in the one kept: a rectangle that moves or goes
  // leaves nothing of itself behind in what is shown again.
  if (current && current_drawable == d) glp_draw_children(d);
  d->backend->swap(d);
  d->swaps++;
  return true;
}

void glp_forget_shown(glp_drawable* d) {
  if (!d) return;
  d->shown.clear();
  // Asks for the memory to be released too, not just the size zeroed.
  d->shown.shrink_to_fit();
  d->shown_width = d->shown_height = 0;
}

const uint8_t* glp_shown_pixels(glp_drawable* d, int* width, int* height) {
  if (!d || d->shown.empty()) return nullptr;
  if (width) *width = d->shown_width;
  if (height) *height = d->shown_height;
  return d->shown.data();
}

bool glp_draw_shown(glp_drawable* d) {
  // Draws into the current context, so it fails when none is current.
  if (!d || d->shown.empty() || !current) return false;
  glp_begin_pixel_copy(d->shown_width, d->shown_height);
  // Turned off so that a scissor left by the caller cannot clip the copy.
  glDisable(GL_SCISSOR_TEST);
  glRasterPos2f(-1.0f, -1.0f);
  glDrawPixels(d->shown_width, d->shown_height, GL_RGBA, GL_UNSIGNED_BYTE, d->shown.data());
  glp_end_pixel_copy();
  return true;
}

// A null drawable counts as 0 swaps.
int glp_swap_count(glp_drawable* d) { return d ? d->swaps : 0; }

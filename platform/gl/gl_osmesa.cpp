// Off-screen contexts: OSMesa draws into memory of the drawable, sized as
// the window's client area. It has a single colour buffer: a swap shows
// nothing, what was drawn stays readable.
#include "platform/gl/gl_api.h"

#include "platform/gl/gl_internal.h"

namespace {

bool serves(win_window* window) { return window != nullptr; }

bool open(glp_drawable*) { return true; }

void close(glp_drawable* d) {
  d->pixels.clear();
  d->pixels.shrink_to_fit();
}

bool create_context(glp_context* c, glp_context* share) {
  OSMesaContext shared = share ? static_cast<OSMesaContext>(share->native) : nullptr;
  c->native = OSMesaCreateContextExt(OSMESA_RGBA, 0, 8, 0, shared);
  if (!c->native) glp_note_error("cannot create an off-screen OpenGL context");
  return c->native != nullptr;
}

void delete_context(glp_context* c) {
  if (c->native) OSMesaDestroyContext(static_cast<OSMesaContext>(c->native));
}

bool make_current(glp_drawable* d, glp_context* c) {
  // Released, so that no context draws into a drawable's memory once it
  // is gone.
  if (!d) return OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  int w = 0, h = 0;
  glp_client_size(d->window, &w, &h);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (d->pixels.size() != bytes) d->pixels.assign(bytes, 0);
  d->width = w;
  d->height = h;
  return OSMesaMakeCurrent(static_cast<OSMesaContext>(c->native), d->pixels.data(), GL_UNSIGNED_BYTE, w, h);
}

void swap(glp_drawable*) { glFlush(); }

}  // namespace

const glp_backend glp_osmesa_backend = {
    .name = "OSMesa",
    .serves = serves,
    .open = open,
    .close = close,
    .create_context = create_context,
    .delete_context = delete_context,
    .make_current = make_current,
    .swap = swap,
};

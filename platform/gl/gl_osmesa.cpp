// Off-screen contexts: OSMesa, drawing a picture the size of the window's
// client area. It has a single colour buffer: a swap shows nothing, what was
// drawn stays readable.
//
// The contexts draw in renderbuffers of the drawable, through a framebuffer
// object of their own, rather than in OSMesa's buffer: OSMesa copies the
// whole of its buffer to memory at every glFlush, and the renderer flushes
// every few points. The renderbuffers are those of the context's share
// group, so that every context of a group draws on the same picture.
#include "platform/gl/gl_api.h"

#include <algorithm>
#include <vector>

#include "platform/gl/gl_internal.h"

namespace {

int last_share_group = 0;
std::vector<glp_context*> contexts;

bool serves(win_window* window) { return window != nullptr; }

bool open(glp_drawable*) { return true; }

bool group_alive(int group) {
  return std::any_of(contexts.begin(), contexts.end(), [group](glp_context* c) { return c->share_group == group; });
}

bool make_current(glp_drawable* d, glp_context* c);

// Renderbuffers are objects of their share group: a context of the group is
// made current on a scratch buffer to delete them.
void delete_renderbuffers(const glp_renderbuffers& r) {
  glp_context* current = glp_current_context();
  glp_drawable* current_drawable = glp_current_drawable();
  if (current && current->backend != &glp_osmesa_backend) return;
  glp_context* deleter = nullptr;
  if (current && current->share_group == r.share_group) {
    deleter = current;
  } else {
    for (glp_context* c : contexts) {
      if (c->share_group == r.share_group) deleter = c;
    }
    static uint32_t scratch = 0;
    if (!deleter || !OSMesaMakeCurrent(static_cast<OSMesaContext>(deleter->native), &scratch, GL_UNSIGNED_BYTE, 1, 1))
      return;
  }
  const GLuint names[] = {r.color, r.stencil};
  glDeleteRenderbuffers(2, names);
  if (deleter == current) return;
  if (current && current_drawable) {
    make_current(current_drawable, current);
  } else {
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  }
}

void close(glp_drawable* d) {
  for (const glp_renderbuffers& r : d->renderbuffers) {
    if (group_alive(r.share_group)) delete_renderbuffers(r);
  }
  d->renderbuffers.clear();
  d->pixels.clear();
  d->pixels.shrink_to_fit();
}

bool create_context(glp_context* c, glp_context* share) {
  OSMesaContext shared = share ? static_cast<OSMesaContext>(share->native) : nullptr;
  c->native = OSMesaCreateContextExt(OSMESA_RGBA, 0, 8, 0, shared);
  if (!c->native) {
    glp_note_error("cannot create an off-screen OpenGL context");
    return false;
  }
  c->share_group = share ? share->share_group : ++last_share_group;
  contexts.push_back(c);
  return true;
}

void delete_context(glp_context* c) {
  if (!c->native) return;
  OSMesaDestroyContext(static_cast<OSMesaContext>(c->native));
  std::erase(contexts, c);
  // The last context of a group takes the group's renderbuffers with it.
  if (group_alive(c->share_group)) return;
  for (glp_drawable* d : glp_open_drawables()) {
    std::erase_if(d->renderbuffers, [c](const glp_renderbuffers& r) { return r.share_group == c->share_group; });
  }
}

// The drawable's renderbuffers for the current context `c`, sized w x h,
// bound through the context's framebuffer object. False when they cannot
// be: the context then draws in OSMesa's buffer.
bool bind_renderbuffers(glp_drawable* d, glp_context* c, int w, int h) {
  auto r = std::find_if(d->renderbuffers.begin(), d->renderbuffers.end(),
                        [c](const glp_renderbuffers& b) { return b.share_group == c->share_group; });
  if (r == d->renderbuffers.end()) {
    glp_renderbuffers made;
    made.share_group = c->share_group;
    GLuint names[2] = {};
    glGenRenderbuffers(2, names);
    made.color = names[0];
    made.stencil = names[1];
    r = d->renderbuffers.insert(d->renderbuffers.end(), made);
  }
  if (r->width != w || r->height != h) {
    glBindRenderbuffer(GL_RENDERBUFFER, r->color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, r->stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    r->width = w;
    r->height = h;
  }
  if (!c->framebuffer) glGenFramebuffers(1, &c->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, r->color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, r->stencil);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return false;
}

// OSMesa's buffer for the context, w x h pixels, made current. OSMesa
// flushes the context current before into the buffer that one draws in,
// which may be the drawable's: a buffer replaced is freed only after.
bool own_buffer(glp_drawable* d, glp_context* c, int w, int h) {
  std::vector<uint8_t> pixels;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (d->pixels.size() != bytes) pixels.assign(bytes, 0);
  std::vector<uint8_t>& buffer = pixels.empty() ? d->pixels : pixels;
  if (!OSMesaMakeCurrent(static_cast<OSMesaContext>(c->native), buffer.data(), GL_UNSIGNED_BYTE, w, h)) return false;
  if (!pixels.empty()) d->pixels.swap(pixels);
  return true;
}

bool make_current(glp_drawable* d, glp_context* c) {
  // Released, so that no context draws into a drawable's memory once it
  // is gone.
  if (!d) return OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  int w = 0, h = 0;
  glp_client_size(d->window, &w, &h);
  d->width = w;
  d->height = h;
  // OSMesa's buffer, and the one it keeps behind it, are a single pixel
  // while the renderbuffers take the drawing. Once they could not be had,
  // the drawable's contexts draw in OSMesa's buffer at the window's size
  // from then on, rather than switch back and forth and lose the picture.
  if (d->own_buffer_drawn || !own_buffer(d, c, 1, 1) || !bind_renderbuffers(d, c, w, h)) {
    d->own_buffer_drawn = true;
    if (!own_buffer(d, c, w, h)) return false;
    bind_renderbuffers(d, c, w, h);
  }
  if (!c->made_current) {
    // A context's first make-current sets its viewport and scissor to its
    // buffer's size, which is to be the window's.
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    c->made_current = true;
  }
  return true;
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

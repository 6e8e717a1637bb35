// Contexts through SDL on the windows it shows (GLX under X11 and Xvfb).
#include <SDL.h>

#include <cstring>

#include "platform/gl/gl_internal.h"
#include "platform/win/window_sdl.h"

namespace {

// A window is served only when the window layer has an SDL window for it and that window was made
// with SDL_WINDOW_OPENGL.
bool serves(win_window* window) {
  SDL_Window* w = win_sdl_window(window);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL);
}

bool open(glp_drawable* d) {
  d->native = win_sdl_window(d->window);
  return d->native != nullptr;
}

void close(glp_drawable* d) { d->native = nullptr; }

// SDL shares objects with whatever context is current when SDL_GL_SHARE_WITH_CURRENT_CONTEXT is
// set, so `share` is first made current on the drawable's window. The attribute is then set back
// to 0 so that later creations do not share by accident.
bool create_context(glp_context* c, glp_context* share) {
  auto* window = static_cast<SDL_Window*>(c->drawable->native);
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
  if (share) SDL_GL_MakeCurrent(window, share->native);
  c->native = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!c->native) glp_note_error(std::string("cannot create an OpenGL context (") + SDL_GetError() + ")");
  // Creating makes the new context current; the caller decides that.
  if (previous) SDL_GL_MakeCurrent(previous_window, previous);
  return c->native != nullptr;
}

void delete_context(glp_context* c) {
  if (c->native) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(c->native));
}

bool make_current(glp_drawable* d, glp_context* c) {
  // A null drawable releases the current context. SDL returns 0 on success, so the result is true
  // only then.
  if (!d) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(d->native), static_cast<SDL_GLContext>(c->native)) == 0;
}

void swap(glp_drawable* d) { SDL_GL_SwapWindow(static_cast<SDL_Window*>(d->native)); }

}  // namespace

const glp_backend glp_sdl_backend = {
    .name = "SDL",
    .serves = serves,
    .open = open,
    .close = close,
    .create_context = create_context,
    .delete_context = delete_context,
    .make_current = make_current,
    .swap = swap,
};

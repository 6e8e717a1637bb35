// OpenGL surfaces: what each kind holds, palettes, clearing, saving the back
// buffer, the display-list cache, the copies between buffers and the
// renderer switch.
//
// Nothing is drawn to the front buffer of a double-buffered window: a
// window system need not show it. The direct renderer draws into the back
// buffer over the picture last shown (kept at each swap while a direct
// renderer exists) and shows it with a swap of its own.
#include "graphics/kxgl/opengl/ogl_surface.h"

#include "platform/gl/gl_api.h"
#include "platform/os/byte_order.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "platform/win/window.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// Shares display lists and textures with every later context; it lives as
// long as the process.
glp_context* shared_context = nullptr;

// The display-list cache grows by this many entries at a time in ogl_list_cache_add.
constexpr int32_t kCacheStep = 10;
// The largest width or height, in pixels, that ogl_surface_save_image_scaled will write.
constexpr int32_t kMaxSavedSide = 32767;

// Gives null when the driver or its settings are missing; otherwise the handle is whatever is
// stored under the window-handle key.
win_window* window_of(Kxgl_Driver* driver) {
  Kxgl_Settings* settings = driver ? driver->settings : nullptr;
  return settings ? reinterpret_cast<win_window*>(settings->get(settings, KXGL_KEY_WINDOW_HANDLE)) : nullptr;
}

// RGBA mode means the display colours have no palette. Null colours count as index mode.
bool rgba_mode(Kxgl_Display_Colors* colors) { return colors && colors->no_palette; }

// Gives the current context a projection where one unit is one pixel, with the origin at the
// bottom left. It sets byte alignment for pixel transfers, turns off the listed capabilities and
// resets the colour scale to 1 and bias to 0, so pixels pass through unchanged.
void initial_state(Ogl_Surface* s) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glViewport(0, 0, s->width, s->height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, s->width, 0, s->height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                     GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
    glDisable(cap);
  if (rgba_mode(s->display_colors)) glPixelTransferi(GL_MAP_COLOR, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto [scale, bias] : {std::pair{GL_RED_SCALE, GL_RED_BIAS}, std::pair{GL_GREEN_SCALE, GL_GREEN_BIAS},
                             std::pair{GL_BLUE_SCALE, GL_BLUE_BIAS}, std::pair{GL_ALPHA_SCALE, GL_ALPHA_BIAS}}) {
    glPixelTransferi(scale, 1);
    glPixelTransferi(bias, 0);
  }
}

// Takes the surface size from the window's client area, opens a drawable on the window and sets a
// pixel format. Any failure returns false, and ogl_surface_new then discards the surface.
bool make_window(Ogl_Surface* s) {
  win_window* window = window_of(s->driver);
  if (!window) return false;
  win_rect r{};
  if (!win_get_client_rect(window, &r)) return false;
  s->width = r.right - r.left;
  s->height = r.bottom - r.top;
  // The viewport and scissor take window coordinates: the window's place
  // on the screen is not the surface's origin.
  s->x = s->y = 0;
  s->drawable = glp_open_drawable(window);
  if (!s->drawable) {
    // The OpenGL library is loaded here, at the first window: the reason
    // it could not be is the user's to read.
    KX_PRINT_ERROR("OpenGL: %s\n", glp_last_error());
    return false;
  }
  Kxgl_Settings* settings = s->driver->settings;
  s->format.double_buffer = settings && settings->get(settings, KXGL_KEY_DOUBLE_BUFFER) != 0 ? 1 : 0;
  s->format.rgba = rgba_mode(s->display_colors) ? 1 : 0;
  // 24 colour bits for RGBA, 8 for colour indexes.
  s->format.color_bits = s->format.rgba ? 24 : 8;
  // The drawing mask is a stencil: without one masks would draw nothing.
  s->format.stencil_bits = 8;
  s->pixel_format = glp_choose_pixel_format(s->drawable, &s->format);
  return s->pixel_format != 0 && glp_set_pixel_format(s->drawable, s->pixel_format, &s->format);
}

// The layer plane is the lowest of bits 0-3 set in the plane mask, or 4 when none is set. For
// example, a mask of 0b0110 gives plane 1 and layer_bit 2. The first layer creates shared_context
// on the front drawable, and each layer context is made sharing with it.
bool make_layer(Ogl_Surface* s) {
  Kxgl_Driver* driver = s->driver;
  glp_drawable* drawable = ogl_front_drawable(driver);
  if (!driver || !driver->front || !drawable) return false;
  s->layer_plane = 4;
  for (int32_t plane = 0; plane < 4; plane++) {
    if (s->plane_mask & (1u << plane)) {
      s->layer_plane = plane;
      break;
    }
  }
  s->layer_bit = 1u << s->layer_plane;
  if (!shared_context) shared_context = glp_create_context(drawable, nullptr);
  // No overlay planes here: every layer plane draws on the main one.
  s->context = glp_create_context(drawable, shared_context);
  if (!s->context) return false;
  // Clears of a layer above plane 0 use clear_color (0) instead of the renderer's colour; both
  // clear functions make that choice.
  if (s->layer_plane != 0) {
    s->full_refresh = 1;
    s->clear_color = 0;
  }
  // initial_state issues calls to the current context, so the new context must be made current
  // first.
  if (!glp_make_current(drawable, s->context)) return false;
  initial_state(s);
  return true;
}

// Asks the context that is current now, not any given surface.
bool double_buffered() {
  GLboolean yes = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &yes);
  return yes == GL_TRUE;
}

}  // namespace

glp_drawable* ogl_front_drawable(Kxgl_Driver* driver) {
  Ogl_Surface* front = driver ? ogl_surface_of(driver->front) : nullptr;
  return front ? front->drawable : nullptr;
}

// The outputs start at black, so null colours or an index past the palette leave black. In index
// mode the value is masked with plane_mask and passed through device_color, and the low 16 bits
// pick a palette entry. Otherwise get_color gives the channels. Either way each channel is divided
// by 255.
void ogl_color_of(Kxgl_Display_Colors* colors, uint32_t value, bool index_mode, uint32_t plane_mask, float* r,
                  float* g, float* b) {
  *r = *g = *b = 0.0f;
  if (!colors) return;
  if (index_mode) {
    // No colour-index visuals: the index names an entry of the palette.
    const uint32_t index = colors->device_color(colors, int32_t(value & plane_mask)) & 0xFFFF;
    const Kxgl_Log_Palette* palette = colors->log_palette;
    if (!palette || !palette->entries || index >= palette->count) return;
    const Kxgl_Palette_Entry& e = palette->entries[index];
    *r = e.red / 255.0f;
    *g = e.green / 255.0f;
    *b = e.blue / 255.0f;
    return;
  }
  uint16_t red = 0, green = 0, blue = 0;
  colors->get_color(colors, int32_t(value), &red, &green, &blue);
  *r = red / 255.0f;
  *g = green / 255.0f;
  *b = blue / 255.0f;
}

// size must be at least that of Ogl_List_Surface, so a derived surface can pass its own larger
// size and still get the list slots.
Ogl_List_Surface* ogl_list_surface_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors,
                                       uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint32_t plane_mask, intptr_t last) {
  if (size < sizeof(Ogl_List_Surface)) return nullptr;
  auto* s = static_cast<Ogl_List_Surface*>(
      kxgl_surface_new(size, driver, colors, kind, x, y, width, height, plane_mask, last));
  if (!s) return nullptr;
  s->destroy = ogl_list_surface_destroy;
  s->copy_to = ogl_list_surface_copy_to;
  s->copy_area = ogl_list_surface_copy_area;
  s->get_font_lists = ogl_list_surface_get_font_lists;
  s->make_font_lists = ogl_list_surface_make_font_lists;
  s->cache_free = ogl_list_cache_free;
  s->cache_add = ogl_list_cache_add;
  s->cache_find = ogl_list_cache_find;
  return s;
}

// Builds on the list surface and replaces its destroy slot. Front and layer kinds also need their
// window or context, and if that fails the surface is discarded. The palette and clear slots
// depend on whether the colours are RGBA.
Kxgl_Surface* ogl_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                              int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t last) {
  auto* s = static_cast<Ogl_Surface*>(
      ogl_list_surface_new(sizeof(Ogl_Surface), driver, colors, kind, x, y, width, height, plane_mask, last));
  if (!s) return nullptr;
  s->destroy = ogl_surface_destroy;
  s->type_tag = KXGL_TAG_OPENGL_SURFACE;
  bool made = true;
  if (kind == KXGL_SURFACE_FRONT) made = make_window(s);
  if (kind == KXGL_SURFACE_LAYER) made = make_layer(s);
  if (!made) return kxgl_discard(s);
  if (kind == KXGL_SURFACE_PATTERN) {
    s->tiles = nullptr;
    // A pattern surface starts with no tiles and takes one extra reference.
    kxgl_ref(s);
  }
  s->resize = ogl_surface_resize;
  s->make_current = ogl_surface_make_current;
  const bool rgba = rgba_mode(colors);
  s->realize_palette = rgba ? ogl_surface_no_palette : ogl_surface_realize_palette;
  s->clear = rgba ? ogl_surface_clear_rgba : ogl_surface_clear_index;
  s->save_image = ogl_surface_save_image;
  s->save_image_scaled = ogl_surface_save_image_scaled;
  s->make_font_lists = ogl_surface_make_font_lists;
  return s;
}

// The last argument is ignored.
void ogl_surface_resize(Kxgl_Surface* s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  if (!s) return;
  // The window's drawable is in window coordinates whatever its place.
  if (s->kind != KXGL_SURFACE_FRONT) {
    s->x = x;
    s->y = y;
  }
  s->width = width;
  s->height = height;
}

// Only layer surfaces with a context switch contexts, and they do so on the front surface's
// drawable.
void ogl_surface_make_current(Kxgl_Surface* surface) {
  Ogl_Surface* s = ogl_surface_of(surface);
  if (!s || s->kind != KXGL_SURFACE_LAYER || !s->context) return;
  if (glp_drawable* drawable = ogl_front_drawable(s->driver)) glp_make_current(drawable, s->context);
}

// Only the front surface reports a count. It marks all color_count entries as written and returns
// that count; every other case returns 0.
int32_t ogl_surface_realize_palette(Kxgl_Surface* surface, uint8_t) {
  Ogl_Surface* s = ogl_surface_of(surface);
  Kxgl_Display_Colors* colors = s ? s->display_colors : nullptr;
  if (!s || !s->driver || !s->driver->front || !colors || !colors->log_palette || !ogl_front_drawable(s->driver))
    return 0;
  // Colour indexes are drawn as the palette's colours at each colour
  // change: the palette is realised when it is read.
  if (s->kind != KXGL_SURFACE_FRONT) return 0;
  colors->palette_entries_written = uint32_t(colors->color_count);
  return colors->color_count;
}

int32_t ogl_surface_no_palette(Kxgl_Surface*, uint8_t) { return 0; }

void ogl_surface_clear_rgba(Kxgl_Surface* surface, Kxgl_Renderer* renderer) {
  Ogl_Surface* s = ogl_surface_of(surface);
  if (!s || !s->display_colors) return;
  // The render state holds the device colour already (packed RGB).
  const uint32_t c = s->full_refresh ? s->clear_color : renderer && renderer->state ? renderer->state->color : 0;
  glClearColor((c & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c >> 16 & 0xFF) / 255.0f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

void ogl_surface_clear_index(Kxgl_Surface* surface, Kxgl_Renderer* renderer) {
  Ogl_Surface* s = ogl_surface_of(surface);
  if (!s || !s->display_colors) return;
  float r = 0, g = 0, b = 0;
  // The same choice as the RGBA clear, but the value goes through the palette with every plane bit
  // kept.
  const uint32_t value = s->full_refresh ? s->clear_color : renderer && renderer->state ? renderer->state->color : 0;
  ogl_color_of(s->display_colors, value, true, 0xFFFFFFFFu, &r, &g, &b);
  glClearColor(r, g, b, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

int32_t ogl_surface_save_image(Kxgl_Surface* s, Kxgl_Renderer* renderer, const char* file_name) {
  return ogl_surface_save_image_scaled(s, renderer, file_name, 1.0f, 1.0f);
}

// Rejects a scale that is not finite or is not positive, an empty surface, and a target side
// outside 1..32767. It then writes a 24-bit bottom-up BMP. The result is 1 only if every byte was
// written and the file closed.
int32_t ogl_surface_save_image_scaled(Kxgl_Surface* s, Kxgl_Renderer*, const char* file_name, float sx, float sy) {
  if (!s || !file_name || !std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0) return 0;
  const int32_t w = s->width, h = s->height;
  if (w <= 0 || h <= 0) return 0;
  const double target_w = std::trunc(double(w) * sx), target_h = std::trunc(double(h) * sy);
  if (target_w < 1 || target_h < 1 || target_w > kMaxSavedSide || target_h > kMaxSavedSide) return 0;
  const auto W = int32_t(target_w), H = int32_t(target_h);
  FILE* f = kx_open_output_stream(file_name, "w");
  if (!f) return 0;
  std::vector<uint8_t> source(size_t(w) * size_t(h) * 3, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A double-buffered context is read from its back buffer, where drawing goes.
  if (double_buffered()) glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, source.data());
  // Rows are padded to 4 bytes: W = 5 gives (120 + 31) / 32 * 4 = 16.
  const int32_t stride = ((W * 24 + 31) / 32) * 4;
  std::vector<uint8_t> out;
  out.reserve(54 + size_t(stride) * size_t(H));
  out.push_back('B');
  out.push_back('M');
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
  append_le32(out, uint32_t(54 + stride * H));
  append_le16(out, 0);
  append_le16(out, 0);
  append_le32(out, 54);
  for (uint32_t v : {40u, uint32_t(W), uint32_t(H)}) append_le32(out, v);
  append_le16(out, 1);
  append_le16(out, 24);
  for (uint32_t v : {0u, 0u, 2925u, 2925u, 0u, 0u}) append_le32(out, v);
  // Sampling takes the nearest pixel: target x maps to source trunc(x / sx), clamped to the last
  // column. With w = 100 and sx = 0.5, W is 50 and x 49 reads column 98.
  const double fx = 1.0 / sx, fy = 1.0 / sy;
  for (int32_t y = 0; y < H; y++) {
    // glReadPixels fills rows from the bottom up, which is the BMP row order, so no flip is
    // needed.
    const int32_t sy_row = std::min(int32_t(y * fy), h - 1);
    for (int32_t x = 0; x < W; x++) {
      const int32_t sx_col = std::min(int32_t(x * fx), w - 1);
      const uint8_t* p = &source[(size_t(sy_row) * size_t(w) + size_t(sx_col)) * 3];
      // OpenGL gives R, G, B; BMP stores B, G, R.
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    for (int32_t pad = W * 3; pad < stride; pad++) out.push_back(0);
  }
  const bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
  return fclose(f) == 0 && written ? 1 : 0;
}

// No font of this system holds a window-system font to make lists from.
uint32_t ogl_surface_make_font_lists(Ogl_List_Surface*, Kxgl_Font*) { return 0; }

// Frees a set of across * down tile slots. It deletes each named texture, frees each tile, then
// frees the slot array, the flipped buffer and the set itself.
void ogl_tile_set_free(Ogl_Tile_Set* set) {
  if (!set) return;
  if (set->tiles) {
    for (int32_t i = 0; i < set->across * set->down; i++) {
      if (!set->tiles[i]) continue;
      GLuint name = set->tiles[i]->name;
      if (name) glDeleteTextures(1, &name);
      free(set->tiles[i]);
    }
    free(set->tiles);
  }
  free(set->flipped);
  free(set);
}

// Releases the drawable, the context and the tile set, then hands over to the list surface's
// destroy. That one frees the cache before the base surface.
void ogl_surface_destroy(Kxgl_Object* object) {
  auto* s = static_cast<Ogl_Surface*>(object);
  if (!s) return;
  if (s->drawable) {
    glp_close_drawable(s->drawable);
    s->drawable = nullptr;
  }
  if (s->context) {
    glp_delete_context(s->context);
    s->context = nullptr;
  }
  ogl_tile_set_free(s->tiles);
  s->tiles = nullptr;
  ogl_list_surface_destroy(s);
}

void ogl_list_surface_destroy(Kxgl_Object* object) {
  auto* s = static_cast<Ogl_List_Surface*>(object);
  if (!s) return;
  if (s->cache_free) s->cache_free(&s->cache);
  kxgl_surface_destroy(s);
}

// Only a front target does anything. A back source puts the picture last shown back into the back
// buffer; a front source swaps to show the direct renderer's drawing. Other source kinds are
// ignored.
void ogl_list_surface_copy_to(Kxgl_Surface* target, Kxgl_Surface* source, Kxgl_Renderer*) {
  if (!target || !source || target->kind != KXGL_SURFACE_FRONT) return;
  glp_drawable* drawable = ogl_front_drawable(target->driver);
  if (source->kind == KXGL_SURFACE_BACK) {
    // What the direct renderer drew gives way to the picture last shown.
    glFlush();
    glp_draw_shown(drawable);
  } else if (source->kind == KXGL_SURFACE_FRONT) {
    // The direct renderer's drawing is shown; the picture kept stays the
    // normal renderers'.
    glFlush();
    glp_swap_buffers(drawable, false);
  }
}

void ogl_list_surface_copy_area(Kxgl_Surface*, int32_t, int32_t, Kxgl_Renderer*, Kxgl_Surface*, const Kxgl_Rect*) {}

// Returns a cached list base if there is one; otherwise it asks make_font_lists for one. A base of
// 0 means none and is not cached, so the next call asks again.
uint32_t ogl_list_surface_get_font_lists(Ogl_List_Surface* s, Kxgl_Font* key) {
  if (!s || !key) return 0;
  if (uint32_t base = s->cache_find(&s->cache, key)) return base;
  const uint32_t base = s->make_font_lists ? s->make_font_lists(s, key) : 0;
  if (base) {
    const Ogl_List_Entry entry{key, base};
    s->cache_add(&s->cache, &entry);
  }
  return base;
}

uint32_t ogl_list_surface_make_font_lists(Ogl_List_Surface*, Kxgl_Font*) { return 0; }

// Each cached base starts a run of 256 lists, which are deleted while they are still lists. The
// cache ends empty and can be used again.
void ogl_list_cache_free(Ogl_List_Cache* cache) {
  if (!cache) return;
  for (int32_t i = cache->count - 1; i >= 0; i--)
    if (glIsList(cache->entries[i].base)) glDeleteLists(cache->entries[i].base, 256);
  free(cache->entries);
  cache->entries = nullptr;
  cache->count = cache->capacity = 0;
}

// When full, the cache grows by kCacheStep: 10 entries at capacity 10 become room for 20. If
// realloc fails, the cache is left unchanged and false is returned.
bool ogl_list_cache_add(Ogl_List_Cache* cache, const Ogl_List_Entry* entry) {
  if (!cache || !entry) return false;
  if (cache->count >= cache->capacity) {
    const int32_t capacity = cache->capacity + kCacheStep;
    void* grown = realloc(cache->entries, sizeof(Ogl_List_Entry) * size_t(capacity));
    if (!grown) return false;
    cache->entries = static_cast<Ogl_List_Entry*>(grown);
    cache->capacity = capacity;
  }
  cache->entries[cache->count++] = *entry;
  return true;
}

// A linear search that returns the first match. 0 means not found, so a base of 0 cannot be told
// from a miss.
uint32_t ogl_list_cache_find(Ogl_List_Cache* cache, Kxgl_Font* key) {
  if (!cache) return 0;
  for (int32_t i = 0; i < cache->count; i++)
    if (cache->entries[i].key == key) return cache->entries[i].base;
  return 0;
}

// On a switch to the direct renderer, drawing goes to the back buffer and starts from the picture
// on screen. Every other renderer reads and draws the back buffer. Both paths flush first, and the
// generic switch runs last.
void ogl_driver_select_renderer(Kxgl_Driver* driver, Kxgl_Renderer* renderer) {
  if (driver && renderer && driver->front && driver->direct_renderer == renderer) {
    if (driver->current_renderer != renderer) {
      glFlush();
      if (double_buffered()) glDrawBuffer(GL_BACK);
      // The screen's picture is where the direct renderer starts from.
      glp_draw_shown(ogl_front_drawable(driver));
    }
    glFlush();
  } else if (driver && renderer) {
    glFlush();
    if (double_buffered()) {
      glReadBuffer(GL_BACK);
      glDrawBuffer(GL_BACK);
    }
  }
  kxgl_driver_select_renderer(driver, renderer);
}

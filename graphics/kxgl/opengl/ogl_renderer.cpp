// The OpenGL renderer's attribute, matrix, clip, image and mask slots.
//
// The render state keeps the colour as the device colour (packed RGB in
// RGBA mode, as the true-colour display colours hand it out; the colour
// index in colour-index mode), so that colours set straight into the state
// by the flat API and those set through the colour slot read alike.
#include "graphics/kxgl/opengl/ogl_renderer.h"

#include "platform/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_surface.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/os/byte_order.h"

namespace {

// Largest width or height accepted for an image, checked both on the size asked for and on the
// size in the image's header.
constexpr int32_t kMaxImageSide = 32767;

// RGBA mode means the driver's display colours have no palette; with no renderer, driver or
// colours this reports colour-index mode.
bool rgba_mode(Kxgl_Renderer* r) {
  Kxgl_Display_Colors* colors = r && r->driver ? r->driver->display_colors : nullptr;
  return colors && colors->no_palette;
}

Kxgl_Display_Colors* colors_of(Kxgl_Renderer* r) { return r && r->driver ? r->driver->display_colors : nullptr; }

// Standard "over" blending by source alpha, shared by smoothing, translucent colours and textured
// fills.
void blend_on() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Yields 0 when there is no driver or it has no settings, so callers get 0 as the fallback value.
kxgl_setting driver_setting(Kxgl_Driver* driver, int32_t key) {
  Kxgl_Settings* s = driver ? driver->settings : nullptr;
  return s ? s->get(s, key) : 0;
}

// Destroy hook installed by ogl_renderer_new: frees backend words 0 and 3 and zeroes all backend
// words before the generic renderer teardown.
void free_buffers(Kxgl_Object* object) {
  auto* r = static_cast<Kxgl_Renderer*>(object);
  free(reinterpret_cast<void*>(r->backend_words[0]));
  free(reinterpret_cast<void*>(r->backend_words[3]));
  for (uintptr_t& word : r->backend_words) word = 0;
  kxgl_renderer_destroy(object);
}

// One tile of the pattern's image from (row, column), zero beyond it.
Ogl_Tile* make_tile(const Kxgl_Pattern* p, int32_t tw, int32_t th, int32_t row, int32_t column) {
  // Copies at most tw columns and th rows of the pattern from (row, column). The buffer starts
  // zeroed, so parts of the tile past the image's right or bottom edge stay transparent black.
  GLuint name = 0;
  glGenTextures(1, &name);
  std::vector<uint8_t> buffer;
  auto* tile = static_cast<Ogl_Tile*>(calloc(1, sizeof(Ogl_Tile)));
  if (!tile) return nullptr;
  buffer.assign(size_t(tw) * size_t(th) * 4, 0);
  const auto* image = static_cast<const uint8_t*>(p->data);
  // For a 100-pixel image in a 128-wide tile at column 0, this copies 100 columns and leaves 28
  // zeroed.
  const int32_t columns = std::min(tw, p->width - column);
  for (int32_t y = 0; y < th && row + y < p->height; y++)
    memcpy(&buffer[size_t(y) * size_t(tw) * 4], image + (size_t(row + y) * size_t(p->width) + size_t(column)) * 4,
           size_t(columns) * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const GLfloat env[4] = {0, 0, 0, 1};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
  // Internal format 4 asks for four components. Unpack alignment 1 matches the tightly packed
  // buffer.
  glTexImage2D(GL_TEXTURE_2D, 0, 4, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
  tile->name = name;
  // Fraction of the tile that holds image, for texture coordinates. The test's 600-wide image in
  // 64-wide tiles ends at column 576, giving (600 - 576) / 64 = 24/64. Earlier tiles are full, at
  // 1.0.
  tile->s_extent = column + tw >= p->width ? float(p->width - column) / float(tw) : 1.0f;
  tile->t_extent = row + th >= p->height ? float(p->height - row) / float(th) : 1.0f;
  return tile;
}

// Smallest power of two, from 2 upward, that is not below n, capped at 2^30. For example, 100
// gives 128, 30 gives 32 and 1 gives 2.
int32_t power_of_two_at_least(int32_t n) {
  int32_t p = 2;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// Builds a pattern surface through the driver's factory and fills it with the pattern's texture
// tiles. A surface that is not an OpenGL surface is returned without tiles.
Kxgl_Surface* new_texture_surface(Kxgl_Renderer* r, Kxgl_Pattern* p) {
  Kxgl_Driver* d = r->driver;
  if (!d || !d->make_surface) return nullptr;
  Kxgl_Surface* s = d->make_surface(d, nullptr, KXGL_SURFACE_PATTERN, 0, 0, 0, 0, 0, 0);
  Ogl_Surface* os = ogl_surface_of(s);
  if (!os) return s;
  // The surface is made current first, so the textures are created in its context.
  s->make_current(s);
  os->tiles = ogl_build_tile_set(p, int32_t(driver_setting(d, KXGL_KEY_TILE_SIZE)));
  if (os->tiles) {
    // The surface reports one tile's size, not the image's.
    s->width = os->tiles->tile_width;
    s->height = os->tiles->tile_height;
  }
  return s;
}

// Copies the header from the front of the image. It accepts only 24- or 16-bit images whose sides
// lie within kMaxImageSide. A stated image size of 0 passes; a nonzero one must cover stride times
// height.
bool image_header(const void* image, gdi_dib_header* h) {
  memcpy(h, image, sizeof *h);
  if (h->size < sizeof *h || h->size > 4096) return false;
  if (h->bit_count != 24 && h->bit_count != 16) return false;
  if (h->width <= 0 || h->height <= 0 || h->width > kMaxImageSide || h->height > kMaxImageSide) return false;
  const size_t needed = size_t(gdi_dib_stride(h->width, h->bit_count)) * size_t(h->height);
  return h->size_image == 0 || h->size_image >= needed;
}

}  // namespace

// Construction.

Kxgl_Renderer* ogl_create_renderer(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                   uint32_t plane_mask) {
  Kxgl_Renderer* r = ogl_renderer_new(sizeof(Kxgl_Renderer), driver, colors, level, plane_mask);
  if (!r) return nullptr;
  ogl_renderer_init(r);
  // A nonzero shade_model makes ogl_renderer_set_clip switch the shade model along with the
  // scissor.
  if (auto* state = static_cast<Ogl_Render_State*>(r->state)) state->shade_model = 1;
  return r;
}

Kxgl_Renderer* ogl_renderer_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                uint32_t plane_mask) {
  Kxgl_Display_Colors* driver_colors = driver ? driver->display_colors : nullptr;
  // Unlike rgba_mode, a driver without display colours counts as RGBA here, so it gets the RGBA
  // slot table.
  const bool rgba = !driver_colors || driver_colors->no_palette;
  Kxgl_Renderer* r = kxgl_renderer_new(size, driver, colors, level, plane_mask, ogl_renderer_ops(rgba));
  if (r) r->destroy = free_buffers;
  return r;
}

void ogl_renderer_init(Kxgl_Renderer* r) {
  if (!r) return;
  // A state is made only when the renderer has none yet and the driver has display colours.
  if (r->driver && r->driver->display_colors && !r->state)
    r->state = ogl_render_state_new(r->driver, r->driver->display_colors);
  kxgl_renderer_init(r);
}

Kxgl_Render_State* ogl_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors) {
  // Without driver settings no state is made, since the miter and threshold values come from them.
  if (!driver || !driver->settings) return nullptr;
  auto* s = static_cast<Ogl_Render_State*>(kxgl_render_state_new(driver, colors, sizeof(Ogl_Render_State)));
  if (!s) return nullptr;
  // The setting is in thousandths, so a stored 1500 gives a miter factor of 1.5.
  s->miter_factor = float(driver_setting(driver, KXGL_KEY_MITER_PER_MILLE)) / 1000.0f;
  s->line_polygon_threshold = int32_t(driver_setting(driver, KXGL_KEY_LINE_POLYGON_THRESHOLD));
  return s;
}

// Viewport and clip.

void ogl_renderer_set_viewport(Kxgl_Renderer* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!r || !r->state) return;
  kxgl_renderer_set_viewport(r, x, y, width, height);
  glViewport(x, y, std::max(width, 0), std::max(height, 0));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A normalised state maps -1..1 onto the viewport. Otherwise one unit is one pixel: a viewport
  // at x = 0 and 100 wide spans 0 to 99.
  if (r->state->normalised)
    glOrtho(-1, 1, -1, 1, -1, 1);
  else
    glOrtho(x, double(x) + width - 1, y, double(y) + height - 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
}

void ogl_renderer_push_viewport(Kxgl_Renderer* r) {
  if (!r) return;
  kxgl_renderer_push_viewport(r);
  // Saves the GL viewport along with the renderer's own copy, so each push must be matched by
  // ogl_renderer_pop_viewport.
  glPushAttrib(GL_VIEWPORT_BIT);
}

void ogl_renderer_pop_viewport(Kxgl_Renderer* r) {
  if (!r) return;
  kxgl_renderer_pop_viewport(r);
  glPopAttrib();
}

void ogl_renderer_set_clip(Kxgl_Renderer* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!r || !r->state || !r->state->clip || !r->surface) return;
  kxgl_renderer_set_clip(r, x, y, width, height);
  auto* state = static_cast<Ogl_Render_State*>(r->state);
  const Kxgl_Surface* s = r->surface;
  // A clip that covers the whole surface turns the scissor off. A smaller one becomes a scissor
  // box in window coordinates, counted from the bottom edge as OpenGL counts them.
  if (x <= s->x && y <= s->y && width >= s->width && height >= s->height) {
    if (state->shade_model) glShadeModel(GL_FLAT);
    glDisable(GL_SCISSOR_TEST);
  } else {
    if (state->shade_model) glShadeModel(GL_SMOOTH);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
  }
}

// Attributes.

void ogl_renderer_set_smoothing(Kxgl_Renderer* r, uint32_t mode) {
  // Setting the mode already in force does nothing.
  if (!r || !r->state || r->state->smoothing == mode) return;
  r->state->smoothing = mode;
  // Mode 2 smooths lines and polygons, and mode 1 smooths lines only; both need blending. Any
  // other mode turns smoothing and blending off.
  if (mode == 2) {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    blend_on();
  } else if (mode == 1) {
    glEnable(GL_LINE_SMOOTH);
    blend_on();
  } else {
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
}

void ogl_renderer_set_alpha(Kxgl_Renderer* r, uint16_t alpha) {
  if (!r || !r->state || r->state->alpha == alpha) return;
  r->state->alpha = alpha;
  // Full alpha can drop blending only when smoothing is off, because smoothed edges still blend.
  if (alpha == 255) {
    if (r->state->smoothing == 0) glDisable(GL_BLEND);
  } else {
    blend_on();
  }
}

void ogl_send_color(Kxgl_Renderer* r) {
  if (!r || !r->state) return;
  Kxgl_Display_Colors* colors = colors_of(r);
  if (!colors) return;
  float red = 0, green = 0, blue = 0;
  // In RGBA mode the device colour packs red in the low byte, then green, then blue. For example,
  // 0x00FF8000 sends red 0, green 128/255 and blue 1.0.
  if (rgba_mode(r)) {
    const uint32_t c = r->state->color;
    red = (c & 0xFF) / 255.0f;
    green = (c >> 8 & 0xFF) / 255.0f;
    blue = (c >> 16 & 0xFF) / 255.0f;
  } else {
    ogl_color_of(colors, r->state->color, true, r->full_mask, &red, &green, &blue);
  }
  if (r->state->alpha == 255)
    glColor3f(red, green, blue);
  else
    glColor4f(red, green, blue, (r->state->alpha & 255) / 255.0f);
}

void ogl_renderer_set_color_rgba(Kxgl_Renderer* r, uint32_t color) {
  Kxgl_Display_Colors* colors = colors_of(r);
  if (!r || !r->state || !colors) return;
  // The colour is turned into the device colour before it is stored, so it reads the same as
  // colours the flat API writes straight into the state.
  r->state->color = colors->device_color(colors, int32_t(color));
  ogl_send_color(r);
}

void ogl_renderer_set_color_index(Kxgl_Renderer* r, uint32_t color) {
  if (!r || !r->state || !colors_of(r)) return;
  // In colour-index mode the index itself is the device colour.
  r->state->color = color;
  ogl_send_color(r);
}

void ogl_renderer_set_line_width(Kxgl_Renderer* r, float width) {
  if (!r || !r->state) return;
  const bool smooth = r->state->smoothing != 0;
  // Line smoothing and blending are switched off while the width changes and restored afterwards.
  if (smooth) {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
  r->state->line_width = width;
  // Zero, negative or non-finite widths are still recorded in the state, where the wide-line code
  // reads them, but are not sent to OpenGL.
  if (std::isfinite(width) && width > 0) glLineWidth(width);
  if (smooth) {
    glEnable(GL_LINE_SMOOTH);
    blend_on();
  }
}

void ogl_renderer_set_line_style(Kxgl_Renderer* r, Kxgl_Line_Style* style) {
  if (!r || !r->state || !style) return;
  kxgl_renderer_set_line_style(r, style);
  // All 16 bits set means a solid line, so stippling is off. Otherwise each bit covers one pixel,
  // since the repeat factor is 1.
  if (style->bits < 0xFFFF) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, style->bits);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
  const float width = r->state->line_width;
  if (std::isfinite(width) && width > 0) glLineWidth(width);
}

void ogl_renderer_set_fill_pattern(Kxgl_Renderer* r, Kxgl_Pattern* p) {
  if (!r || !r->state || !r->state->fill_pattern || !p) return;
  r->state->fill_pattern = p;
  // Pattern id 0 means a plain fill: both texturing and polygon stippling are turned off.
  if (p->id == 0) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POLYGON_STIPPLE);
  } else if (p->kind == KXGL_PATTERN_STIPPLE) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_POLYGON_STIPPLE);
    // The stipple mask is read from the pattern's data.
    if (p->data) glPolygonStipple(static_cast<const GLubyte*>(p->data));
  } else if (p->kind == KXGL_PATTERN_RGBA) {
    glDisable(GL_POLYGON_STIPPLE);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A cached OpenGL surface is reused. Anything else is released and replaced with a newly built
    // texture surface.
    Kxgl_Surface* s = p->cached_surface;
    if (s && ogl_surface_of(s)) {
      s->make_current(s);
    } else {
      kxgl_release(p->cached_surface);
      // The factory's surface holds its first reference, now the pattern's.
      p->cached_surface = new_texture_surface(r, p);
    }
    blend_on();
  }
}

// Matrices.

void ogl_renderer_load_identity(Kxgl_Renderer* r) {
  // Each matrix slot updates the renderer's own matrix and then the GL modelview matrix, so the
  // two stay in step for ogl_renderer_to_device.
  if (!r) return;
  kxgl_renderer_load_identity(r);
  glLoadIdentity();
}
void ogl_renderer_load_matrix(Kxgl_Renderer* r, const float* m) {
  if (!r || !m) return;
  kxgl_renderer_load_matrix(r, m);
  glLoadMatrixf(m);
}
void ogl_renderer_push_matrix(Kxgl_Renderer* r) {
  if (!r) return;
  kxgl_renderer_push_matrix(r);
  glPushMatrix();
}
void ogl_renderer_pop_matrix(Kxgl_Renderer* r) {
  if (!r) return;
  kxgl_renderer_pop_matrix(r);
  glPopMatrix();
}
void ogl_renderer_scale(Kxgl_Renderer* r, float sx, float sy, float sz) {
  if (!r) return;
  kxgl_renderer_scale(r, sx, sy, sz);
  glScalef(sx, sy, sz);
}
void ogl_renderer_rotate(Kxgl_Renderer* r, int16_t angle, uint8_t axis) {
  if (!r) return;
  kxgl_renderer_rotate(r, angle, axis);
  // Angles are in tenths of a degree: 900 turns 90 degrees. An axis other than 'x', 'y' or 'z'
  // changes only the renderer's own matrix.
  const float degrees = float(angle) / 10.0f;
  if (axis == 'x') glRotatef(degrees, 1, 0, 0);
  if (axis == 'y') glRotatef(degrees, 0, 1, 0);
  if (axis == 'z') glRotatef(degrees, 0, 0, 1);
}
void ogl_renderer_translate(Kxgl_Renderer* r, float tx, float ty, float tz) {
  if (!r) return;
  kxgl_renderer_translate(r, tx, ty, tz);
  glTranslatef(tx, ty, tz);
}
void ogl_renderer_multiply_matrix(Kxgl_Renderer* r, const float* m) {
  if (!r || !m) return;
  kxgl_renderer_multiply_matrix(r, m);
  glMultMatrixf(m);
}

void ogl_renderer_to_device(Kxgl_Renderer* r, Kxgl_Device_Points* b, const Kxgl_Point* v, int32_t count) {
  Kxgl_Render_State* state = r ? r->state : nullptr;
  if (!state || !state->matrix || !b || !v || count <= 0) return;
  // Output goes into b's point buffer after reserving room for count points. The call does nothing
  // if the reservation fails.
  if (!kxgl_device_points_reserve(b, count, sizeof(Kxgl_Point))) return;
  const float* m = state->matrix;
  auto* out = static_cast<Kxgl_Point*>(b->points);
  for (int32_t i = 0; i < count; i++) {
    const float x = v[i].x, y = v[i].y;
    // Only the 2D part of the column-major matrix is applied: x scale m[0], shear m[4] and move
    // m[12]; y scale m[5], shear m[1] and move m[13]. Terms with identity values are skipped. A
    // scale of 2 maps x = 10 to 20.
    float dx = m[0] != 1.0f ? x * m[0] : x;
    float dy = m[5] != 1.0f ? y * m[5] : y;
    if (m[4] != 0.0f) dx += y * m[4];
    if (m[1] != 0.0f) dy += x * m[1];
    if (m[12] != 0.0f) dx += m[12];
    if (m[13] != 0.0f) dy += m[13];
    // A normalised state then maps device units by its scale and offset.
    if (state->normalised) {
      dx = dx * state->x_scale + state->x_offset;
      dy = dy * state->y_scale + state->y_offset;
    }
    out[i] = {dx, dy};
  }
  b->count = count;
}

// Images.

void ogl_raster_pos(float x, float y) {
  // Sets the raster position for image drawing. When that point falls outside the clip volume,
  // OpenGL marks the raster position invalid and would draw nothing, so the window position is
  // worked out here instead.
  glRasterPos2f(x, y);
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (valid) return;
  GLdouble mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  double eye[4], clip[4];
  // Modelview, then projection, applied to (x, y, 0, 1) in column-major order.
  for (int i = 0; i < 4; i++) eye[i] = mv[i] * x + mv[4 + i] * y + mv[12 + i];
  for (int i = 0; i < 4; i++) clip[i] = pr[i] * eye[0] + pr[4 + i] * eye[1] + pr[8 + i] * eye[2] + pr[12 + i] * eye[3];
  if (clip[3] == 0.0) return;
  // Perspective divide and viewport mapping. In a viewport at 0, 100 wide, clip x / w = -1.2 gives
  // 0 + (-0.2) * 50 = -10.
  const double wx = vp[0] + (clip[0] / clip[3] + 1.0) * vp[2] / 2.0;
  const double wy = vp[1] + (clip[1] / clip[3] + 1.0) * vp[3] / 2.0;
  // Positions that cannot be reached, or that lie more than 1e7 pixels away, leave the raster
  // position invalid.
  if (!std::isfinite(wx) || !std::isfinite(wy) || std::fabs(wx) > 1e7 || std::fabs(wy) > 1e7) return;
  // From the viewport's corner, which is valid, the position moves on
  // without being tested again.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // With identity matrices, (-1, -1) is the viewport's lower-left corner, which is always valid.
  glRasterPos2f(-1.0f, -1.0f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // A zero-size bitmap draws nothing but moves the raster position by its offset, here from the
  // corner to the worked-out window point.
  glBitmap(0, 0, 0, 0, float(wx - vp[0]), float(wy - vp[1]), nullptr);
}

void ogl_renderer_draw_image(Kxgl_Renderer* r, Kxgl_Surface*, float x, float y, int32_t width, int32_t height,
                             const void* image) {
  if (!r || !image || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  gdi_dib_header h;
  if (!image_header(image, &h)) return;
  const auto* pixels = static_cast<const uint8_t*>(image) + h.size;
  const size_t stride = size_t(gdi_dib_stride(h.width, h.bit_count));
  // White is made current before the raster position is set, since that call takes the current
  // colour. The state's colour is sent again at the end.
  glColor4f(1, 1, 1, 1);
  ogl_raster_pos(x, y);
  // A 24-bit image at its own size is drawn directly from its rows.
  if (h.bit_count == 24 && h.width == width && h.height == height) {
    // The rows as stored: blue, green, red, each row padded to 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  } else {
    // The conversion buffer is static and shared by every call; it is kept between calls unless it
    // grows large.
    static std::vector<uint8_t> buffer;
    buffer.resize(size_t(width) * size_t(height) * 3);
    // Nearest-pixel scaling: source index = destination index times source/destination size,
    // clamped to the last pixel. With a 100-wide source drawn 200 wide, column 7 reads source
    // column 3.
    const double fx = double(h.width) / width, fy = double(h.height) / height;
    uint8_t* out = buffer.data();
    for (int32_t row = 0; row < height; row++) {
      const uint8_t* src = pixels + size_t(std::min(int32_t(row * fy), h.height - 1)) * stride;
      for (int32_t col = 0; col < width; col++, out += 3) {
        const auto sc = size_t(std::min(int32_t(col * fx), h.width - 1));
        if (h.bit_count == 24) {
          out[0] = src[sc * 3 + 2];
          out[1] = src[sc * 3 + 1];
          out[2] = src[sc * 3];
        } else {
          // 16-bit pixels are little-endian 5-5-5 with red in bits 10 to 14. Each 5-bit value is
          // shifted up by 3, so full intensity becomes 248.
          const uint16_t p = get_le16(&src[sc * 2]);
          out[0] = uint8_t((p >> 10 & 31) << 3);
          out[1] = uint8_t((p >> 5 & 31) << 3);
          out[2] = uint8_t((p & 31) << 3);
        }
      }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer.data());
    // A buffer bigger than a 640 by 480 RGB image is freed, so one large image does not keep its
    // memory.
    if (buffer.size() > size_t(640) * 480 * 3) {
      buffer.clear();
      buffer.shrink_to_fit();
    }
  }
  ogl_send_color(r);
}

// The drawing mask, in the stencil.

void ogl_renderer_begin_mask(Kxgl_Renderer* r) {
  if (!r) return;
  glClearColor(0, 0, 0, 1);
  // Starting the mask clears the stencil and stops colour writes. Every pixel drawn after this
  // sets the stencil to 1, until ogl_renderer_keep_mask freezes it.
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(0, 0, 0, 0);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
}
void ogl_renderer_disable_mask(Kxgl_Renderer* r) {
  if (r) glDisable(GL_STENCIL_TEST);
}
void ogl_renderer_enable_color_writes(Kxgl_Renderer* r) {
  if (r) glColorMask(1, 1, 1, 1);
}
// Inside passes only where the stencil is 1; outside passes only where it is not. This takes
// effect once the stencil test is on, which ogl_renderer_begin_mask does.
void ogl_renderer_set_mask_mode(Kxgl_Renderer* r, uint8_t inside) {
  if (r) glStencilFunc(inside ? GL_EQUAL : GL_NOTEQUAL, 1, 1);
}
void ogl_renderer_keep_mask(Kxgl_Renderer* r) {
  if (r) glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ogl_renderer_clear_rgba(Kxgl_Surface* s, Kxgl_Renderer* r) {
  if (!s || !r || !r->state || !s->display_colors) return;
  const uint32_t c = r->state->color;
  // The state's colour is unpacked as in ogl_send_color: red in the low byte.
  glClearColor((c & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c >> 16 & 0xFF) / 255.0f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

void ogl_renderer_clear_index(Kxgl_Surface* s, Kxgl_Renderer* r) {
  if (!s || !r || !r->state || !s->display_colors) return;
  float red = 0, green = 0, blue = 0;
  // In colour-index mode the index is looked up to get the clear colour.
  ogl_color_of(s->display_colors, r->state->color, true, r->full_mask, &red, &green, &blue);
  glClearColor(red, green, blue, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Texture tiles.

Ogl_Tile_Set* ogl_build_tile_set(const Kxgl_Pattern* p, int32_t tile_size_setting) {
  if (!p || !p->data || p->width <= 0 || p->height <= 0 || p->kind != KXGL_PATTERN_RGBA) return nullptr;
  // Each side is first rounded up to a power of two; one tile suffices while both fit under the
  // limit.
  int32_t tw = power_of_two_at_least(p->width), th = power_of_two_at_least(p->height);
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (limit <= 0) return nullptr;
  // A tile-size setting replaces the GL texture limit only when it is at least 64, not above the
  // limit, and divides it evenly. Otherwise the limit stays.
  if (tile_size_setting >= 64 && tile_size_setting <= limit && limit % tile_size_setting == 0)
    limit = tile_size_setting;
  int32_t across = 1, down = 1;
  if (tw >= limit) {
    tw = limit;
    // Oversized sides are cut into limit-sized tiles. With 600 by 100 and a limit of 64, this
    // gives (600 + 63) / 64 = 10 across and 2 down.
    across = (p->width + limit - 1) / limit;
  }
  if (th >= limit) {
    th = limit;
    down = (p->height + limit - 1) / limit;
  }
  auto* set = static_cast<Ogl_Tile_Set*>(calloc(1, sizeof(Ogl_Tile_Set)));
  if (!set) return nullptr;
  set->tiles = static_cast<Ogl_Tile**>(calloc(size_t(across) * size_t(down), sizeof(Ogl_Tile*)));
  if (!set->tiles) {
    free(set);
    return nullptr;
  }
  set->across = across;
  set->down = down;
  set->tile_width = tw;
  set->tile_height = th;
  for (int32_t row = 0; row < down; row++) {
    for (int32_t column = 0; column < across; column++) {
      // Tiles are stored row by row, and a failed tile frees the whole set built so far.
      Ogl_Tile* tile = make_tile(p, tw, th, row * th, column * tw);
      if (!tile) {
        ogl_tile_set_free(set);
        return nullptr;
      }
      set->tiles[row * across + column] = tile;
    }
  }
  return set;
}

const Kxgl_Renderer_Ops* ogl_renderer_ops(bool rgba) {
  // Only these slots differ from the generic renderer's defaults, which fill every other slot.
  static constexpr Kxgl_Renderer_Ops overrides = {
      .set_viewport = ogl_renderer_set_viewport,
      .push_viewport = ogl_renderer_push_viewport,
      .pop_viewport = ogl_renderer_pop_viewport,
      .set_clip = ogl_renderer_set_clip,
      .set_smoothing = ogl_renderer_set_smoothing,
      .set_alpha = ogl_renderer_set_alpha,
      .set_color = ogl_renderer_set_color_rgba,
      .set_line_width = ogl_renderer_set_line_width,
      .set_line_style = ogl_renderer_set_line_style,
      .set_fill_pattern = ogl_renderer_set_fill_pattern,
      .load_identity = ogl_renderer_load_identity,
      .load_matrix = ogl_renderer_load_matrix,
      .push_matrix = ogl_renderer_push_matrix,
      .pop_matrix = ogl_renderer_pop_matrix,
      .to_device = ogl_renderer_to_device,
      .scale = ogl_renderer_scale,
      .rotate = ogl_renderer_rotate,
      .translate = ogl_renderer_translate,
      .multiply_matrix = ogl_renderer_multiply_matrix,
      .compute_tex_coords = ogl_renderer_compute_tex_coords,
      .draw_polyline = ogl_renderer_draw_polyline,
      .draw_closed_polyline = ogl_renderer_draw_closed_polyline,
      .draw_polygon = ogl_renderer_draw_polygon,
      .flush = ogl_renderer_flush,
      .draw_point = ogl_renderer_draw_point,
      .draw_image = ogl_renderer_draw_image,
      .begin_mask = ogl_renderer_begin_mask,
      .disable_mask = ogl_renderer_disable_mask,
      .enable_color_writes = ogl_renderer_enable_color_writes,
      .set_mask_mode = ogl_renderer_set_mask_mode,
      .keep_mask = ogl_renderer_keep_mask,
  };
  static const Kxgl_Renderer_Ops rgba_ops = kxgl_renderer_ops_over(kxgl_renderer_defaults, overrides);
  // The colour-index table matches the RGBA table except that colours are stored as indices
  // without conversion.
  static const Kxgl_Renderer_Ops index_ops = [] {
    Kxgl_Renderer_Ops ops = rgba_ops;
    ops.set_color = ogl_renderer_set_color_index;
    return ops;
  }();
  return rgba ? &rgba_ops : &index_ops;
}

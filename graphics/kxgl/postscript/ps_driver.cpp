#include "graphics/kxgl/postscript/ps_driver.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "graphics/kxgl/postscript/ps_glyph_font.h"
#include "graphics/kxgl/postscript/ps_renderer.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// Paper sizes in points, width x height.
constexpr int32_t kPaper[PS_PAPER_KINDS - 1][2] = {{612, 792}, {612, 1008}, {540, 756}, {595, 842}, {516, 727}};
constexpr int32_t kCustomPaper = 5;
// The frame lies 10 points outside the printable area; its line is 1 wide.
constexpr int32_t kFrameReach = 11;
// Room for any paper a print asks for: some 350 inches.
constexpr double kLargestPaper = 25000.0;

kxgl_setting get(Kxgl_Settings* s, int32_t key) { return s ? s->get(s, key) : 0; }

// Thousandths of an inch as whole points, held to a sane range.
int32_t points_of(kxgl_setting thousandths) {
  const double points = double(thousandths) / 1000.0 * 72.0;
  return int32_t(std::clamp(points, -kLargestPaper, kLargestPaper));
}

bool paper_size(Kxgl_Settings* s, int32_t* width, int32_t* height) {
  const kxgl_setting kind = get(s, 46);
  if (kind < 0 || kind >= PS_PAPER_KINDS) return false;
  if (kind == kCustomPaper) {
    *width = points_of(get(s, 47));
    *height = points_of(get(s, 48));
  } else {
    *width = kPaper[kind][0];
    *height = kPaper[kind][1];
  }
  return true;
}

bool page_size(Kxgl_Settings* s, int32_t* width, int32_t* height) {
  int32_t pw = 0, ph = 0;
  if (!paper_size(s, &pw, &ph)) return false;
  switch (get(s, 45)) {
    case 0:
      *width = pw - 2 * PS_MARGIN;
      *height = ph - 2 * PS_MARGIN;
      return true;
    case 1:
      *width = ph - 2 * PS_MARGIN;
      *height = pw - 2 * PS_MARGIN;
      return true;
    default:
      return false;
  }
}

// A text for a DSC comment: control characters dropped, at most `room`
// bytes kept.
void comment_text(char* out, size_t room, const char* text) {
  size_t n = 0;
  for (const char* p = text ? text : ""; *p && n + 1 < room; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out[n++] = *p;
  out[n] = '\0';
}

// The name of the user the print is made for: the login name.
const char* login_name() {
  static char name[64];
  if (getlogin_r(name, sizeof name) == 0 && name[0]) return name;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  return "unknown";
}

Ps_Driver* ps_driver(Kxgl_Driver* driver) { return ps_driver_of(driver); }

// The CR LF stream: a line is gathered until its end, and broken at its
// last space when it would pass the limit.
struct line_stream {
  FILE* out;
  char line[PS_LINE_MAX + 1];
  int32_t length;
  bool failed;
};

void put_line(line_stream* s, const char* text, int32_t length) {
  if (fwrite(text, 1, size_t(length), s->out) != size_t(length) || fwrite("\r\n", 1, 2, s->out) != 2)
    s->failed = true;
}

// Breaks the full line: what comes before its last space goes out, the
// rest starts the next line (a comment goes on as a comment).
void break_line(line_stream* s) {
  const bool dsc = s->line[0] == '%' && s->line[1] == '%';
  const bool comment = s->line[0] == '%';
  // A comment keeps its keyword and first word on its first line.
  int32_t keep = 0;
  if (comment)
    while (keep < s->length && s->line[keep] != ' ') ++keep;
  int32_t at = s->length - 1;
  while (at > keep && s->line[at] != ' ') --at;
  if (at <= keep) at = 0;
  const int32_t cut = at > 0 ? at : s->length;    // no space: a hard break
  const int32_t rest_from = at > 0 ? at + 1 : s->length;
  put_line(s, s->line, cut);
  char rest[PS_LINE_MAX + 1];
  int32_t rest_length = s->length - rest_from;
  memcpy(rest, s->line + rest_from, size_t(rest_length));
  const char* prefix = dsc ? "%%+ " : comment ? "% " : "";
  const auto prefix_length = int32_t(strlen(prefix));
  // A continuation never ends up longer than the line it came from.
  rest_length = std::min(rest_length, PS_LINE_MAX - prefix_length - 1);
  memcpy(s->line, prefix, size_t(prefix_length));
  memcpy(s->line + prefix_length, rest, size_t(rest_length));
  s->length = prefix_length + rest_length;
}

ssize_t stream_write(void* cookie, const char* data, size_t size) {
  auto* s = static_cast<line_stream*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\r') continue;
    if (c == '\n') {
      put_line(s, s->line, s->length);
      s->length = 0;
      continue;
    }
    if (s->length == PS_LINE_MAX) break_line(s);
    s->line[s->length++] = c;
  }
  return s->failed ? -1 : ssize_t(size);
}

int stream_close(void* cookie) {
  auto* s = static_cast<line_stream*>(cookie);
  if (s->length > 0) put_line(s, s->line, s->length);
  const bool failed = s->failed;
  const int closed = fclose(s->out);
  free(s);
  return failed || closed != 0 ? -1 : 0;
}

}  // namespace

FILE* ps_open_stream(const char* path) {
  if (!path) return nullptr;
  FILE* out = kx_open_output_stream(path, "w");
  if (!out) return nullptr;
  auto* s = static_cast<line_stream*>(calloc(1, sizeof(line_stream)));
  if (!s) {
    fclose(out);
    return nullptr;
  }
  s->out = out;
  const cookie_io_functions_t io = {nullptr, stream_write, nullptr, stream_close};
  FILE* stream = fopencookie(s, "w", io);
  if (!stream) {
    fclose(out);
    free(s);
  }
  return stream;
}

Ps_Driver* ps_driver_of(Kxgl_Driver* driver) {
  return driver && driver->type_tag == KXGL_TAG_POSTSCRIPT_DRIVER ? static_cast<Ps_Driver*>(driver) : nullptr;
}

Kxgl_Driver* ps_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings) {
  auto* driver = static_cast<Ps_Driver*>(kxgl_driver_new(list, sizeof(Ps_Driver), colors, settings));
  if (!driver) return nullptr;
  driver->type_tag = KXGL_TAG_POSTSCRIPT_DRIVER;
  driver->destroy = ps_driver_destroy;
  driver->make_renderer = ps_renderer_new;
  driver->make_surface = ps_surface_new;
  Kxgl_Settings* own = driver->settings;
  own->set(own, KXGL_KEY_SHARE_BACK_SURFACE, 1);
  own->set(own, KXGL_KEY_DOUBLE_BUFFER, 0);
  driver->get_page_size = ps_driver_get_page_size;
  driver->fit_scale = ps_driver_fit_scale;

  // The list holds the driver's only reference: leaving it drops it.
  // Destroying a driver forgets the current one, which stays current here.
  auto drop = [&] {
    Kxgl_Driver* current = kxgl_current_driver();
    if (!list || !list->remove(list, driver)) {
      kxgl_discard(driver);
    }
    kxgl_make_current(current);
  };
  driver->file_name = reinterpret_cast<const char*>(own->get(own, KXGL_KEY_PRINT_FILE));
  if (!driver->file_name || own->get(own, KXGL_KEY_PRINT_FILE) == -1) {
    drop();
    return nullptr;
  }
  driver->font_map = kxgl_font_map_new();

  int32_t width = 0, height = 0;
  driver->get_page_size(driver, &width, &height);
  if (width <= 0 || height <= 0) {
    KX_PRINT_ERROR("Print: the printable page of %d x %d points holds nothing: %s is not written\n", width, height,
                   driver->file_name);
    drop();
    return nullptr;
  }
  own->set(own, KXGL_KEY_X, 0);
  own->set(own, KXGL_KEY_Y, 0);
  own->set(own, KXGL_KEY_WIDTH, width);
  own->set(own, KXGL_KEY_HEIGHT, height);
  kxgl_driver_open(driver);
  return driver;
}

void ps_driver_destroy(Kxgl_Object* object) {
  auto* driver = static_cast<Ps_Driver*>(object);
  if (!driver) return;
  if (driver->font_map) driver->font_map->destroy(driver->font_map);
  driver->font_map = nullptr;
  kxgl_driver_destroy(driver);
}

bool ps_driver_get_page_size(Ps_Driver* driver, int32_t* width, int32_t* height) {
  if (!driver || !width || !height) return false;
  return page_size(driver->settings, width, height);
}

void ps_driver_fit_scale(Ps_Driver* driver, Kxgl_Renderer* renderer, int32_t width, int32_t height) {
  Ps_Render_State* state = ps_render_state_of(renderer);
  if (!driver || !state) return;
  Kxgl_Settings* s = driver->settings;
  state->page_x = int32_t(std::clamp<kxgl_setting>(get(s, 51), -100000, 100000));
  state->page_y = int32_t(std::clamp<kxgl_setting>(get(s, 52), -100000, 100000));
  state->scale = float(double(get(s, 53)) / 1000.0);
  if (state->scale != 0.0f) return;
  int32_t w = 0, h = 0;
  driver->get_page_size(driver, &w, &h);
  // An empty drawing has nothing to fit: it keeps scale 1.
  if (width <= 0 || height <= 0) {
    state->scale = 1.0f;
    return;
  }
  state->scale = std::min(float(w - state->page_x) / float(width), float(h - state->page_y) / float(height));
}

bool ps_page_box(Kxgl_Settings* settings, int32_t box[4]) {
  int32_t pw = 0, ph = 0, w = 0, h = 0;
  if (!paper_size(settings, &pw, &ph) || !page_size(settings, &w, &h)) return false;
  // Portrait or turned, the marks lie within the paper less its margins.
  const int32_t reach = get(settings, 49) ? kFrameReach : 0;
  box[0] = PS_MARGIN - reach;
  box[1] = PS_MARGIN - reach;
  box[2] = pw - PS_MARGIN + reach;
  box[3] = ph - PS_MARGIN + reach;
  return true;
}

Ps_Surface* ps_surface_of(Kxgl_Surface* surface) {
  return surface && surface->type_tag == KXGL_TAG_POSTSCRIPT_SURFACE ? static_cast<Ps_Surface*>(surface) : nullptr;
}

FILE* ps_surface_file(Kxgl_Surface* surface) {
  Ps_Surface* s = ps_surface_of(surface);
  return s ? s->file : nullptr;
}

Kxgl_Surface* ps_surface_new(Kxgl_Driver* base, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare) {
  Kxgl_Surface* surface =
      kxgl_surface_new(sizeof(Ps_Surface), base, colors, kind, x, y, width, height, plane_mask, spare);
  if (!surface) return nullptr;
  // Pattern surfaces carry the bit buffer and are the back-end's own.
  if (kind == KXGL_SURFACE_PATTERN) {
    surface->type_tag = KXGL_TAG_POSTSCRIPT_SURFACE;
    surface->destroy = ps_surface_destroy;
    surface->resize = ps_surface_resize;
    surface->copy_to = ps_surface_copy_to;
    surface->end_page = ps_surface_end_page;
  }
  if (kind != KXGL_SURFACE_FRONT) return surface;
  Ps_Driver* driver = ps_driver(base);
  auto* s = static_cast<Ps_Surface*>(surface);
  s->type_tag = KXGL_TAG_POSTSCRIPT_SURFACE;
  s->destroy = ps_surface_destroy;
  s->resize = ps_surface_resize;
  s->copy_to = ps_surface_copy_to;
  s->end_page = ps_surface_end_page;
  s->file = driver ? ps_open_stream(driver->file_name) : nullptr;
  if (!s->file) {
    if (driver && driver->file_name)
      KX_PRINT_ERROR("Print: cannot write the file %s: %s\n", driver->file_name, strerror(errno));
    return kxgl_discard(s);
  }
  Kxgl_Settings* settings = driver->settings;
  int32_t w = 0, h = 0;
  driver->get_page_size(driver, &w, &h);
  int32_t box[4] = {0, 0, 0, 0};
  ps_page_box(settings, box);
  ps_write_header(s->file, driver->file_name, box);
  // Without the prolog's operators no interpreter can render the page:
  // the print goes on, but the user learns why the file will not print.
  if (!ps_copy_prolog(s->file))
    KX_PRINT_ERROR("Print: the PostScript prolog ps.prolog was not found in KIVO_DATA; %s cannot be printed "
                   "without it\n",
                   driver->file_name);
  fprintf(s->file, "%%%%Page: 1 1\n");
  fprintf(s->file, "%2.4f %2.4f TR\n", double(PS_MARGIN), double(PS_MARGIN));
  if (get(settings, 45) == 1) {
    fprintf(s->file, "90 ROT\n");
    fprintf(s->file, "0 %d TR\n", -h);
  }
  if (get(settings, 49)) ps_write_frame(s->file, h, w);
  fprintf(s->file, "currentscreen 3 -1 roll pop %d 3 1 roll setscreen\n", get(settings, 50) ? 106 : 53);
  // Nothing is drawn outside the printable area, whatever the drawing's
  // own clips: the declared box holds every mark.
  fprintf(s->file, "NP 0 0 MT 0 %d LT %d %d LT %d 0 LT CP clip NP\n", h, w, h, w);
  return s;
}

void ps_write_header(FILE* file, const char* title, const int32_t box[4]) {
  if (!file) return;
  char clean_title[1024], user[256];
  comment_text(clean_title, sizeof clean_title, title);
  comment_text(user, sizeof user, login_name());
  fprintf(file, "%%!PS-Adobe-2.0 EPSF-2.0\n");
  fprintf(file, "%%%%BoundingBox: %d %d %d %d\n", box[0], box[1], box[2], box[3]);
  fprintf(file, "%%%%DocumentFonts: (atend)\n");
  fprintf(file, "%%%%Title: %s\n", clean_title);
  fprintf(file, "%%%%Creator: (%s)\n", user);
  osi_timeval now{};
  osi_gettimeofday(&now);
  const time_t seconds = time_t(now.tv_sec);
  char date[64];
  tm local{};
  if (localtime_r(&seconds, &local) && strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local) > 0)
    fprintf(file, "%%%%CreationDate: %s\n", date);
  else
    fprintf(file, "%%%%CreationDate: unknown\n");
  fprintf(file, "%%%%For: (%s)\n", user);
  fprintf(file, "%%%%Pages: 1\n");
  fprintf(file, "%%%%EndComments\n");
  fprintf(file, "save\n");
}

bool ps_copy_prolog(FILE* file) {
  if (!file) return false;
  const char* data = getenv("KIVO_DATA");
  char path[1100];
  snprintf(path, sizeof path, "%.1014s/ps.prolog", data ? data : ".");
  FILE* prolog = kx_open_regular_stream(path, kx_file_rules{.outcome = "the print has no prolog"});
  if (!prolog) return false;
  fflush(file);
  char block[512];
  bool whole = true;
  for (;;) {
    const size_t got = fread(block, 1, sizeof block, prolog);
    if (got == 0) break;
    if (fwrite(block, 1, got, file) != got) {
      whole = false;
      break;
    }
  }
  fclose(prolog);
  // A prolog without its last line end still ends its line.
  fprintf(file, "\n");
  return whole;
}

void ps_write_frame(FILE* file, int32_t height, int32_t width) {
  if (!file) return;
  const double w = width + 20.0, h = height + 20.0;
  fprintf(file, "gsave\n");
  fprintf(file, "   %2.4f %2.4f TR\n", -10.0, -10.0);
  fprintf(file, "   0 0 MT\n");
  fprintf(file, "   0 %2.4f LT\n", h);
  fprintf(file, "   %2.4f %2.4f LT\n", w, h);
  fprintf(file, "   %2.4f 0 LT\n", w);
  fprintf(file, "   CP 0 setgray\n");
  fprintf(file, "   1 setlinewidth stroke\n");
  fprintf(file, "grestore\n");
}

void ps_surface_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  if (!surface) return;
  surface->x = x;
  surface->y = y;
  surface->width = width;
  surface->height = height;
}

void ps_surface_copy_to(Kxgl_Surface*, Kxgl_Surface*, Kxgl_Renderer*) {}

void ps_surface_end_page(Kxgl_Surface* surface) {
  Ps_Surface* s = ps_surface_of(surface);
  if (!s || !s->file) return;
  fprintf(s->file, "showpage\n");
  fprintf(s->file, "restore\n");
  fprintf(s->file, "%%%%Trailer\n");
  // The page's text is drawn as image masks: no font is used.
  fprintf(s->file, "%%%%DocumentFonts:\n");
  fprintf(s->file, "%%%%EOF\n");
}

void ps_surface_destroy(Kxgl_Object* object) {
  auto* s = static_cast<Ps_Surface*>(object);
  if (!s) return;
  if (s->file) {
    fflush(s->file);
    fclose(s->file);
    s->file = nullptr;
  }
  free(s->bits);
  s->bits = nullptr;
  kxgl_surface_destroy(s);
}

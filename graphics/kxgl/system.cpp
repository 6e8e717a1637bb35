/*
 * Builds the graphics system and its driver list, both kxgl objects whose behaviour sits in
 * function-pointer slots that their constructors fill. The system releases its driver list,
 * pattern table, fonts, cursors, settings and display colours on destroy. It forwards driver
 * selection to the list and turns geometry text into a position and size, with missing parts read
 * from its settings. The list keeps factories in a sparse array indexed by driver number and
 * drivers in a packed, referenced array. The DPI reader finds its file through an environment
 * variable.
 */
#include "graphics/kxgl/system.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "platform/gdi/gdi.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

Kxgl_System* kxgl_system_new(uint32_t size) {
  auto* system = kxgl_new<Kxgl_System>(size);
  if (!system) return nullptr;
  system->destroy = kxgl_system_destroy;
  system->select_driver = kxgl_system_select_driver;
  system->get_driver_index = kxgl_system_get_driver_index;
  system->parse_geometry = kxgl_system_parse_geometry;
  system->make_display_colors = kxgl_system_no_display_colors;
  // Not referenced here: whoever assembles the system takes the references.
  system->pattern_table = kxgl_pattern_table_new();
  system->settings = kxgl_settings_new();
  return system;
}

void kxgl_system_destroy(Kxgl_Object* object) {
  auto* system = static_cast<Kxgl_System*>(object);
  if (!system) return;
  kxgl_release(system->driver_list);
  kxgl_release(system->pattern_table);
  kxgl_release(system->font_manager);
  kxgl_release(system->cursor_manager);
  kxgl_release(system->settings);
  kxgl_release(system->display_colors);
  kxgl_object_free(system);
}

// The index is recorded even when the list keeps its factory because the slot is empty or out of
// range. The test selects 5 when only four slots exist.
void kxgl_system_select_driver(Kxgl_System* system, int32_t index) {
  if (!system || !system->driver_list) return;
  system->driver_list->select_factory(system->driver_list, index);
  system->driver_index = index;
}

// A null system answers 0, which is also KXGL_DRIVER_WINGDI's index.
int32_t kxgl_system_get_driver_index(Kxgl_System* system) { return system ? system->driver_index : 0; }

Kxgl_Display_Colors* kxgl_system_no_display_colors(Kxgl_Settings*) { return nullptr; }

namespace {

// One number of a geometry text: the digits at *p (none is allowed: the
// part is then missing). False when the digits do not fit an int.
bool read_number(const char*& p, bool* present, int32_t* value) {
  // Digits build up in 64 bits and fail as soon as the value passes INT32_MAX, so "2147483648"
  // fails on its last digit. No digits at all leaves present false, the value 0 and success.
  const char* start = p;
  int64_t v = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return false;
    p++;
  }
  *present = p != start;
  *value = static_cast<int32_t>(v);
  return true;
}

// The presence flags tell a missing part from an explicit 0. The signs stay +1 unless a '-' opens
// the coordinate.
struct geometry_parts {
  bool has_width = false, has_height = false, has_x = false, has_y = false;
  int32_t width = 0, height = 0, x = 0, y = 0;
  int32_t x_sign = 1, y_sign = 1;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// WIDTH and HEIGHT go together around an 'x'; each sign opens a
// coordinate, which may be left out.
bool parse_geometry_text(const char* p, geometry_parts* g) {
  while (is_blank(*p)) p++;
  // A width may be absent, as in "x600" or "+5+6".
  if (!read_number(p, &g->has_width, &g->width)) return false;
  if (*p == 'x' || *p == 'X') {
    p++;
    if (!read_number(p, &g->has_height, &g->height)) return false;
  } else if (g->has_width) {
    return false;  // a size needs its 'x'
  }
  // A y can only follow an x sign. A sign with no digits leaves that coordinate missing, so
  // "640x480+-9" has no x and a y of -9.
  if (*p == '+' || *p == '-') {
    g->x_sign = *p++ == '+' ? 1 : -1;
    if (!read_number(p, &g->has_x, &g->x)) return false;
    if (*p == '+' || *p == '-') {
      g->y_sign = *p++ == '+' ? 1 : -1;
      if (!read_number(p, &g->has_y, &g->y)) return false;
    }
  }
  while (is_blank(*p)) p++;
  // Anything after the y, such as a third "+3", makes the text malformed.
  return *p == '\0';
}

int32_t setting_int(Kxgl_Settings* settings, int32_t key) {
  return static_cast<int32_t>(settings->get(settings, key));
}

}  // namespace

void kxgl_system_parse_geometry(Kxgl_System* system, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                const char* text) {
  if (!system || !system->settings) return;
  Kxgl_Settings* settings = system->settings;
  geometry_parts g;
  if (text && !parse_geometry_text(text, &g)) {
    KX_PRINT_ERROR("invalid geometry \"%s\": expected WIDTHxHEIGHT+X+Y, the screen size is used\n", text);
    // The parts are reset so that a half-parsed text leaves none of them behind.
    g = geometry_parts{};
  }
  int32_t screen_width = setting_int(settings, KXGL_KEY_SCREEN_WIDTH);
  int32_t screen_height = setting_int(settings, KXGL_KEY_SCREEN_HEIGHT);
  int32_t w = g.has_width ? g.width : screen_width;
  int32_t h = g.has_height ? g.height : screen_height;
  // Default positions from the settings go through the same negative rule below.
  int32_t px = g.has_x ? g.x * g.x_sign : setting_int(settings, KXGL_KEY_X);
  int32_t py = g.has_y ? g.y * g.y_sign : setting_int(settings, KXGL_KEY_Y);
  // Negative positions count from the right and bottom edges of the screen.
  if (px < 0) px = static_cast<int32_t>(int64_t{screen_width} - w + px);
  if (py < 0) py = static_cast<int32_t>(int64_t{screen_height} - h + py);
  if (x) *x = px;
  if (y) *y = py;
  if (width) *width = w;
  if (height) *height = h;
}

// Until a factory is selected, make_driver is the factory that returns null.
Kxgl_Driver_List* kxgl_driver_list_new() {
  auto* list = kxgl_new<Kxgl_Driver_List>();
  if (!list) return nullptr;
  list->destroy = kxgl_driver_list_destroy;
  list->make_driver = kxgl_driver_list_no_factory;
  list->set_factory = kxgl_driver_list_set_factory;
  list->select_factory = kxgl_driver_list_select_factory;
  list->find_by_window = kxgl_driver_list_find_by_window;
  list->add = kxgl_driver_list_add;
  list->remove = kxgl_driver_list_remove;
  return list;
}

void kxgl_driver_list_destroy(Kxgl_Object* object) {
  auto* list = static_cast<Kxgl_Driver_List*>(object);
  if (!list) return;
  while (list->driver_count > 0 && list->drivers[0]) list->remove(list, list->drivers[0]);
  free(list->drivers);
  free(list->factories);
  kxgl_object_free(list);
}

Kxgl_Driver* kxgl_driver_list_no_factory(Kxgl_Driver_List*, Kxgl_Display_Colors*, Kxgl_Settings*) {
  return nullptr;
}

bool kxgl_driver_list_set_factory(Kxgl_Driver_List* list, Kxgl_Driver_Factory factory, int32_t index) {
  if (!list || index < 0) return false;
  if (index >= list->factory_capacity) {
    // The array grows to two slots past the index, and the new slots are nulled. On an empty list,
    // index 0 gives 2 slots and index 2 then gives 4. A null factory may be stored, which empties
    // its slot.
    int32_t capacity = index + 2;
    auto* grown = static_cast<Kxgl_Driver_Factory*>(realloc(list->factories, sizeof(Kxgl_Driver_Factory) * capacity));
    if (!grown) return false;
    for (int32_t i = list->factory_capacity; i < capacity; i++) grown[i] = nullptr;
    list->factories = grown;
    list->factory_capacity = capacity;
  }
  list->factories[index] = factory;
  return true;
}

void kxgl_driver_list_select_factory(Kxgl_Driver_List* list, int32_t index) {
  // An empty or out-of-range slot leaves the factory selected before in place.
  if (!list || index < 0 || index >= list->factory_capacity || !list->factories[index]) return;
  list->make_driver = list->factories[index];
}

Kxgl_Driver* kxgl_driver_list_find_by_window(Kxgl_Driver_List* list, void* window) {
  if (!list) return nullptr;
  // A linear scan up to the count that stops at a null entry. The first driver whose window
  // matches is returned.
  for (int32_t i = 0; i < list->driver_count && list->drivers[i]; i++)
    if (list->drivers[i]->window == window) return list->drivers[i];
  return nullptr;
}

bool kxgl_driver_list_add(Kxgl_Driver_List* list, Kxgl_Driver* driver) {
  if (!list || !driver) return false;
  if (list->driver_count >= list->driver_capacity) {
    // The array grows by 10 nulled places, so 25 additions pass through capacities of 10, 20 and
    // 30. Duplicates are not checked, so one driver may be held twice, with one reference for each
    // entry.
    int32_t capacity = list->driver_capacity + 10;
    auto* grown = static_cast<Kxgl_Driver**>(realloc(list->drivers, sizeof(Kxgl_Driver*) * capacity));
    if (!grown) return false;
    for (int32_t i = list->driver_capacity; i < capacity; i++) grown[i] = nullptr;
    list->drivers = grown;
    list->driver_capacity = capacity;
  }
  list->drivers[list->driver_count++] = driver;
  kxgl_ref(driver);
  return true;
}

bool kxgl_driver_list_remove(Kxgl_Driver_List* list, Kxgl_Driver* driver) {
  if (!list || !driver) return false;
  // Swap removal, so the order is not kept. Only the first occurrence goes, along with one
  // reference.
  for (int32_t i = 0; i < list->driver_count; i++) {
    if (list->drivers[i] != driver) continue;
    // Unlink before the last reference goes, so that the list never holds
    // a destroyed driver.
    int32_t last = --list->driver_count;
    list->drivers[i] = list->drivers[last];
    list->drivers[last] = nullptr;
    kxgl_unref(driver);
    return true;
  }
  return false;
}

float kxgl_dpi_from_file(float default_dpi) {
  const char* name = getenv("KIVO_HANDLE_DPI");
  // Without the variable, the default passes through unreported.
  if (!name) return default_dpi;
  FILE* file = kx_open_regular_stream(name, kx_file_rules{.outcome = "the measured resolution is used"});
  if (!file) {
    // A name that is there but refused was named already.
    struct stat there;
    // If lstat fails, nothing by that name could be examined, so the failure is reported here and
    // the default is returned.
    if (lstat(name, &there) != 0)
      KX_PRINT_ERROR("KIVO_HANDLE_DPI: cannot open %s, the measured resolution is used\n", name);
    return default_dpi;
  }
  // The screen width comes from the GDI screen-width metric, and the stream is closed whatever the
  // result.
  const float result = kxgl_dpi_from_stream(file, name, gdi_get_system_metric(GDI_SM_CXSCREEN), default_dpi);
  fclose(file);
  return result;
}

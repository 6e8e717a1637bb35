/*
 * Builds and copies the graphics settings table, a growable array of pointer-wide values indexed
 * by key. A new table writes each row of the default table in order and calls the row's function
 * at that moment, so defaults that depend on the environment reflect it as it is when each table
 * is made. Every table, new or cloned, gets the same four slots from install. Clones share the
 * fonts folder text, which lives for the whole run.
 */
#include "graphics/kxgl/settings.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Defaults in the order the constructor writes them; the first write grows
// the empty array to its first 66 keys.
struct default_row {
  int32_t key;
  kxgl_setting (*value)();
};

// Presence alone counts: a variable set to the empty string still gives 1.
kxgl_setting env_flag(const char* name) { return getenv(name) ? 1 : 0; }

const default_row defaults[] = {
    {KXGL_KEY_RGB_MODE, [] { return kxgl_setting{0}; }},
    {4, [] { return kxgl_setting{2}; }},
    {KXGL_KEY_NORMALISED, [] { return kxgl_setting{0}; }},
    {KXGL_KEY_AA_LINES, [] { return kxgl_setting{0}; }},
    {KXGL_KEY_QUAD_SPLIT, [] { return kxgl_setting{0}; }},
    {KXGL_KEY_TRANSPARENCY, [] { return kxgl_setting{0}; }},
    {KXGL_KEY_DOUBLE_BUFFER, [] { return kxgl_setting{1}; }},
    {36, [] { return kxgl_setting{1}; }},
    {37, [] { return kxgl_setting{1}; }},
    {KXGL_KEY_NO_LINE_WIDTHS, [] { return env_flag("NO_LINE_WIDTHS"); }},
    {KXGL_KEY_WINDOWS_LINESTYLES, [] { return env_flag("WINDOWS_LINESTYLES"); }},
    {29, [] { return kxgl_setting{1}; }},
    {KXGL_KEY_LINE_POLYGON_THRESHOLD,
     [] {
       // atoi gives 0 for text that is not a number, so a variable that is set but unreadable
       // yields 0 rather than 3.
       const char* text = getenv("KIVO_DRAW_LINE_WITH_POLYGON");
       return kxgl_setting{text ? atoi(text) : 3};
     }},
    {KXGL_KEY_MITER_PER_MILLE, [] { return kxgl_setting{1500}; }},
    {KXGL_KEY_FONTS_FOLDER, [] { return reinterpret_cast<kxgl_setting>(kxgl_fonts_folder_text()); }},
};

void install(Kxgl_Settings* settings) {
  settings->destroy = kxgl_settings_destroy;
  settings->clone = kxgl_settings_clone;
  settings->set = kxgl_settings_set;
  settings->get = kxgl_settings_get;
}

}  // namespace

const char* kxgl_fonts_folder_text() {
  // One text per distinct KIVO_DATA value seen, kept for the whole run: the
  // settings and all their copies refer to it without owning it.
  static std::deque<std::string> texts;
  const char* data = getenv("KIVO_DATA");
  std::string text = std::string(data ? data : "") + "/fonts/";
  for (const std::string& known : texts)
    if (known == text) return known.c_str();
  // A deque keeps earlier strings at their addresses when it grows, which the c_str pointers
  // already handed out depend on.
  texts.push_back(std::move(text));
  return texts.back().c_str();
}

Kxgl_Settings* kxgl_settings_new() {
  auto* settings = kxgl_new<Kxgl_Settings>();
  if (!settings) return nullptr;
  install(settings);
  for (const default_row& row : defaults) settings->set(settings, row.key, row.value());
  return settings;
}

void kxgl_settings_set(Kxgl_Settings* settings, int32_t key, kxgl_setting value) {
  if (!settings || key < 0) return;
  // Grows by one step only. With capacity 66, key 100 grows the array to 132 and is stored; key
  // 200 also grows it to 132 but still lies outside, so it is dropped.
  if (key >= settings->capacity) {
    int32_t grown = settings->capacity + KXGL_SETTINGS_STEP;
    auto* values = static_cast<kxgl_setting*>(realloc(settings->values, sizeof(kxgl_setting) * grown));
    // On a failed realloc the old array and capacity stay as they were, and the key is dropped by
    // the check below.
    if (values) {
      // Only the new step is zeroed, so keys never written read 0.
      memset(values + settings->capacity, 0, sizeof(kxgl_setting) * KXGL_SETTINGS_STEP);
      settings->values = values;
      settings->capacity = grown;
    }
  }
  if (key < settings->capacity) settings->values[key] = value;
}

kxgl_setting kxgl_settings_get(Kxgl_Settings* settings, int32_t key) {
  if (!settings || key < 0 || key >= settings->capacity) return -1;
  return settings->values[key];
}

Kxgl_Settings* kxgl_settings_clone(Kxgl_Settings* settings) {
  if (!settings) return nullptr;
  auto* copy = kxgl_new<Kxgl_Settings>();
  if (!copy) return nullptr;
  install(copy);
  if (settings->capacity > 0) {
    // A plain copy of the values: text addresses such as the fonts folder and the print file are
    // shared, not duplicated.
    copy->values = static_cast<kxgl_setting*>(malloc(sizeof(kxgl_setting) * settings->capacity));
    if (!copy->values) {
      kxgl_object_free(copy);
      return nullptr;
    }
    memcpy(copy->values, settings->values, sizeof(kxgl_setting) * settings->capacity);
    copy->capacity = settings->capacity;
  }
  return copy;
}

void kxgl_settings_destroy(Kxgl_Object* object) { kxgl_object_free_with(object, &Kxgl_Settings::values); }

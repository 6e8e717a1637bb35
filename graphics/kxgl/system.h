// The graphics system: the one object through which the runtime reaches what
// the graphics library holds globally (driver factories and drivers, pattern
// table, fonts, cursors, display colours and settings), and the driver list.
#pragma once

#include <cstdint>
#include <cstdio>

#include "graphics/kxgl/object.h"

struct Kxgl_Settings;
struct Kxgl_Display_Colors;
struct Kxgl_Pattern_Table;
struct Kxgl_Font_Manager;
struct Kxgl_Cursor_Manager;
struct Kxgl_Driver;
struct Kxgl_Driver_List;

// Driver indices of the three back-ends.
enum : int32_t { KXGL_DRIVER_WINGDI = 0, KXGL_DRIVER_OPENGL = 1, KXGL_DRIVER_POSTSCRIPT = 2 };

using Kxgl_Driver_Factory = Kxgl_Driver* (*)(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors,
                                             Kxgl_Settings* settings);

struct Kxgl_System : Kxgl_Object {
  void (*select_driver)(Kxgl_System* system, int32_t index);
  int32_t (*get_driver_index)(Kxgl_System* system);
  void (*parse_geometry)(Kxgl_System* system, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                         const char* text);
  Kxgl_Display_Colors* (*make_display_colors)(Kxgl_Settings* settings);
  Kxgl_Driver_List* driver_list;
  Kxgl_Pattern_Table* pattern_table;
  Kxgl_Font_Manager* font_manager;
  Kxgl_Cursor_Manager* cursor_manager;
  Kxgl_Display_Colors* display_colors;
  Kxgl_Settings* settings;
  int32_t driver_index;
};

struct Kxgl_Driver_List : Kxgl_Object {
  Kxgl_Driver_Factory make_driver;  // the selected factory
  bool (*set_factory)(Kxgl_Driver_List* list, Kxgl_Driver_Factory factory, int32_t index);
  void (*select_factory)(Kxgl_Driver_List* list, int32_t index);
  Kxgl_Driver* (*find_by_window)(Kxgl_Driver_List* list, void* window);
  bool (*add)(Kxgl_Driver_List* list, Kxgl_Driver* driver);
  bool (*remove)(Kxgl_Driver_List* list, Kxgl_Driver* driver);
  Kxgl_Driver_Factory* factories;
  int32_t factory_capacity;
  Kxgl_Driver** drivers;  // each referenced
  int32_t driver_capacity;
  int32_t driver_count;
};

Kxgl_System* kxgl_system_new(uint32_t size);
void kxgl_system_destroy(Kxgl_Object* system);
void kxgl_system_select_driver(Kxgl_System* system, int32_t index);
int32_t kxgl_system_get_driver_index(Kxgl_System* system);
// Reads WIDTHxHEIGHT+X+Y (each part optional, each sign + or -); missing
// parts take settings 1, 2, 26 and 27. Malformed text is reported and gives
// those defaults.
void kxgl_system_parse_geometry(Kxgl_System* system, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                const char* text);
Kxgl_Display_Colors* kxgl_system_no_display_colors(Kxgl_Settings* settings);

Kxgl_Driver_List* kxgl_driver_list_new();
void kxgl_driver_list_destroy(Kxgl_Object* list);
Kxgl_Driver* kxgl_driver_list_no_factory(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors,
                                         Kxgl_Settings* settings);
bool kxgl_driver_list_set_factory(Kxgl_Driver_List* list, Kxgl_Driver_Factory factory, int32_t index);
void kxgl_driver_list_select_factory(Kxgl_Driver_List* list, int32_t index);
Kxgl_Driver* kxgl_driver_list_find_by_window(Kxgl_Driver_List* list, void* window);
bool kxgl_driver_list_add(Kxgl_Driver_List* list, Kxgl_Driver* driver);
bool kxgl_driver_list_remove(Kxgl_Driver_List* list, Kxgl_Driver* driver);

// The screen resolution stated by the file that KIVO_HANDLE_DPI names
// ("inches = %f" and "pixels = %d" lines), else `default_dpi`.
float kxgl_dpi_from_file(float default_dpi);

// The resolution a file of that form states for a screen `screen_width`
// pixels wide; `name` names the file in messages. A statement that is
// missing, or that gives no resolution or one beyond KXGL_MAX_DPI, is
// reported and gives `default_dpi`.
constexpr float KXGL_MAX_DPI = 100000.0f;
float kxgl_dpi_from_stream(FILE* file, const char* name, int screen_width, float default_dpi);

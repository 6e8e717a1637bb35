// Help mode: objects that carry help are outlined on their CRT, only they
// can be picked, and the one picked hands a help document to the help
// display function. The help tables are generated per frame.
#pragma once

#include <cstdint>

struct gobject;
struct crt_record;
struct frame_instance;
struct input_area;

// A row of a frame's help table; the area counts from 1, a null state means
// any ATN state.
struct help_row {
  const char* object;
  int32_t area;
  const char* document;
  const char* state;
};

// A row of a frame's paged help table; value -1 means any value.
struct help_page_row {
  int32_t page;
  const char* object;
  int32_t value;
  const char* document;
};

using help_display_fn = int (*)(const char* document);

void KX_set_help_display_fct(help_display_fn fn);
bool KX_help_mode_on();
void KX_show_help(gobject* object, int32_t n);
void KX_help_register(frame_instance* frame, gobject* object);
void KX_help_forget(gobject* object);
bool KX_frame_help_names(frame_instance* frame, const char* name);
// Whether a Graphical Object that takes input may join its frame's active
// objects, as the frame's help table says.
bool KX_help_accepts(frame_instance* frame, gobject* object);
bool KX_help_excludes(gobject* object);
void KX_draw_help_outlines(crt_record* crt);
void KX_next_help_page();
void KX_draw_help_area(const input_area* area);

// Action routines.
int Enable_Help_Mode(int on);
void Display_Help(const char* frame, const char* object, int32_t n);
void Specify_Help_Color(int32_t red, int32_t green, int32_t blue);

// Tests only: help mode off, no function, page 0, no registered objects.
void KX_help_reset_for_tests();

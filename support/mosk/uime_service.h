// Input method editors: a separate program in which the user composes text
// that comes back to an input field as 16-bit characters. Each "UIME" row of
// the service registry makes the same editor object, which the input fields
// and the editors' plug-ins share through here.
#pragma once

#include <cstdint>

struct Uime_Editor {
  void* editor_data;  // the editor's private record
  uint16_t* text;  // the units last fetched, as many as get_text returned; null when empty
  int32_t (*get_text)(Uime_Editor* editor);
  intptr_t (*launch)(Uime_Editor* editor, const uint16_t* text);
  int32_t (*set_geometry)(Uime_Editor* editor, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*terminate)(Uime_Editor* editor);
  void (*destroy)(Uime_Editor* editor);
};

// A row's entry function (service registry field 3): (owner window, two
// unused words, address of an integer setting).
using uime_entry_fn = Uime_Editor* (*)(void* owner, intptr_t, intptr_t, int32_t* setting);

/*
 * Keeps the current colour, line style and texture indexes and binds names to colours, line styles
 * and textures in the named tables. Each public function passes its arguments to AR_CALL under its
 * own routine name, and the matching ar_ handler reads them back from call.args by position. The
 * Add handlers first get an index from the graphics layer's find-or-add call and then bind the
 * name to that index in the table of the given kind. The Create_Default routines call the public
 * Add functions once for each row of their table, so every default goes through the same dispatch
 * as a caller's own call.
 */
#include "actions/named_attrs.h"

#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/model/named_attr.h"
#include "graphics/gil/gil.h"
#include "kernel/events/events.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

// Globals that hold the current indexes until a change routine applies them; 65535 is the same
// none value as NONE, and a negative index puts it back for line style and texture.
uint16_t KX_current_color = 65535;
uint16_t KX_current_linestyle = 65535;
uint16_t KX_current_texture = 65535;

namespace {

constexpr uint16_t NONE = 65535;
constexpr int32_t PALETTE_SLOTS = 16;  // line styles and textures a change routine can apply

// A negative index clears to NONE, 0 to 15 is stored, and 16 or more returns without touching
// current, so 15 followed by 16 leaves 15.
void set_bounded(uint16_t& current, int32_t index) {
  if (index < 0) {
    current = NONE;
  } else if (index < PALETTE_SLOTS) {
    current = static_cast<uint16_t>(index);
  }
}

// The name keeps its one entry: rebinding replaces the value in place.
void bind(const char* name, int32_t index, int kind) {
  // The caller has already found or added the attribute before bind runs, so a null name leaves
  // that definition in place and binds nothing.
  if (!name) return;
  if (named_attr* e = KX_named_table_find(name, kind)) {
    // The index is narrowed to int16_t both when an existing entry is overwritten and when a new
    // one is added.
    e->value = static_cast<int16_t>(index);
  } else {
    KX_named_table_add(name, static_cast<int16_t>(index), kind);
  }
}

struct named_rgb {
  const char* name;
  int16_t red, green, blue;
};

// Each row goes through Add_Color in mode 0, so its three numbers are red, green and blue.
constexpr named_rgb default_colors[] = {
    {"black", 0, 0, 0},     {"red", 255, 0, 0},     {"orange", 255, 130, 0},
    {"yellow", 255, 255, 0}, {"green", 0, 255, 0},   {"blue", 0, 0, 255},
    {"indigo", 200, 0, 255}, {"violet", 255, 0, 255}, {"white", 255, 255, 255},
};

struct named_pattern {
  const char* name;
  uint16_t pattern;
};

constexpr named_pattern default_linestyles[] = {
    {"solid", 0xFFFF}, {"dashed", 0xFF00}, {"dotted", 0xCCCC}, {"dashed_dotted", 0xFF18}};

// A texture as the rows that repeat down its 16 rows.
struct named_texture {
  const char* name;
  // Only the first rows_in_period entries are read; a shorter initializer leaves the rest zero.
  uint16_t period[4];
  int rows_in_period;
};

constexpr named_texture default_textures[] = {
    {"solid", {0xFFFF}, 1},
    {"empty", {0x0000}, 1},
    {"checked", {0x3333, 0x3333, 0xCCCC, 0xCCCC}, 4},
    {"halftone", {0x5555, 0xAAAA}, 2},
    {"crosshatch", {0x5555, 0x2222, 0x5555, 0x8888}, 4},
};

}  // namespace

intptr_t ar_set_current_color(ar_call& call) {
  // Only the lower bound is checked, so 900 is stored as 900, and a negative index leaves the
  // colour as it was.
  if (call.args[0].i >= 0) KX_current_color = static_cast<uint16_t>(call.args[0].i);
  return 0;
}

intptr_t ar_set_current_linestyle(ar_call& call) {
  set_bounded(KX_current_linestyle, call.args[0].i);
  return 0;
}

intptr_t ar_set_current_texture(ar_call& call) {
  set_bounded(KX_current_texture, call.args[0].i);
  return 0;
}

// The trace names the mode in words.
const char* ar_color_mode_word(int index, const ar_value* args, char*) {
  if (index != 1) return nullptr;
  // Any non-zero mode is shown as HSV, which is the same test ar_add_color applies; every other
  // argument index gets null.
  return args[1].i ? "HSV" : "RGB";
}

intptr_t ar_add_color(ar_call& call) {
  const char* name = call.args[0].text;
  const int32_t mode = call.args[1].i;
  const int32_t a = call.args[2].i, b = call.args[3].i, c = call.args[4].i;
  int32_t red = a, green = b, blue = c;
  // A non-zero mode reads a as hue in degrees and b and c as percentages, so 200, 50, 100 becomes
  // hsv_to_rgb(200, 0.5, 1.0).
  if (mode) {
    uint16_t r = 0, g = 0, bl = 0;
    hsv_to_rgb(static_cast<float>(a), static_cast<float>(b) / 100.0f, static_cast<float>(c) / 100.0f, &r, &g, &bl);
    red = r, green = g, blue = bl;
  }
  // The name is bound to the index that KX_find_or_add_color returns, whether that colour was
  // already defined or has just been added.
  bind(name, KX_find_or_add_color(red, green, blue), NAMED_COLORS);
  return 0;
}

intptr_t ar_add_linestyle(ar_call& call) {
  // Add_Linestyle has no width argument: its lines are one unit wide.
  const float width = ar_arg_count(*call.row) > 2 ? call.args[2].f : 1.0f;
  // The pattern is 16 bits of mask, whichever sign the caller's type gave it.
  const uint16_t pattern = static_cast<uint16_t>(call.args[1].i);
  bind(call.args[0].text, KX_find_or_add_linestyle(pattern, width), NAMED_LINESTYLES);
  return 0;
}

intptr_t ar_add_texture(ar_call& call) {
  // The pattern pointer is passed to KX_find_or_add_texture as given, including null.
  const auto* pattern = static_cast<const uint16_t*>(call.args[1].data);
  bind(call.args[0].text, KX_find_or_add_texture(pattern), NAMED_TEXTURES);
  return 0;
}

intptr_t ar_create_default_linestyles(ar_call&) {
  // Masks are narrowed to int16_t for Add_Linestyle, and its handler widens them back, so 0xFFFF
  // travels as -1 and arrives as 0xFFFF.
  for (const named_pattern& d : default_linestyles) Add_Linestyle(d.name, static_cast<int16_t>(d.pattern));
  return 0;
}

intptr_t ar_create_default_textures(ar_call&) {
  for (const named_texture& d : default_textures) {
    uint16_t rows[16];
    // The period is repeated to fill 16 rows: halftone's two rows put 0x5555 on even rows and
    // 0xAAAA on odd rows.
    for (int i = 0; i < 16; ++i) rows[i] = d.period[i % d.rows_in_period];
    // The defaults go through the public Add functions, so each one is dispatched, and traced, as
    // a call of its own.
    Add_Texture(d.name, rows);
  }
  return 0;
}

intptr_t ar_create_default_colors(ar_call&) {
  for (const named_rgb& d : default_colors) Add_Color(d.name, 0, d.red, d.green, d.blue);
  return 0;
}

// Every wrapper below passes its arguments to AR_CALL under the routine's name, in the order the
// handler reads them from call.args.
void Set_Current_Color(int16_t index) { return AR_CALL(Set_Current_Color, index); }

void Set_Current_Linestyle(int16_t index) { return AR_CALL(Set_Current_Linestyle, index); }

void Set_Current_Texture(int16_t index) { return AR_CALL(Set_Current_Texture, index); }

void Add_Color(const char* name, int16_t mode, int16_t a, int16_t b, int16_t c) {
  return AR_CALL(Add_Color, name, mode, a, b, c);
}

void Add_Linestyle(const char* name, int16_t pattern) { return AR_CALL(Add_Linestyle, name, pattern); }

void Add_Linestylethick(const char* name, uint16_t pattern, float width) {
  return AR_CALL(Add_Linestylethick, name, pattern, width);
}

void Add_Texture(const char* name, const uint16_t* pattern) { return AR_CALL(Add_Texture, name, pattern); }

void Create_Default_Linestyles() { return AR_CALL(Create_Default_Linestyles); }
void Create_Default_Textures() { return AR_CALL(Create_Default_Textures); }
void Create_Default_Colors() { return AR_CALL(Create_Default_Colors); }

// The application's colour table, the two colour modes, the bitplane
// signature, the under, animation and over colour sets with their default
// layers, layer selection and clearing, the user underlay, the overlay
// colours of the redraw-rate display and the writing of the table into the
// display's colour map.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_internal.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// The table grows only in whole multiples of this many rows; hold_index rounds the size it wants
// up to the next multiple above the index.
constexpr int32_t table_step = 512;
// Row states are ordered undefined < defined < used, and KX_dump_colors relies on that order when
// it compares with >=. KX_def_color makes a row defined; matching it, finding it or adding it to a
// set makes it used.
constexpr uint8_t undefined = 0, defined = 1, used = 2;
// Each set has its own bit in a row's layer_sets, so one row can belong to several sets, and
// add_to_set counts a row at most once per set.
constexpr uint8_t under_set = 1, anim_set = 2, over_set = 4;
// Marks predefined_limit as not yet fixed. The first KX_find_or_add_color fixes it at the highest
// defined index.
constexpr int16_t unset = -1;

// All of the module's state sits in one struct, so gil_reset_colors_for_tests can restore every
// default with a single assignment.
struct color_state {
  // The rows come from grow_marked_array and are freed by the test reset with the byte size held
  // in size.
  Color_Entry* table = nullptr;
  int32_t size = 0;
  // Greatest index ever passed to KX_def_color, or -1 while nothing is defined. Searches, restores
  // and dumps stop here rather than at size.
  int32_t highest = -1;
  // Rows up to this index survive KX_reset_dynamic_colors; rows above it are the ones that
  // searches added.
  int32_t predefined_limit = unset;
  bool tables_made = false;
  bool device_attributes_made = false;
  // Starts in colour-index mode. In RGB mode, layer selection, the default layers, the underlay
  // and the colour-map write all return early.
  bool index_mode = true;
  // Bits taken from the signature. gil_send_color and KX_update_colormap OR them into each index
  // they send in index mode.
  uint32_t plane_mask = 0;
  // Display planes that the signature does not name. KX_create_default_layers hands them to the
  // animation layer.
  int32_t free_planes = 0;
  char signature[64] = "";
  // Number of distinct rows in each set. Only the under and over counts affect KX_layering_needed.
  int32_t under_count = 0, anim_count = 0, over_count = 0;
  int32_t anim_planes = 0;
  // Under, animation and over layer ids, in that order, with KX_LAYER_NONE where no layer exists.
  // KX_add_anim_color reads the middle one.
  uint32_t default_layers[3] = {KX_LAYER_NONE, KX_LAYER_NONE, KX_LAYER_NONE};
  // The layer last selected here. KX_select_layer skips a repeat selection of it, and
  // gil_forget_layer clears it so that the next selection is sent.
  uint32_t current_layer = KX_LAYER_NONE;
  bool frame_layering = false;
  uint32_t used_layers = 0;
  int32_t underlay_planes = 0;
  uint32_t underlay_layer = KX_LAYER_NONE;
  // When set, this hook receives the entries that KX_update_colormap writes. KX_def_color and
  // KX_restore_colormap still write through the library.
  KX_colormap_hook colormap_hook = nullptr;
  bool graphics_open = false;
  // Set by each definition and by each first use of a defined row. KX_update_colormap clears it
  // after printing the dump.
  bool color_changed = true;
  // Only the default state sets this, so the map is written at the first KX_update_colormap after
  // start-up or after a test reset.
  bool colormap_pending = true;
  bool auto_flush = true;
  // Returned by KX_get_field_overflow_char. Only a graphic character can replace it.
  char overflow_char = '*';
};

color_state g;

bool tracing() { return KX_trace_colors != 0; }

// Checks against the allocated rows, not against highest, so a row that is allocated but undefined
// still counts as in the table.
bool in_table(int32_t index) { return index >= 0 && index < g.size; }

// Grows the table so that it holds the index: whole steps of 512 rows, the
// new rows undefined.
bool hold_index(int32_t index) {
  if (index < g.size) return true;
  // Example: index 1600 asks for (1600/512+1)*512 = 2048 rows; index 0 on an empty table asks for
  // 512.
  const int32_t wanted = (index / table_step + 1) * table_step;
  int32_t size = g.size;
  // The call is given the number of rows to add and returns the new size through the pointer. On
  // failure, table and size keep their old values.
  auto* grown = static_cast<Color_Entry*>(
      grow_marked_array(nullptr, g.table, sizeof(Color_Entry), wanted - g.size, &size));
  if (!grown) return false;
  g.table = grown;
  g.size = size;
  return true;
}

// Indices outside the table are ignored without any report.
void mark_used(int32_t index) {
  if (in_table(index)) g.table[index].state = used;
}

// Adds a row to one of the three colour sets; false when the index lies
// outside the table.
bool check_set_index(const char* operation, int16_t index) {
  // The range check uses the allocated size, so a row that was never defined can still join a set.
  // On failure the error is reported and the caller leaves the set unchanged.
  if (in_table(index)) return true;
  KX_MSG_ERROR(21, 17, "%s(%d): color index out of range\n", operation, index);
  return false;
}

// The caller must already have checked the index with check_set_index.
void add_to_set(int16_t index, uint8_t bit, int32_t* count) {
  Color_Entry& row = g.table[index];
  // A row already in the set leaves the count alone, so adding the same colour twice counts it
  // once.
  if (row.layer_sets & bit) return;
  (*count)++;
  row.layer_sets |= bit;
  // Joining any set marks the row used, so it appears in the used-only dump.
  row.state = used;
}

void write_colormap_entry(int32_t device_index, const Color_Entry& row) {
  const auto r = static_cast<uint16_t>(row.red), gr = static_cast<uint16_t>(row.green),
             b = static_cast<uint16_t>(row.blue);
  // The hook, when installed, replaces the library call for every entry written here.
  if (g.colormap_hook) {
    g.colormap_hook(device_index, r, gr, b);
  } else {
    kxgl_define_display_color(device_index, r, gr, b);
  }
}

// The overlay colours of the redraw-rate display: a reserved display
// colour, drawn on the top layer while frames have their own layers.
void set_overlay_color(int32_t reserved_index, uint8_t rgb_level) {
  // In index mode the reserved display index goes out as it is, with no plane mask. It is drawn on
  // layer 32 under frame layering and on layer 0 otherwise.
  if (g.index_mode) {
    kxgl_select_layer(g.frame_layering ? 32 : 0);
    kxgl_set_color(static_cast<uint32_t>(reserved_index));
  } else {
    // In RGB mode the reserved index is not used. A grey of the given level goes out with the
    // current transparency instead: 0 for the back colour and 255 for the text colour.
    kxgl_set_rgba_color(rgb_level, rgb_level, rgb_level, static_cast<uint8_t>(KX_get_transparency()));
  }
  // The colour was changed behind the cached current colour, so the cache is dropped and the next
  // fill colour is sent again.
  gil_forget_color();
}

}  // namespace

// Shared with the other modules.

const Color_Entry* gil_color_row(int32_t index) { return in_table(index) ? &g.table[index] : nullptr; }
bool gil_graphics_open() { return g.graphics_open; }
void gil_forget_layer() { g.current_layer = KX_LAYER_NONE; }

void gil_send_color(int32_t index) {
  if (g.index_mode) {
    // Example: with signature "10" on 8 planes the mask is 0x80, so index 5 goes out as 133.
    kxgl_set_color(static_cast<uint32_t>(index) | g.plane_mask);
    return;
  }
  // RGB mode hands the row's own colour to the library: the display colours
  // hold only as many rows as the screen has colours, and their top four
  // belong to the library.
  const Color_Entry* row = gil_color_row(index);
  // An index outside the table is sent as a default-constructed row.
  const Color_Entry none{};
  if (!row) row = &none;
  kxgl_set_rgba_color(static_cast<uint8_t>(row->red), static_cast<uint8_t>(row->green),
                      static_cast<uint8_t>(row->blue), static_cast<uint8_t>(KX_get_transparency()));
}

void gil_reset_colors_for_tests() {
  // The table is freed with the byte size it was grown to. Every field then returns to its
  // default, including the once-only flags and the pending colour-map write.
  if (g.table) free_marked_memory(nullptr, g.table, sizeof(Color_Entry) * g.size);
  g = color_state{};
}

// Start-up and mode.

void KX_init_gil_tables() {
  // Runs once. Later calls keep the table, the set counts and the underlay.
  if (g.tables_made) return;
  g.tables_made = true;
  // Allocates the first 512 rows, so lookups and sets have rows to work on before any colour is
  // defined.
  hold_index(0);
  g.under_count = g.anim_count = g.over_count = 0;
  g.anim_planes = 0;
  g.underlay_planes = 0;
  gil_forget_color();
}

void KX_init_device_attributes() {
  if (g.device_attributes_made) return;
  g.device_attributes_made = true;
  g.graphics_open = true;
  // RGB mode is read from the library setting before the tables and device attributes are made.
  // KX_set_rgb_mode can also switch to it later.
  if (kxgl_get_setting(KXGL_KEY_RGB_MODE) == 1) g.index_mode = false;
  KX_init_gil_tables();
  gil_define_device_attributes();
  KX_prim_load_identity();
}

void KX_set_colormap_hook(KX_colormap_hook hook) { g.colormap_hook = hook; }

int32_t KX_gopen(const char* signature) {
  const int32_t planes = std::max(kxgl_get_color_depth(), 0);
  // A display with four planes or fewer takes no signature: the length is 0, the mask is 0 and
  // every plane is free.
  if (!signature || planes <= 4) signature = "";
  const auto length = static_cast<int32_t>(strlen(signature));
  snprintf(g.signature, sizeof g.signature, "%s", signature);
  g.plane_mask = 0;
  bool reported = false;
  for (int32_t k = 0; k < length; k++) {
    const char c = signature[k];
    // Character k names plane planes-1-k, so the signature reads from the top plane down. On 8
    // planes, "10" sets bit 7 (0x80) and "0011" sets bits 5 and 4 (0x30). The k < planes test
    // keeps the shift in range.
    if (c == '1' && k < planes) {
      g.plane_mask |= 1u << (planes - 1 - k);
    } else if (c != '0' && c != '1' && !reported) {
      reported = true;
      KX_MSG_FATAL(21, 42, "KX_gopen: invalid signature string <%s>\n", signature);
    }
  }
  // Planes beyond the display's do not exist: a longer signature names only
  // the display's planes and leaves none free.
  if (length > planes) {
    KX_MSG_ERROR(21, 18, "KX_gopen: signature <%s> names more than the display's %d bitplanes\n", signature,
                 planes);
  }
  // Example: "0011" on 8 planes leaves 4 free planes, so KX_get_plane_info reports 16 free
  // colours. The return value is the whole signature's length, even when it is longer than the
  // display.
  g.free_planes = std::max(planes - length, 0);
  return length;
}

void KX_set_rgb_mode() { g.index_mode = false; }
int KX_is_rgb_mode() { return g.index_mode ? 0 : 1; }
uint32_t KX_get_plane_mask() { return g.plane_mask; }

void KX_get_plane_info(uint16_t* mask, uint32_t* free_colors) {
  // Only the low 16 bits of the mask fit the caller's type.
  if (mask) *mask = static_cast<uint16_t>(g.plane_mask & 0xFFFF);
  // Free colours are 2 to the power of free_planes, or 0 when that does not fit in 32 bits.
  if (free_colors) *free_colors = g.free_planes < 32 ? 1u << g.free_planes : 0;
}

void KX_gclose() {}

// Colour table.

void KX_def_color(int16_t index, int32_t red, int32_t green, int32_t blue) {
  if (tracing()) KX_PRINT_TRACE("KX_def_color(%d, %d, %d, %d)\n", index, red, green, blue);
  // A negative index is reported as fatal before the table grows, so nothing is defined and
  // highest stays as it was.
  if (index < 0) {
    KX_MSG_FATAL(21, 43, "KX_def_color(%d,%d,%d,%d): color index out of range (arg 1)\n", index, red, green,
                 blue);
    return;
  }
  // If growing fails, nothing is stored or written.
  if (!hold_index(index)) return;
  Color_Entry& row = g.table[index];
  row.red = static_cast<int16_t>(red);
  row.green = static_cast<int16_t>(green);
  row.blue = static_cast<int16_t>(blue);
  // Redefining a used row keeps it used; only an undefined row becomes defined.
  if (row.state == undefined) row.state = defined;
  g.highest = std::max(g.highest, static_cast<int32_t>(index));
  // The display colour is written at once, at the bare index, with no plane mask and no hook.
  kxgl_define_display_color(index, static_cast<uint16_t>(red), static_cast<uint16_t>(green),
                            static_cast<uint16_t>(blue));
  g.color_changed = true;
}

int KX_get_color(int32_t index, int16_t* red, int16_t* green, int16_t* blue) {
  // Returns -1 for an index outside the table or an undefined row, and leaves the outputs
  // untouched. Null outputs are skipped.
  if (!in_table(index) || g.table[index].state == undefined) return -1;
  const Color_Entry& row = g.table[index];
  if (red) *red = row.red;
  if (green) *green = row.green;
  if (blue) *blue = row.blue;
  return 0;
}

int KX_get_color_rgb(int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue) {
  int16_t r = 0, gr = 0, b = 0;
  // Same lookup, but failure is reported as 1 instead of -1.
  if (KX_get_color(index, &r, &gr, &b) != 0) return 1;
  if (red) *red = static_cast<uint16_t>(r);
  if (green) *green = static_cast<uint16_t>(gr);
  if (blue) *blue = static_cast<uint16_t>(b);
  return 0;
}

int32_t KX_match_color(int32_t red, int32_t green, int32_t blue, int32_t preferred) {
  // Only a defined row may stand for the colour: an undefined one reads as
  // black here but its display colour may hold anything.
  if (preferred >= 0 && preferred <= g.highest && in_table(preferred)) {
    Color_Entry& row = g.table[preferred];
    if (row.state != undefined && row.red == red && row.green == green && row.blue == blue) {
      // A hit on the preferred row marks it used but, unlike the search, does not set
      // color_changed.
      row.state = used;
      return preferred;
    }
  }
  return KX_find_or_add_color(red, green, blue);
}

int32_t KX_find_or_add_color(int32_t red, int32_t green, int32_t blue) {
  const int32_t last = kxgl_get_last_user_color();
  // All three components at -1 return index 0 without any search.
  if (red == -1 && green == -1 && blue == -1) return 0;
  // The first call fixes the predefined limit at the current highest. Rows that searches add later
  // lie above it and are cleared by KX_reset_dynamic_colors.
  if (g.predefined_limit == unset) g.predefined_limit = g.highest;
  int32_t free_index = -1;
  // The search starts at 1, so row 0 never matches. It also remembers the first undefined row
  // below highest as a hole to reuse.
  for (int32_t i = 1; i <= g.highest; i++) {
    Color_Entry& row = g.table[i];
    if (row.state == undefined) {
      if (free_index < 0) free_index = i;
      continue;
    }
    if (row.red != red || row.green != green || row.blue != blue) continue;
    // The first match of a defined row marks it used and flags a change, so the print-colors dump
    // shows it.
    if (row.state == defined) {
      row.state = used;
      g.color_changed = true;
    }
    return i;
  }
  // With no hole, the new colour goes just past highest. On an empty table, where highest is -1,
  // that is index 0.
  if (free_index < 0) free_index = g.highest + 1;
  // Past the last user colour, that row is overwritten. In the 8-plane test, with rows 0..251
  // defined, every new colour lands at 251.
  const int32_t index = free_index <= last ? free_index : last;
  KX_def_color(static_cast<int16_t>(index), red, green, blue);
  mark_used(index);
  return index;
}

void KX_restore_colormap() {
  // Defined and used rows up to highest are rewritten at their bare indices; undefined rows keep
  // whatever the display holds.
  for (int32_t i = 0; i <= g.highest && i < g.size; i++) {
    const Color_Entry& row = g.table[i];
    if (row.state == undefined) continue;
    kxgl_define_display_color(i, static_cast<uint16_t>(row.red), static_cast<uint16_t>(row.green),
                              static_cast<uint16_t>(row.blue));
  }
  // The display model sits above this layer: its CRTs are reached through
  // the runtime's links.
  crt_record* first = kx_display ? kx_display->KX_first_crt() : nullptr;
  if (first) kx_display->KX_refresh_crt(first, 1);
}

void KX_reset_dynamic_colors() {
  // While the limit is still unset (-1), first_dynamic is 0, so every row up to highest is cleared
  // and highest becomes -1.
  const int32_t first_dynamic = g.predefined_limit + 1;
  for (int32_t i = std::max(first_dynamic, 0); i <= g.highest && i < g.size; i++) g.table[i] = Color_Entry{};
  g.highest = g.predefined_limit;
  // The kept rows leave every set and drop from used back to defined.
  for (int32_t i = 0; i <= g.predefined_limit && i < g.size; i++) {
    Color_Entry& row = g.table[i];
    row.layer_sets = 0;
    if (row.state == used) row.state = defined;
  }
}

void KX_update_colormap() {
  // The dump lists used colours only, and only after a change since the last dump.
  if (KX_options.print_colors && g.color_changed) {
    g.color_changed = false;
    KX_dump_colors(0);
  }
  if (!g.colormap_pending) return;
  const int32_t count = kxgl_get_color_count();
  if (g.index_mode && count != 0) {
    // A user underlay of n planes keeps display indices below 2^n out of the map; with 2 planes,
    // writing starts at 4.
    const int32_t first = g.underlay_planes > 0 ? 1 << g.underlay_planes : 0;
    const int32_t last = kxgl_get_last_user_color();
    for (int32_t i = first; i < count && i < g.size; i++) {
      // Indices past the last user colour repeat its row. On 8 planes with 256 colours, each i
      // from 252 to 255 writes row 251 again.
      const int32_t j = std::min(i, last);
      if (j < 0) continue;
      // Each row is written at its index ORed with the plane mask; with signature "1" on 8 planes,
      // row 1 lands at 129.
      write_colormap_entry(static_cast<int32_t>(static_cast<uint32_t>(j) | g.plane_mask), g.table[j]);
    }
    if (!KX_options.norefresh) KX_refresh_colormap(first, count);
    // Leaves colour 0 current in the library after the writes.
    kxgl_set_color(0);
  }
  g.colormap_pending = false;
}

void KX_refresh_colormap(int32_t, int32_t) {}

void KX_dump_colors(uint8_t all) {
  // With no trace hook installed, nothing is printed.
  if (!msg_trace_hook) return;
  KX_MSG_TRACE(21, 7, "-------------------- KIVO COLORS --------------------\n");
  KX_MSG_TRACE(21, 9, "kivo index  (red, green, blue)\n");
  if (all) {
    KX_MSG_TRACE(21, 10, "color(s) predefined in kivo settings:\n");
  } else {
    KX_MSG_TRACE(21, 11, "color(s) predefined in kivo settings (used ones only):\n");
  }
  int32_t run = -1;  // first index of the pending run of rows not printed
  for (int32_t i = 0; i <= g.highest && i < g.size; i++) {
    const Color_Entry& row = g.table[i];
    // With all set, defined and used rows are printed; otherwise only used rows are printed and no
    // undefined run is reported.
    if (row.state >= (all ? defined : used)) {
      // A run of undefined rows is printed only when a printed row follows it, so undefined rows
      // at the end print nothing. Undefined rows 7 and 8 followed by row 9 give "7..8"; a lone row
      // 10 gives "10:".
      if (all && run >= 0) {
        if (run == i - 1) {
          KX_MSG_TRACE(21, 13, "  %4d:      **undefined**\n", run);
        } else {
          KX_MSG_TRACE(21, 14, "  %4d..%d:  **undefined**\n", run, i - 1);
        }
      }
      run = -1;
      KX_PRINT_TRACE("   %3d  (%3d, %3d, %3d)", i, row.red, row.green, row.blue);
      if (row.state == defined) {
        KX_MSG_TRACE(21, 15, " (unused)\n");
      } else {
        KX_PRINT_TRACE("\n");
      }
    } else if (run < 0) {
      run = i;
    }
    // The second heading follows the row at predefined_limit, and only when rows lie above it.
    // While the limit is unset (-1), it never matches.
    if (i == g.predefined_limit && i < g.highest) {
      KX_MSG_TRACE(21, 16, "color(s) not predefined in kivo settings (all are used):\n");
    }
  }
  KX_MSG_TRACE(21, 8, "-----------------------------------------------------\n");
}

int32_t KX_color_table_size() { return g.size; }
int32_t KX_highest_color() { return g.highest; }

// Colour sets and layers.

void KX_add_under_color(int16_t index) {
  if (tracing()) KX_PRINT_TRACE("KX_add_under_color(%d)\n", index);
  if (check_set_index("KX_add_under_color", index)) add_to_set(index, under_set, &g.under_count);
}

int KX_add_anim_color(int16_t index) {
  if (tracing()) KX_PRINT_TRACE("KX_add_anim_color(%d)\n", index);
  if (!check_set_index("KX_add_anim_color", index)) return 0;
  // A row already in the set returns 1 with no change.
  if (g.table[index].layer_sets & anim_set) return 1;
  add_to_set(index, anim_set, &g.anim_count);
  // A newly added row returns 1 in RGB mode or when an animation layer exists, and 0 otherwise.
  // The row joins the set in both cases.
  return !g.index_mode || g.default_layers[1] != KX_LAYER_NONE ? 1 : 0;
}

void KX_add_over_color(int16_t index) {
  if (tracing()) KX_PRINT_TRACE("KX_add_over_color(%d)\n", index);
  if (check_set_index("KX_add_over_color", index)) add_to_set(index, over_set, &g.over_count);
}

int32_t KX_planes_for_colors(int32_t count, uint8_t set_bit) {
  if (count == 0) return 0;
  // Without row 0 in the set, one more colour is counted: 3 colours need bits for 4, which is 2
  // planes. 4 colours need bits for 5, which is 3 planes, or 2 once row 0 joins.
  const bool zero_in_set = g.size > 0 && (g.table[0].layer_sets & set_bit);
  return KX_bits_for_count(zero_in_set ? count : count + 1);
}

int32_t KX_bits_for_count(int32_t n) {
  int32_t bits = 0;
  while (bits < 31 && (int64_t{1} << bits) < n) bits++;
  return bits;
}

void KX_set_anim_planes(int32_t planes) { g.anim_planes = planes; }

void KX_create_default_layers() {
  if (!g.index_mode) return;
  if (tracing()) KX_MSG_TRACE(21, 63, "-- Initializing default layers (not created by user via Create_Layer())\n");
  // Planes left over once the user underlay is taken out.
  int32_t available = g.free_planes - g.underlay_planes;
  // Judged before the animation planes are taken, so only a display with no plane left beyond the
  // signature and the underlay is fatal.
  const bool not_enough = available <= 0;
  // A count already given through KX_set_anim_planes is kept; otherwise it is computed from the
  // animation set.
  if (g.anim_count > 0 && g.anim_planes == 0) {
    g.anim_planes = KX_planes_for_colors(g.anim_count, anim_set);
    available -= g.anim_planes;
  }
  // The remaining planes also go to animation. For example, 8 planes with "11" leave 6: one
  // animation colour takes 1, and the other 5 are added.
  if (available > 0) g.anim_planes += available;
  if (g.anim_planes > 0) {
    g.default_layers[1] = 0;
    if (tracing()) KX_MSG_TRACE(21, 66, "Creating animation layer: 0x%x\n", g.default_layers[1]);
  }
  if (tracing()) KX_MSG_TRACE(21, 67, "--\n");
  // The dump of used colours is printed before the fatal message, and the animation layer is
  // already recorded by then.
  if (not_enough) {
    KX_dump_colors(0);
    KX_MSG_FATAL(21, 45, "KX_create_default_layers(): not enough bitplanes\n");
    return;
  }
  // Selecting the layer sends the current colour again on it.
  KX_select_layer(g.default_layers[1]);
}

void KX_get_default_layers(uint32_t* under, uint32_t* animation, uint32_t* over) {
  if (under) *under = g.default_layers[0];
  if (animation) *animation = g.default_layers[1];
  if (over) *over = g.default_layers[2];
}

void KX_set_frame_layering(uint8_t on) { g.frame_layering = on != 0; }

void KX_set_default_layers(uint32_t under, uint32_t animation, uint32_t over) {
  g.default_layers[0] = under;
  g.default_layers[1] = animation;
  g.default_layers[2] = over;
}

void KX_reset_layers() {
  g.frame_layering = false;
  KX_set_default_layers(KX_LAYER_NONE, KX_LAYER_NONE, KX_LAYER_NONE);
}

int KX_frame_layering_in_use() { return g.frame_layering ? 1 : 0; }

// Animation colours alone do not call for layering.
int KX_layering_needed() { return g.frame_layering || g.under_count > 0 || g.over_count > 0 ? 1 : 0; }

// Layers outside 0..31, including KX_LAYER_NONE, give 0, so marking them changes nothing.
uint32_t KX_layer_bit(int32_t layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0; }

uint32_t KX_mark_layer_used(int32_t layer) {
  const uint32_t bit = KX_layer_bit(layer);
  g.used_layers |= bit;
  return bit;
}

uint32_t KX_test_layers_used(uint32_t mask) { return mask & g.used_layers; }

void KX_select_layer(uint32_t layer_id) {
  // Does nothing in RGB mode or for the layer already current.
  if (!g.index_mode || layer_id == g.current_layer) return;
  // Ids above INT32_MAX, and ids the library has no layer for, are ignored, and the current layer
  // stays as it was.
  if (layer_id > INT32_MAX || !kxgl_has_layer(static_cast<int32_t>(layer_id))) return;
  // The current colour is read before the switch and set again afterwards. So the calls are layer
  // 0, the wanted layer, then that colour with the plane mask.
  const int32_t saved = KX_get_current_color();
  g.current_layer = layer_id;
  kxgl_select_layer(0);
  kxgl_select_layer(layer_id);
  // Dropping the cached colour makes KX_set_fill_color send it again even though the index has not
  // changed.
  gil_forget_color();
  KX_set_fill_color(static_cast<int16_t>(saved));
}

uint32_t KX_get_current_layer() { return g.current_layer; }

void KX_def_user_underlay(int32_t planes) {
  if (!g.index_mode) return;
  const int32_t layer = kxgl_add_layer(0);
  // The library answers -1 when it has no renderer to make the layer on.
  if (layer < 0 || layer == static_cast<int32_t>(KX_LAYER_NONE)) return;
  g.underlay_layer = static_cast<uint32_t>(layer);
  // The planes are recorded only once a layer exists, so in RGB mode, or without a layer, they
  // stay 0. The count is not checked against the display.
  g.underlay_planes = planes;
}

int32_t KX_get_user_underlay_planes() { return g.underlay_planes; }
uint32_t KX_get_user_underlay_layer() { return g.underlay_layer; }

void KX_select_user_underlay() {
  if (!g.index_mode || g.underlay_planes <= 0) return;
  kxgl_select_layer(g.underlay_layer);
  // Sets the current layer directly, without re-sending the colour. The dropped colour cache makes
  // the next fill colour go out again.
  g.current_layer = g.underlay_layer;
  gil_forget_color();
}

// Back uses the first reserved colour with grey 0; text uses the second with grey 255.
void KX_set_overlay_back_color() { set_overlay_color(kxgl_first_reserved_color(), 0); }
void KX_set_overlay_text_color() { set_overlay_color(kxgl_second_reserved_color(), 255); }
void KX_prepare_overlay() {}

void KX_clear_layers(uint32_t layer_mask) {
  // Pushing a solid texture and fill colour 0 makes the clear paint colour 0. The pops afterwards
  // bring back the caller's texture and fill colour.
  KX_use_solid_texture(1);
  KX_push_fill_color(0);
  if (!g.index_mode) {
    kxgl_clear_layer();
  } else if (layer_mask == 0xFFFFFFFFu) {
    kxgl_select_layer(0);
    kxgl_clear_layer();
  } else {
    // Any other mask has the 0x40000000 bit removed and the rest used as a layer id. 0x40000004
    // clears layer 4, and that bit alone clears nothing.
    const uint32_t layer = layer_mask & ~0x40000000u;
    if (layer != 0) {
      kxgl_select_layer(layer);
      kxgl_clear_layer();
    }
  }
  KX_pop_texture();
  KX_pop_fill_color();
}

void KX_flush_if_enabled() {
  if (g.auto_flush) kxgl_flush_current_driver();
}

void KX_set_auto_flush(uint8_t on) { g.auto_flush = on != 0; }

void KX_set_field_overflow_char(char c) {
  // The cast to unsigned char keeps isgraph defined for negative chars. Spaces and control
  // characters leave the old character in place.
  if (isgraph(static_cast<unsigned char>(c))) g.overflow_char = c;
}

char KX_get_field_overflow_char() { return g.overflow_char; }

void KX_gil_reset_for_tests() {
  // Resets each module's state in turn, starting with the colours.
  gil_reset_colors_for_tests();
  gil_reset_attributes_for_tests();
  gil_reset_primitives_for_tests();
  gil_reset_circles_for_tests();
  gil_reset_fonts_for_tests();
}

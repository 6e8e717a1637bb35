// Command-line options, as a table: each option names the value it takes from
// the next word and the effect it has.
#include "kernel/main/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/main/kernel_services.h"
#include "support/util/msg.h"

namespace {
// Builds the state before any option is seen: every flag 0, geometry null and double_buffering 0,
// with only shmem_size (65536 bytes) and zoom (1.0) away from zero. KX_options_reset_for_tests
// reuses it.
constexpr kx_option_state default_options() {
  kx_option_state s{};
  s.shmem_size = 65536;
  s.zoom = 1.0f;
  return s;
}
}  // namespace

// Starts at the defaults above; the option effects below write into it while KX_parse_options
// runs.
kx_option_state KX_options = default_options();
// Stays empty until a parse that has an argv[0] points it at title_copy.
const char* KX_program_title = "";

namespace {


// title_buffer is rewritten with the WinGDI title at the start of each parse and by -OpenGL, and
// snprintf cuts a title at 299 characters. title_copy is what KX_program_title points at, so the
// visible title changes only when a parse finishes and copies the buffer over.
char title_buffer[300];
char title_copy[300];
// Points into argv[0], just after its last '/', without a copy. It is used for the titles and the
// DDE service name while parsing.
const char* program_name = "";

// ---- Graphics settings, each only when the graphics system has them ----
bool have_settings() {
  // Each graphics call below first asks whether the system exists and has the part it needs. With
  // no graphics service, the setting writes and back-end selections are dropped without a message.
  return kx_graphics != nullptr && kx_graphics->graphics_has_settings();
}
bool have_driver_list() {
  return kx_graphics != nullptr && kx_graphics->graphics_has_driver_list();
}
void set_setting(int key, int value) {
  if (have_settings() && kx_graphics) kx_graphics->kxgl_set_setting(key, value);
}
void select_backend(int index) {
  if (have_driver_list() && kx_graphics) {
    kx_graphics->graphics_select_backend(index);
  }
}

// Leading-digits conversion that cannot overflow: values beyond the 32-bit
// range stop at its ends.
long leading_integer(const char* word) {
  errno = 0;
  // strtol reads optional spaces, a sign and the leading digits, and gives 0 when there are none.
  // On overflow it returns the long limit, which is then clamped: "50px" gives 50, and
  // "99999999999999999999" gives INT32_MAX.
  long v = strtol(word, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return v;
}

// %d accepts leading spaces, a sign and trailing text, so "12px" and "-5" both count as decimal.
// Only a word with no leading number fails.
bool reads_as_decimal(const char* word, int* value) { return sscanf(word, "%d", value) == 1; }

// ---- What each option takes from the next word ----
enum class takes {
  nothing,
  always,           // the next word, whatever it is
  leading_1_to_9,   // only a word starting with 1-9
  decimal,          // only a word that reads as a decimal integer
  decimal_drivers,  // the same, and only when the graphics system has a driver list
};

// Counts the words refused during the current KX_parse_options call, including bad -shmem_size
// values. Any nonzero count makes the parse print the usage and return -1.
int errors = 0;

// ---- The effects ----
// An option that takes a word gets null when it took none.
void set_zoom(const char* w) {
  // Only a word starting with a digit changes the zoom, but the word is consumed either way. The
  // integer is a percentage: "150" gives 1.5, "07" gives 0.07, and a huge value clamps to
  // INT32_MAX, giving about 21474836.47.
  if (w != nullptr && isdigit(static_cast<unsigned char>(w[0]))) {
    KX_options.zoom = static_cast<float>(leading_integer(w) / 100.0);
  }
}
void set_oblog(const char*) { KX_options.oblog = 1; }
void set_ethernet(const char*) { KX_options.ethernet = 1; }
void set_comm(const char*) { KX_options.comm = 1; }
void set_noborder(const char*) {
  KX_options.noborder = 1;
  // The setting keys written here and below are passed on as given. Each write happens only with a
  // graphics system that has a settings object.
  set_setting(30, 1);
}
void set_norefresh(const char*) { KX_options.norefresh = 1; }
void set_trace_logic(const char*) { KX_options.trace_logic = 1; }
void set_trace_logic_full(const char*) {
  // -trace_logic_full implies -trace_logic.
  KX_options.trace_logic = 1;
  KX_options.trace_logic_full = 1;
}
void set_trace_colors(const char*) { KX_options.trace_colors = 1; }
void set_testdraw(const char*) { KX_options.testdraw = 1; }
void set_print_colors(const char*) { KX_options.print_colors = 1; }
void set_touch(const char*) { KX_options.touch = 1; }
void set_block(const char*) { KX_options.block = 1; }
void set_shmem(const char*) { KX_options.shmem = 1; }
void set_shmem_size(const char* w) {
  // Null when -shmem_size was the last word; nothing changes then.
  if (w == nullptr) return;
  // The size is given in kilobytes; one that does not fit 32 bits once
  // multiplied is refused instead of wrapping round, and a refused size
  // leaves shared memory as it was.
  errno = 0;
  long kb = strtol(w, nullptr, 10);
  // INT32_MAX / 1024 is 2097151, so "2097151" gives 2147482624 bytes while "2097152" is refused.
  // ERANGE catches values beyond long, and "-1" is refused as negative.
  if (errno == ERANGE || kb < 0 || kb > INT32_MAX / 1024) {
    KX_MSG_ERROR(2, 7, "invalid argument %s\n", w);
    ++errors;
    return;
  }
  KX_options.shmem_size = static_cast<int32_t>(kb * 1024);
  // A valid size also turns shared memory on, as -shmem does.
  KX_options.shmem = 1;
}
void set_unlimited_rasters(const char*) {
  KX_options.unlimited_rasters = 1;
  set_setting(61, 1);
}
void set_pseudocolor(const char*) {
  KX_options.pseudocolor = 1;
  set_setting(43, 1);
}
void set_clean_shmem(const char*) {
  KX_options.clean_shmem = 1;
  // -clean_shmem implies -shmem.
  KX_options.shmem = 1;
}
void set_hardinput(const char*) { KX_options.hardinput = 1; }
void set_nodevice(const char*) { KX_options.nodevice = 1; }
void set_geometry(const char* w) {
  // Keeps the argv pointer itself, not a copy of the text.
  if (w != nullptr) KX_options.geometry = w;
}
void set_no_extra_draw(const char*) { KX_options.no_extra_draw = 1; }
void set_mmode(const char*) { KX_options.mmode = 1; }
void set_broadcast_atn(const char*) { KX_options.broadcast_atn = 1; }
void set_no_channel_always_new(const char*) { KX_options.no_channel_always_new = 1; }
void set_update_only_modified_channels(const char*) {
  KX_options.update_only_modified_channels = 1;
}
void set_dde(const char*) {
  // The flag is set even when DDE never starts, because without a settings object the function
  // returns before initialising.
  KX_options.dde = 1;
  if (!have_settings()) return;
  // Setting 18's current value is handed to the DDE initialiser. On success the service is
  // registered under program_name, and a missing DDE service counts as a failure. The failure is
  // printed but not added to errors, so -dde never makes the parse return -1.
  int value = kx_graphics ? kx_graphics->kxgl_get_setting(18) : -1;
  if (kx_dde && kx_dde->dcdde_initialize(value)) {
    kx_dde->dcdde_register_service(program_name);
  } else {
    KX_PRINT_ERROR("DDE initialization failed.\n");
  }
}
void set_nobitmap(const char*) {
  KX_options.nobitmap = 1;
  set_setting(10, 0);
}
void set_no_linewidths(const char*) {
  KX_options.no_linewidths = 1;
  // Without a settings object, only the flag is set: neither the setting nor the line-width
  // disabling happens.
  if (!have_settings()) return;
  set_setting(11, 1);
  if (kx_graphics) kx_graphics->kxgl_disable_line_widths();
}
void set_max_refresh(const char* w) {
  // A word arrives here only when it starts with 1-9. "50" writes 50, while "0" is left for the
  // main loop, which then reports it as an invalid argument.
  if (w != nullptr) set_setting(62, static_cast<int>(leading_integer(w)));
}
void set_no_linestyles(const char*) {
  KX_options.no_linestyles = 1;
  // As with line widths, only the flag is set when there is no settings object.
  if (!have_settings()) return;
  set_setting(12, 1);
  if (kx_graphics) kx_graphics->kxgl_disable_line_styles();
}
void set_windows_linestyles(const char*) {
  KX_options.windows_linestyles = 1;
  set_setting(22, 1);
}
void set_default_palette(const char*) {
  KX_options.default_palette = 1;
  set_setting(35, 1);
}
void set_opengl(const char*) {
  KX_options.opengl = 1;
  // Back-end 1 is selected and setting 42 cleared only with a driver list, but double buffering
  // and the OpenGL title are set regardless. A later -x_multi_buf can write 42 as 1 and clear
  // double_buffering, so their order decides.
  if (have_driver_list()) {
    select_backend(1);
    set_setting(42, 0);
  }
  KX_options.double_buffering = 1;
  // Only this effect rewrites the title. -WinGdi and -X leave it, so "-OpenGL -WinGdi" selects
  // back-end 0 yet keeps an OpenGL title.
  snprintf(title_buffer, sizeof title_buffer, "%s - %s", program_name, "OpenGL");
}
void set_wingdi(const char*) {
  // Shared by -WinGdi and -X; back-end 0 is selected only when there is a driver list.
  KX_options.wingdi = 1;
  select_backend(0);
  KX_options.double_buffering = 0;
}
void set_tile_size(const char* w) {
  int n = 0;
  // A word arrives only when the driver list exists and the word reads as decimal; the write
  // itself also needs a settings object.
  if (w != nullptr && reads_as_decimal(w, &n)) set_setting(60, n);
}
void set_x_multi_buf(const char* w) {
  int n = 0;
  // takes::decimal needs no driver list, so without one the number is consumed but ignored. When
  // the multi-buffer query exists and returns 0, setting 42 is also written as 1. double_buffering
  // is cleared in every case, null word included.
  if (w != nullptr && have_driver_list()) {
    reads_as_decimal(w, &n);
    set_setting(40, n);
    if (kx_multi_buffer && kx_multi_buffer->graphics_backend_query() == 0) {
      set_setting(42, 1);
    }
  }
  KX_options.double_buffering = 0;
}
void set_limit_texture2d(const char*) {
  KX_options.limit_texture2d = 1;
  set_setting(63, 1);
}
void set_no_frame_layering(const char*) { KX_options.no_frame_layering = 1; }
void set_psmooth(const char*) { KX_options.psmooth = 1; }

// name is compared with the text after the dash, exactly and case-sensitively, so "-opengl"
// matches nothing. value decides whether the next word is consumed, and apply receives that word
// or null.
struct option_row {
  const char* name;
  takes value;
  void (*apply)(const char* value);
};

// In the order in which the names are compared.
const option_row option_table[] = {
    {"zoom", takes::always, set_zoom},
    {"oblog", takes::nothing, set_oblog},
    {"ethernet", takes::nothing, set_ethernet},
    {"comm", takes::nothing, set_comm},
    {"noborder", takes::nothing, set_noborder},
    {"norefresh", takes::nothing, set_norefresh},
    {"trace_logic", takes::nothing, set_trace_logic},
    {"trace_logic_full", takes::nothing, set_trace_logic_full},
    {"trace_colors", takes::nothing, set_trace_colors},
    {"testdraw", takes::nothing, set_testdraw},
    {"print_colors", takes::nothing, set_print_colors},
    {"touch", takes::nothing, set_touch},
    {"block", takes::nothing, set_block},
    {"shmem", takes::nothing, set_shmem},
    {"shmem_size", takes::always, set_shmem_size},
    {"unlimited_rasters", takes::nothing, set_unlimited_rasters},
    {"pseudocolor", takes::nothing, set_pseudocolor},
    {"clean_shmem", takes::nothing, set_clean_shmem},
    {"hardinput", takes::nothing, set_hardinput},
    {"nodevice", takes::nothing, set_nodevice},
    {"geometry", takes::always, set_geometry},
    {"no_extra_draw", takes::nothing, set_no_extra_draw},
    {"mmode", takes::nothing, set_mmode},
    {"broadcast_atn", takes::nothing, set_broadcast_atn},
    {"no_channel_always_new", takes::nothing, set_no_channel_always_new},
    {"update_only_modified_channels", takes::nothing, set_update_only_modified_channels},
    {"dde", takes::nothing, set_dde},
    {"nobitmap", takes::nothing, set_nobitmap},
    {"no_linewidths", takes::nothing, set_no_linewidths},
    {"max_refresh", takes::leading_1_to_9, set_max_refresh},
    {"no_linestyles", takes::nothing, set_no_linestyles},
    {"windows_linestyles", takes::nothing, set_windows_linestyles},
    {"default_palette", takes::nothing, set_default_palette},
    {"OpenGL", takes::nothing, set_opengl},
    {"WinGdi", takes::nothing, set_wingdi},
    {"X", takes::nothing, set_wingdi},
    {"tile_size", takes::decimal_drivers, set_tile_size},
    {"x_multi_buf", takes::decimal, set_x_multi_buf},
    {"limit_texture2d", takes::nothing, set_limit_texture2d},
    {"no_frame_layering", takes::nothing, set_no_frame_layering},
    {"psmooth", takes::nothing, set_psmooth},
};

// Whether the option takes the next word.
bool takes_word(takes value, const char* next) {
  // n only receives the conversion. The caller has already ruled out a null next, so next[0] is
  // readable here.
  int n;
  switch (value) {
    case takes::nothing: return false;
    case takes::always: return true;
    case takes::leading_1_to_9: return next[0] >= '1' && next[0] <= '9';
    case takes::decimal: return reads_as_decimal(next, &n);
    case takes::decimal_drivers: return have_driver_list() && reads_as_decimal(next, &n);
  }
  return false;
}

void print_usage(const char* arg0) {
  // width is the length of arg0 plus one for the following space, so continuation lines line up
  // under the first bracket. For "panel", 7 spaces plus 6 give 13, the length of "Usage: panel ".
  int width = static_cast<int>(strlen(arg0)) + 1;
  KX_MSG_ERROR(2, 8,
               "Usage: %s [-ethernet] [-comm] [-noborder] [-norefresh] [-trace_logic]\n", arg0);
  KX_MSG_ERROR(2, 9, "       %*s[-trace_logic_full] [-trace_colors] [-testdraw] [-mmode]\n",
               width, "");
  KX_MSG_ERROR(2, 10, "       %*s[-print_colors] [-touch] [-block] [-zoom <zoom value>]\n",
               width, "");
  KX_MSG_ERROR(2, 11, "       %*s[-shmem] [-shmem_size <size>] [-clean_shmem] [-nodevice]\n",
               width, "");
  KX_MSG_ERROR(2, 12,
               "       %*s[-no_extra_draw] [-geometry <geometry string>] [-hardinput] [-dde]\n",
               width, "");
  KX_MSG_ERROR(2, 13,
               "       %*s[-broadcast_atn] [-oblog] [-no_frame_layering] [-pseudocolor] "
               "[-unlimited_rasters]\n",
               width, "");
  KX_MSG_ERROR(2, 14,
               "       %*s[-X | -WinGdi] [-OpenGL] [-no_linewidths] [-no_linestyles] "
               "[x_multi_buf <n in decimal>]\n",
               width, "");
}

}  // namespace

int KX_parse_options(int argc, char** argv) {
  // With no program name, returns 0 before touching the title, the program name or the error
  // count.
  if (argc <= 0 || argv == nullptr || argv[0] == nullptr) return 0;
  const char* slash = strrchr(argv[0], '/');
  // "/usr/local/bin/panel" gives "panel"; a name without '/' is used whole.
  program_name = slash ? slash + 1 : argv[0];
  // Every parse starts from the WinGDI title, which -OpenGL may overwrite.
  snprintf(title_buffer, sizeof title_buffer, "%s - %s", program_name, "WinGDI");
  errors = 0;

  // Stops at argc or at the first null entry, whichever comes first.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* word = argv[i];
    // A word without a dash is reported and skipped. This includes a value its option refused,
    // such as "0" after -max_refresh.
    if (word[0] != '-') {
      KX_MSG_ERROR(2, 7, "invalid argument %s\n", word);
      ++errors;
      continue;
    }
    const option_row* row = nullptr;
    for (const option_row& r : option_table) {
      if (strcmp(word + 1, r.name) == 0) {
        row = &r;
        break;
      }
    }
    if (row == nullptr) {
      KX_MSG_ERROR(2, 6, "invalid option %s\n", word);
      ++errors;
      continue;
    }
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (row->value != takes::nothing && next == nullptr) {
      // An option that wants a value but is the last word has none to take.
      KX_PRINT_ERROR("missing value for option %s\n", word);
      ++errors;
      // Given null, each value effect leaves its state alone, except -x_multi_buf, which still
      // clears double_buffering.
      row->apply(nullptr);
    } else if (row->value != takes::nothing && takes_word(row->value, next)) {
      ++i;
      row->apply(next);
    } else {
      row->apply(nullptr);
    }
  }

  // The whole buffer is copied, terminator included, so KX_program_title stays fixed until the
  // next completed parse.
  memcpy(title_copy, title_buffer, sizeof title_copy);
  KX_program_title = title_copy;
  // The display model, when installed, gets the title even after a failed parse. The usage is
  // printed after all the per-word errors.
  if (kx_display) kx_display->KX_set_default_window_title(title_copy);
  if (errors > 0) {
    print_usage(argv[0]);
    return -1;
  }
  return 0;
}

void KX_options_reset_for_tests() {
  // Restores the options, title pointer, program name and error count, but not the title buffers,
  // which each parse rewrites anyway.
  KX_options = default_options();
  KX_program_title = "";
  program_name = "";
  errors = 0;
}

// The program's entry: start-up in its fixed order, the argument vector, the
// main window's creation, the two timers, the message loop and the wait for
// the media controllers.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/input/input.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/body.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/shell/shell.h"
#include "platform/os/stop_signal.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg_box.h"
#include "support/util/msg_format.h"

int main_argc = 0;
char* main_argv[kMainArgvSlots];
uintptr_t main_timer_id = 0;
uintptr_t main_poll_timer_id = 0;
main_controller_thread main_audio_thread;
main_controller_thread main_video_thread;
sem_t main_player_semaphore;
win_window* main_own_window = nullptr;

namespace {

// Handed to the display start-up, which passes it to KX_gopen; empty here.
char display_signature[4];
// The window of the last display window made: Ctrl+R there redraws its CRT.
win_window* last_window = nullptr;
// How long a run asked to end by a signal may stay blocked, or spin, before
// it is ended (its slow steps are let finish); how long it may go on at
// most, well past a first OpenGL draw on a loaded machine; and how long its
// exit handlers then have.
constexpr uint32_t stop_grace_ms = 5000;
constexpr uint32_t stop_ceiling_ms = 12 * stop_grace_ms;
constexpr uint32_t stop_fuse_ms = 10000;

constexpr win_accel accelerators[] = {{18, MAIN_CMD_REFRESH}};  // Ctrl+R

// The debug console is standard error.
int console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = msg_vformat(format, args);
  va_end(args);
  return int(fwrite(text.data(), 1, text.size(), stderr));
}

int message_box(const char* text, const char* title) {
  return win_message_box(nullptr, text, title, WIN_MB_ICON_ERROR);
}

char* copy_word(const char* word, size_t length) {
  char* copy = static_cast<char*>(mem_alloc(length + 1));
  memcpy(copy, word, length);
  return copy;
}

void free_argv() {
  for (int i = 0; i < main_argc; ++i) {
    mem_free(main_argv[i], strlen(main_argv[i]) + 1);
    main_argv[i] = nullptr;
  }
  main_argc = 0;
}

void wait_for(main_controller_thread& t, void (*stop)()) {
  if (!t.set) return;
  if (stop) stop();
  for (int tries = 0; tries < 100; ++tries) {
    if (pthread_tryjoin_np(t.thread, nullptr) == 0) {
      t.set = 0;
      return;
    }
    os_stop_signal_progress();
    usleep(100 * 1000);
  }
}

// With no display model to make windows, or no prototype for it to show
// (whose first frame makes the first window), the shell opens its main
// window itself, so that the program shows one and ends when it is closed.
void open_own_window() {
  if (kx_display != nullptr && KX_proto_description != nullptr) return;
  main_own_window = main_create_window();
  if (main_own_window != nullptr) win_show_window(main_own_window, WIN_SW_SHOW);
}

}  // namespace

void main_build_argv(const char* module, int argc, char** argv) {
  free_argv();
  char path[PATH_MAX];
  if (module == nullptr) {
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      module = path;
    } else {
      module = argc > 0 && argv && argv[0] ? argv[0] : "";
    }
  }
  // The name without directory and extension; a '.' in a directory name is
  // not an extension.
  const char* slash = strrchr(module, '/');
  const char* name = slash ? slash + 1 : module;
  const char* dot = strrchr(name, '.');
  size_t length = dot ? static_cast<size_t>(dot - name) : strlen(name);
  main_argv[0] = copy_word(name, length);
  for (size_t i = 0; i < length; ++i) {
    main_argv[0][i] = static_cast<char>(tolower(static_cast<unsigned char>(main_argv[0][i])));
  }
  main_argc = 1;
  KX_program_title = main_argv[0];

  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    if (main_argc >= kMainArgvSlots) {
      KX_PRINT_ERROR("Too many arguments: the last %d of %d are ignored\n", argc - i, argc - 1);
      break;
    }
    main_argv[main_argc++] = copy_word(argv[i], strlen(argv[i]));
  }
}

uint16_t main_register_class() {
  if (uint16_t atom = win_class_atom("OutputWClass")) return atom;
  win_class cls{};
  cls.name = "OutputWClass";
  cls.style = 0;
  cls.proc = main_window_proc;
  cls.extra_bytes = MAIN_LONG_BYTES;
  cls.cursor = WIN_CURSOR_ARROW;
  cls.background = WIN_BRUSH_BLACK;
  cls.menu_name = KX_options.noborder ? nullptr : "MainMenu";
  return win_register_class(&cls);
}

void main_report_window_errors() {
  for (int i = 0; i < win_error_count(); i++) KX_PRINT_ERROR("Window system: %s\n", win_error_text(i));
}

win_window* main_create_window() {
  int x = 0, y = 0;
  int width = win_screen_width();
  main_report_window_errors();
  int height = win_screen_height();
  main_report_window_errors();
  if (kx_graphics) {
    kx_graphics->graphics_parse_geometry(&x, &y, &width, &height, KX_options.geometry);
  }
  uint32_t style = KX_options.noborder ? WIN_STYLE_POPUP
                                       : WIN_STYLE_OVERLAPPED | WIN_STYLE_CLIP_CHILDREN;
  // The window follows the back-end selected, by option or environment.
  const bool opengl = kx_graphics && kx_graphics->graphics_backend_index ? kx_graphics->graphics_backend_index() == 1
                                                                         : KX_options.opengl != 0;
  if (opengl) style |= WIN_STYLE_OPENGL;
  win_window* w = win_create_window("OutputWClass", "KIVO", style, x, y, width, height, nullptr);
  main_report_window_errors();
  if (w != nullptr) last_window = w;
  return w;
}

void main_quit() {
  win_kill_timer(nullptr, main_timer_id);
  win_kill_timer(nullptr, main_poll_timer_id);
  if (kx_graphics) kx_graphics->kxgl_terminate();
  if (kx_dde) kx_dde->dcdde_free_links();
  win_post_quit_message(0);
}

uint32_t main_timer_period(int refresh_rate) {
  // No rate (or no graphics system to ask): 10 ms.
  if (refresh_rate <= 0) return 10;
  return static_cast<uint32_t>(1000.0 / refresh_rate);
}

int main_start_timers() {
  int rate = kx_graphics ? kx_graphics->kxgl_get_setting(62) : 0;
  main_timer_id = win_set_timer(nullptr, 0, main_timer_period(rate), main_timer_proc);
  main_poll_timer_id = win_set_timer(nullptr, 1, 300, main_timer_proc);
  return 1;
}

void main_timer_proc(win_window*, uint32_t, uintptr_t id, uint32_t) {
  if (id == main_timer_id) {
    KX_main_iteration();
  } else {
    KX_read_input_devices();
  }
}

void main_wait_for_controllers() {
  wait_for(main_audio_thread, kx_media ? kx_media->audio_controller_stop : nullptr);
  wait_for(main_video_thread, kx_media ? kx_media->video_controller_stop : nullptr);
}

int kx_shell_main(int argc, char** argv) {
  msg_box_hook = message_box;
  if (kx_app) kx_app->KX_init_mosk();
  main_build_argv(nullptr, argc, argv);
  msg_error_hook = kx_graphics ? kx_graphics->debugw_printf : console_printf;
  msg_trace_hook = kx_graphics ? kx_graphics->debugw_printf : console_printf;
  KX_body_set_display_signature(display_signature);
  KX_parse_options(main_argc, main_argv);
  if (kx_graphics) kx_graphics->kxgl_init();
  sem_init(&main_player_semaphore, 0, 1);
  if (main_register_class() == 0) return 0;
  const int windows = win_init();
  main_report_window_errors();
  if (!windows) KX_PRINT_ERROR("No window system could be opened; running without windows\n");

  KX_body_start();
  // After the window system's handlers, so that a first signal still leaves
  // its quit for the loop below, and after KX_body_start registered the exit
  // handlers, so that the watchdog's mark runs before them.
  os_stop_signal_install(stop_grace_ms, stop_ceiling_ms, stop_fuse_ms);
  KX_body_comm_setup();
  if (kx_display) kx_display->KX_set_window_create_fct(main_create_window);
  KX_set_quit_fct(main_quit);
  if (kx_display) kx_display->install_window_functions();
  if (kx_display) kx_display->KX_init_display_once();
  KX_body_init_load();
  open_own_window();
  if (!main_start_timers()) return 0;

  win_msg msg{};
  // A stop signal ends the loop at its next turn, whether or not the window
  // system's quit for it came through.
  bool stopped = false;
  while (!(stopped = os_stop_signal_arrived()) && win_get_message(&msg) &&
         !(kx_display && *kx_display->exit_flag)) {
    // The display windows are made while the loop runs (the first one in the
    // first iteration): the accelerators follow the last one made.
    win_window* accel_window = win_is_window(last_window) ? last_window : nullptr;
    if (accel_window == nullptr || !win_translate_accelerator(accel_window, accelerators, 1, &msg)) {
      win_translate_message(&msg);
      win_dispatch_message(&msg);
    }
  }

  main_wait_for_controllers();
  osi_sleep(0);
  osi_sleep(0);
  win_shutdown();
  return stopped ? 0 : static_cast<int>(msg.wparam);
}

void main_reset_for_tests() {
  free_argv();
  main_timer_id = 0;
  main_poll_timer_id = 0;
  main_audio_thread = {};
  main_video_thread = {};
  main_own_window = nullptr;
  last_window = nullptr;
  main_window_reset_for_tests();
}

// The runtime body: what runs after the options are parsed, once per
// iteration, and at exit.
#include "kernel/main/body.h"

#include <cstdlib>
#include <cstring>

#include "kernel/input/input.h"
#include "kernel/input/input_devices.h"
#include "kernel/input/mouse_buttons.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "platform/win/window.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

const KX_proto_desc* KX_proto_description = nullptr;
const char* KX_display_signature = "";
const char* KX_process_name = nullptr;
// 1 during an ordinary pass, 2 or more when a pass runs inside another.
int32_t KX_pass_depth = 0;

namespace {

// Holds the cut title; snprintf truncates titles longer than 299 characters.
char process_name[300];
// Keeps osi_atexit to one registration however often KX_body_start runs, as it does in the tests.
bool exit_handler_registered = false;

// Shared memory alone does not count as networked.
bool networked() { return KX_options.ethernet || KX_options.comm; }

}  // namespace

void KX_body_set_display_signature(const char* text) { KX_display_signature = text ? text : ""; }

// Installs the trace flags, then picks the communication tables. A networked run gets the full and
// remote tables, and a run with shared memory only sets only the shared-memory table. Event
// broadcast needs a networked run as well as the option. The prototype description is fetched
// first and registered before the GIL and color tables are set up.
void KX_body_start() {
  if (kx_display) kx_display->KX_set_default_window_title(KX_program_title);
  KX_proto_description = kx_app ? kx_app->KX_get_proto_description() : nullptr;
  if (!exit_handler_registered) {
    exit_handler_registered = true;
    osi_atexit(KX_body_exit);
  }
  KX_trace_logic = KX_options.trace_logic;
  KX_trace_logic_full = KX_options.trace_logic_full;
  KX_trace_colors = KX_options.trace_colors;

  if (networked()) {
    KX_comm_table = kx_comm ? kx_comm->full_comm_table : nullptr;
    KX_remote_ar_table = kx_comm ? kx_comm->remote_ar_table : nullptr;
  } else if (KX_options.shmem) {
    KX_comm_table = kx_comm ? kx_comm->shmem_comm_table : nullptr;
  }
  if (KX_options.broadcast_atn && networked() && KX_remote_ar_table &&
      KX_remote_ar_table->enable_event_broadcast) {
    KX_remote_ar_table->enable_event_broadcast();
  }
  if (KX_options.oblog) {
    KX_oblog_table = kx_display ? kx_display->object_log_table : nullptr;
    if (KX_oblog_table && KX_oblog_table->read) KX_oblog_table->read(KX_program_title);
  }
  if (kx_app) kx_app->KX_register_atn_units();
  // A new run starts with no button held.
  KX_clear_mouse_button_states();
  if (kx_gil) kx_gil->KX_prim_set_mmode(KX_options.mmode);
  if (kx_graphics && kx_graphics->kxgl_get_setting(8) == 1 && kx_gil) {
    kx_gil->KX_prim_set_quad_split(1);
  }
  if (KX_proto_description && kx_display) {
    kx_display->KX_register_prototype(KX_proto_description);
  }
  if (kx_gil) kx_gil->KX_init_gil_tables();
  if (kx_app) kx_app->KX_init_color_table();
}

// Runs after KX_body_start, whose tables it uses. A title "panel - WinGDI" gives the name "panel",
// and a name set earlier is kept.
void KX_body_comm_setup() {
  if (KX_process_name == nullptr) {
    snprintf(process_name, sizeof process_name, "%s", KX_program_title);
    char* cut = strstr(process_name, " - ");
    if (cut) *cut = '\0';
    KX_process_name = process_name;
  }
  if (networked()) {
    // When the fatal hook returns, as in the tests, set-up goes on to register the remote
    // handlers.
    if (KX_comm_table && KX_comm_table->comm_init && !KX_comm_table->comm_init(KX_process_name)) {
      if (KX_comm_table->comm_close) KX_comm_table->comm_close();
      KX_MSG_FATAL(2, 15, "Couldn't set up communications, aborting...\n");
    }
    if (KX_remote_ar_table && KX_remote_ar_table->register_remote_handlers) {
      KX_remote_ar_table->register_remote_handlers();
    }
  }
  // Independent of networking: a run with both options starts both.
  if (KX_options.shmem && KX_comm_table && KX_comm_table->shmem_init &&
      !KX_comm_table->shmem_init(KX_options.clean_shmem, KX_options.shmem_size)) {
    exit(1);  // the slot has said why
  }
}

void KX_body_init_load() {
  if (KX_proto_description && kx_display) {
    kx_display->KX_load_init_frames(KX_proto_description);
  }
}

// One pass, then the display redraw, then the output, in that order.
void KX_main_iteration() {
  KX_main_pass();
  if (kx_display) kx_display->KX_update_all_crts();
  KX_iteration_output();
  osi_sleep(0);
}

// ATN logic left pending by a nested pass runs on the next pass at depth 1.
void KX_main_pass() {
  ++KX_pass_depth;
  KX_pass_input();
  KX_pass_device_input();
  // The engine is not re-entrant: a pass nested inside another (a modal box
  // running its own loop) never runs ATN logic.
  if (kx_events && *kx_events->KX_atn_pending && KX_pass_depth <= 1) {
    kx_events->KX_execute_actions();
  }
  if (kx_display) kx_display->KX_update_objects();
  --KX_pass_depth;
}

// Reads incoming communication before the stimulation and DDE input of the same pass.
void KX_pass_input() {
  if (networked() && KX_comm_table && KX_comm_table->comm_receive) KX_comm_table->comm_receive();
  if (kx_channels && kx_channels->stimulation_in_use()) {
    kx_channels->KX_update_stimulation();
  }
  if (KX_options.dde && kx_dde) kx_dde->dcdde_serve();
}

void KX_pass_device_input() {
  if (kx_window_glue) kx_window_glue->ntwnd_repeat_captured_mouse();
  KX_process_input_queue();
  if (KX_options.hardinput) KX_read_input_devices();
}

void KX_iteration_output() {
  if (networked() && KX_comm_table && KX_comm_table->comm_send_all) {
    KX_comm_table->comm_send_all();
  }
  if (kx_channels) kx_channels->KX_cycle_queued_chans();
  // Without this no advise loop a client started would ever be served.
  if (KX_options.dde && kx_dde) kx_dde->dcdde_post_advise();
}

// Every step checks its option and slot, so the handler can run whatever point start-up reached.
void KX_body_exit() {
  if (kx_gdi_objects) kx_gdi_objects->KX_gdi_close(nullptr, 1);
  if (KX_options.oblog && KX_oblog_table && KX_oblog_table->write) KX_oblog_table->write();
  if (KX_comm_table) {
    if (networked() && KX_comm_table->comm_close) KX_comm_table->comm_close();
    if (KX_options.shmem && KX_comm_table->shmem_close) KX_comm_table->shmem_close(0);
  }
  if (KX_options.hardinput) KX_close_input_devices();
  // A run ended by a signal never passed through the quit that frees them.
  if (KX_options.dde && kx_dde && kx_dde->dcdde_free_links) kx_dde->dcdde_free_links();
  if (kx_gil) kx_gil->KX_gclose();
  free_marked_memories(nullptr);
}

// When win_get_message returns false, the quit is posted again with its wparam so the owning loop
// sees it; the iteration runs in either case.
void KX_pump_one_message() {
  win_msg msg;
  if (win_get_message(&msg)) {
    win_translate_message(&msg);
    win_dispatch_message(&msg);
  } else {
    // The quit belongs to the loop that owns the run: leave it for that one.
    win_post_quit_message(static_cast<int>(msg.wparam));
  }
  KX_main_iteration();
}

// exit_handler_registered stays set, so the handler is still registered only once per process.
void KX_body_reset_for_tests() {
  KX_proto_description = nullptr;
  KX_display_signature = "";
  KX_process_name = nullptr;
  KX_pass_depth = 0;
  KX_comm_table = nullptr;
  KX_remote_ar_table = nullptr;
  KX_oblog_table = nullptr;
}

// The services the kernel calls up through (kernel/main/services.h).
//
// The shell, the runtime body and the input layer call into the generated
// application, the graphics system, the display model, the channels and the
// media controllers, all of which sit above the kernel. Each service is one
// record of slots; its pointer stays null until the subsystem that provides
// it installs its record. A caller tests the pointer, never a slot: a
// missing service is skipped and the kernel runs on its own, and an
// installed record has every slot filled.
//
// Slots named after a function of the system hold that function. The few
// with other names read or change a field of a record the kernel does not
// own (a CRT's window information, the graphics system's parts).
#pragma once

#include <cstdint>

#include "kernel/main/runtime_flags.h"

struct crt_record;
struct crt_window_info;
struct gnode;
struct input_context;
struct KX_proto_desc;
struct time_val;
struct win_window;

// The generated application's entry points.
struct kx_app_service {
  int (*KX_init_mosk)();
  const KX_proto_desc* (*KX_get_proto_description)();
  void (*KX_register_atn_units)();
  void (*KX_init_color_table)();
};
extern const kx_app_service* kx_app;

// The graphics system.
struct kx_graphics_service {
  // The debug console; the error and trace hooks point at it.
  int (*debugw_printf)(const char* format, ...);
  void (*kxgl_init)();
  void (*kxgl_terminate)();
  // The graphics system (made on first use) with its settings object / its
  // driver list: 1 when present.
  int (*graphics_has_settings)();
  int (*graphics_has_driver_list)();
  // The system's select operation (0 WinGDI, 1 OpenGL) and its geometry
  // operation (fills a window rectangle from a geometry text; returns 0 when
  // the system has none).
  void (*graphics_select_backend)(int index);
  int (*graphics_parse_geometry)(int* x, int* y, int* width, int* height, const char* text);
  int (*kxgl_get_setting)(int key);
  void (*kxgl_set_setting)(int key, int value);
  void (*kxgl_disable_line_widths)();
  void (*kxgl_disable_line_styles)();
  int (*kxgl_realize_palette)();
  // The back-end selected (0 WinGDI, 1 OpenGL), which decides the kind of
  // window the shell makes.
  int (*graphics_backend_index)();
};
extern const kx_graphics_service* kx_graphics;

// The graphics system's back-end query: 0 when the current back-end is not
// the multi-buffered kind. A system without the query leaves it out.
struct kx_multi_buffer_service {
  int (*graphics_backend_query)();
};
extern const kx_multi_buffer_service* kx_multi_buffer;

// The glue between display windows and graphics drivers.
struct kx_window_glue_service {
  void* (*ntwnd_make_window_current)(crt_window_info* info);
  int (*ntwnd_destroy_window)(const char* name);
  int (*ntwnd_flip_y)(int y);
  void (*ntwnd_repeat_captured_mouse)();
  // The cursor object of the window's graphics driver, when it has one, is
  // shown at the screen position (its show slot); returns 1 when shown.
  int (*ntwnd_show_cursor)(crt_window_info* info, int screen_x, int screen_y);
};
extern const kx_window_glue_service* kx_window_glue;

// The graphics interface layer.
struct kx_gil_service {
  void (*KX_prim_set_mmode)(uint8_t flag);
  void (*KX_prim_set_quad_split)(uint8_t flag);
  void (*KX_init_gil_tables)();
  void (*KX_gclose)();
};
extern const kx_gil_service* kx_gil;

// The display model.
struct kx_display_service {
  void (*KX_set_window_create_fct)(win_window* (*create)());
  // Installs the update cycle's select-window, redraw-done and
  // viewport-changed functions and the colour-map hook.
  void (*install_window_functions)();
  void (*KX_init_display_once)();
  int (*KX_update_all_crts)();
  void (*KX_update_objects)();
  void (*KX_register_prototype)(const KX_proto_desc* desc);
  void (*KX_load_init_frames)(const KX_proto_desc* desc);
  crt_record* (*KX_first_crt)();
  crt_record* (*KX_root_crt)();
  void (*KX_make_root_crt)(crt_record* crt);
  void (*KX_set_crt_viewport)(crt_record* crt, float x1, float x2, float y1, float y2);
  void (*KX_refresh_crt)(crt_record* crt, uint8_t full);
  void (*KX_set_gnode_dirty)(gnode* node, int request);
  void (*KX_set_gnode_visible)(gnode* node, int visible);
  void (*KX_set_clear_before_redraw)(crt_record* crt, uint8_t flag);
  void (*KX_set_default_window_title)(const char* title);
  // The update cycle's iteration time.
  void (*KX_get_iteration_time)(time_val* now);
  // A CRT's window information (null for a CRT that is not a window's root),
  // and the window information's name, minimised flag and zoom.
  crt_window_info* (*crt_window_info_of)(crt_record* crt);
  const char* (*window_info_name)(crt_window_info* info);
  void (*window_info_set_minimised)(crt_window_info* info, int minimised);
  void (*window_info_set_zoom)(crt_window_info* info, float zoom);
  input_context* (*crt_input_context)(crt_record* crt);
  int (*KX_pointer_button_event)(crt_record* crt, uint8_t held, int x, int y, int margin);
  int (*KX_pointer_motion_event)(input_context* context, uint8_t held, float x, float y,
                                 const float* matrix, const int16_t* viewport);
  int (*KX_keyboard_dispatch_key)(uint32_t keysym);
  int (*Destroy_Window)(const char* name);
  void (*KX_quit_no_windows)();
  // The named-window module's exit flag (set by Exit_Re).
  const int32_t* exit_flag;
  int (*Enable_Help_Mode)(int on);
  void (*KX_next_help_page)();
  // The object log's operations, installed with -oblog.
  const KX_Obl_Table* object_log_table;
  // Makes the CRT of a window and widget the root CRT: an event acted on
  // names the one it was made under.
  int (*Set_Root_Crt)(const char* window, const char* widget);
};
extern const kx_display_service* kx_display;

// What the input devices read of an object's static description.
struct kx_device_objects_service {
  // The object's device binding: object name, driver name (null or empty:
  // none) and minor number. 0 when it has none.
  int (*object_device)(gnode* object, const char** object_name, const char** driver,
                       int32_t* minor);
};
extern const kx_device_objects_service* kx_device_objects;

// The GDI objects: at exit every one still open is closed (all = 1; a
// frame's objects alone when all is 0), which does nothing before the first.
struct kx_gdi_objects_service {
  void (*KX_gdi_close)(gnode* frame, int all);
};
extern const kx_gdi_objects_service* kx_gdi_objects;

// The channel table's per-iteration work.
struct kx_channels_service {
  // True when the Stimulation channel has plug readers or is read by ATN
  // actions (its Chan_Record counters).
  int (*stimulation_in_use)();
  void (*KX_update_stimulation)();
  void (*KX_cycle_queued_chans)();
};
extern const kx_channels_service* kx_channels;

// The communication tables the runtime body installs from the options.
struct kx_comm_service {
  const Comm_Table* full_comm_table;
  const Comm_Table* shmem_comm_table;
  const Remote_Ar_Table* remote_ar_table;
};
extern const kx_comm_service* kx_comm;

// The DDE server.
struct kx_dde_service {
  int (*dcdde_initialize)(int value);
  void (*dcdde_register_service)(const char* name);
  // At the end of the run: the links freed and the service closed (its
  // socket file removed); safe to call twice.
  void (*dcdde_free_links)();
  // Every pass: answers what other programs asked.
  void (*dcdde_serve)();
  // Every iteration's output: sends the advise loops whose members changed.
  void (*dcdde_post_advise)();
};
extern const kx_dde_service* kx_dde;

// ATN event generation.
struct kx_events_service {
  void (*KX_execute_actions)();
  // The ATN work flag.
  int32_t* KX_atn_pending;
  void (*Generate_No_Device)(const char* name, float x, float y);
  void (*Generate_Mouse_Down)(long button, long x, long y);
  void (*Generate_Mouse_Up)(long button, long x, long y);
  void (*KX_print_trace_prefix)();
};
extern const kx_events_service* kx_events;

// The media controllers' threads are stopped at exit.
struct kx_media_service {
  void (*audio_controller_stop)();
  void (*video_controller_stop)();
};
extern const kx_media_service* kx_media;

// Command-line options: the flags, values and program title that
// KX_parse_options sets once during start-up and many modules read after.
#pragma once

#include <cstdint>

struct kx_option_state {
  // One byte per option, 0 or 1, named after the option.
  uint8_t ethernet, comm, noborder, norefresh;
  uint8_t trace_logic, trace_logic_full, trace_colors;
  uint8_t testdraw, print_colors, touch, block;
  uint8_t shmem, clean_shmem, hardinput, nodevice;
  uint8_t no_extra_draw, mmode, broadcast_atn, oblog;
  uint8_t no_frame_layering, pseudocolor, unlimited_rasters;
  uint8_t no_channel_always_new, update_only_modified_channels;
  uint8_t dde, nobitmap, no_linewidths, no_linestyles, windows_linestyles;
  uint8_t default_palette, opengl, wingdi, limit_texture2d, psmooth;
  const char* geometry;  // null unless -geometry was given
  int32_t shmem_size;    // bytes, 65536 unless -shmem_size
  float zoom;            // 1.0 unless -zoom
  int32_t double_buffering;
};

extern kx_option_state KX_options;

// The program title: argument 0, " - " and the back-end name ("WinGDI" or
// "OpenGL"). Argument 0 until the options are parsed.
extern const char* KX_program_title;

// Parses argv[1..argc-1]. Returns 0 when every word was understood, -1 after
// an error (the usage text has then been printed on the error hook); 0 at
// once for no arguments. The run goes on in either case.
int KX_parse_options(int argc, char** argv);

// Tests only: the state before any parsing.
void KX_options_reset_for_tests();

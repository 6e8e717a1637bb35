// The runtime body: start-up after the options, communications set-up, the
// prototype's initial load, the main iteration and the exit handler.
#pragma once

#include <cstdint>

struct KX_proto_desc;

// The prototype description, null when the application gives none.
extern const KX_proto_desc* KX_proto_description;
// The display signature text the shell hands over; the display start-up
// passes it to KX_gopen.
extern const char* KX_display_signature;
// The program title cut at its first " - ": the name under which
// communications register. Made by KX_body_comm_setup.
extern const char* KX_process_name;
// Raised at the start of each pass and lowered at its end.
extern int32_t KX_pass_depth;

void KX_body_set_display_signature(const char* text);
void KX_body_start();
void KX_body_comm_setup();
void KX_body_init_load();

void KX_main_iteration();
void KX_main_pass();
void KX_pass_input();
void KX_pass_device_input();
void KX_iteration_output();

// The exit handler: registered at start-up, runs when the process exits.
void KX_body_exit();

// Waits for one window message, dispatches it, then runs one iteration.
void KX_pump_one_message();

// Tests only: the state before start-up.
void KX_body_reset_for_tests();

// Action-routine calls, their replies and input events between the
// processes of a prototype network: a peer runs this process's routines by
// number, this process sends calls whose names carry another process's
// name, and the processes tell each other about their input.
#pragma once

#include <cstdint>

#include "channels/comm/ar_row.h"

struct Remote_Ar_Table;

// The record the runtime body installs for the options ethernet and comm.
extern const Remote_Ar_Table KX_remote_table;

void KX_register_remote_handlers();
int KX_recv_ar_call(int nickname, const uint8_t* header, uint8_t* body, int length);
int KX_recv_ar_reply(int nickname, const uint8_t* header, uint8_t* body, int length);
int KX_recv_remote_event(int nickname, const uint8_t* header, uint8_t* body, int length);
// Runs one call block of received bytes (the rest of the block is zero);
// remote: answers go back to source.
void KX_dispatch_ar_call(const uint8_t* block, int received, bool remote, int source);

void KX_send_remote_event(int32_t code, ...);
void KX_enable_event_broadcast();
void KX_disable_event_broadcast();
bool KX_event_broadcast_enabled();

// Set while a peer's call runs: such a call is never sent on.
bool KX_ar_call_from_peer();

// Sends a packed call block to a process; nothing comes back for it.
void KX_send_ar_call(const uint8_t* block, int nickname);

// The byte order of the three message bodies, converted in place; source is
// the nickname of the process whose order the body is in.
void swap_bytes(void* address, int n);
void swap_ar_call_message(int source, uint8_t* body, int length);
void swap_ar_reply_message(int source, uint8_t* body, int length);
void swap_event_message(int source, uint8_t* body, int length);

// "process!name": the process's nickname in nickname and name left in the
// text; an unknown process leaves the text whole and gives 255. False when
// the text holds no '!'.
bool sim_split_node_name(char* text, uint8_t* nickname);

// Packs a call of the row by the layout of its number into an 1160-byte
// block; false when the number has no layout.
bool KX_pack_ar_call(const ar_row& row, int number, const ar_value* args, uint8_t* block);

// Tests and fuzzing: replies and events go to the sinks instead of the peers, and every
// gathering, flag and remembered call is forgotten.
void KX_remote_set_reply_sink(void (*sink)(int nickname, const uint8_t* reply));
void KX_remote_set_event_sink(void (*sink)(const uint8_t* event));
void KX_remote_reset_for_tests();

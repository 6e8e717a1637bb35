// Object plugs: how objects are animated from channel members and report
// their state into them. A plug binds one class plug (0..count-1) or system
// plug (-1..-20) of an object to one element of a channel member, with a
// type, an element count, a scale and an offset. Once per pass the plug
// update lets every object on the receive chain read its receive plugs;
// input handlers write their send plugs.
#pragma once

#include <cstdint>

#include "platform/os/time_base.h"

struct Chan_Record;
struct frame_instance;
struct gnode;
struct gobject;

// One connected plug.
struct Plug_Entry {
  int32_t plug;          // class plugs 0..count-1, system plugs -1..-20
  Chan_Record* channel;  // the frame's copy for a LOCAL channel; null when not connected
  int32_t byte_offset;   // of the bound element in the channel's data
  int32_t type;          // member type code
  int32_t element_count;  // from the bound element to the member's end
  float scale;
  float offset;
  void* request_block;  // KX_PLUG_LOAD_FRAME only: its load-frame request
  Plug_Entry* next;
};

// Per object that has plugs, from its frame's pool.
struct Plug_Record {
  int32_t period;  // receive period in ms; above 1 paces the receive
  Plug_Entry* send_entries;
  Plug_Entry* receive_entries;
  gobject* previous_receiver;  // the global receive chain
  gobject* next_receiver;
  time_val last_receive_time;
  int32_t last_receive_iteration;  // -1: never (every connect resets it)
  int16_t enabled;                 // 1: receive plugs are applied
  uint16_t queued_entries;         // entries bound to QUEUED channels
};

// Read statuses.
enum : int {
  KX_PLUG_UNCHANGED = 1,
  KX_PLUG_READ = 2,
  KX_PLUG_NOT_CONNECTED = 4,
  KX_PLUG_HELD = 8,  // held by an action-routine write, or nothing queued
};

// Source types of KX_plug_send: the member type codes.
enum : int {
  KX_PLUG_SRC_I8 = 0,
  KX_PLUG_SRC_I16 = 1,
  KX_PLUG_SRC_I32 = 2,
  KX_PLUG_SRC_F32 = 3,
  KX_PLUG_SRC_F64 = 4,
};

// The system plugs are numbered -1..-KX_SYSTEM_PLUG_COUNT (system_plugs.h).
constexpr int32_t KX_SYSTEM_PLUG_COUNT = 20;

// Objects on the receive chain whose period is above 0: while there are
// none the main loop may block.
extern int32_t KX_periodic_receivers;

void KX_init_plug_record(gobject* object);
// The object's receive period in main-loop iterations (1 or less: every
// iteration), kept in step with the count of paced receivers.
void KX_set_plug_period(gobject* object, int32_t period);
// Switches the object's plug connections on or off; the plug update serves
// an object whose connections are on.
void KX_set_plugs_enabled(gobject* object, bool on);
// 1 for a valid plug number of the object, else 0. direction: 1 receive,
// 0 send. list: the address of the receive or send list head (the plug
// record is made when missing).
int KX_get_plug_list(gobject* object, int32_t plug, int32_t* direction, Plug_Entry*** list);
Plug_Entry* KX_find_plug_entry(Plug_Entry** list, int32_t plug, Plug_Entry*** link);
Plug_Entry* KX_make_plug_entry(Plug_Entry** list, gnode* frame, int32_t plug);
Plug_Entry* KX_connect_plug(gobject* object, int32_t plug, int32_t type, int32_t element_count,
                            Chan_Record* channel, int32_t byte_offset, float scale, float offset);
Plug_Entry* KX_make_bound_plug_entry(Plug_Entry** list, gnode* frame, int32_t plug, int32_t type,
                                     int32_t element_count, Chan_Record* channel,
                                     int32_t byte_offset, float scale, float offset);
void KX_bind_plug_entry(Plug_Entry* entry, gnode* frame, gobject* object, int32_t receive,
                        int32_t plug, int32_t type, int32_t element_count, Chan_Record* channel,
                        int32_t byte_offset, float scale, float offset);
void KX_disconnect_plug_entry(gobject* object, Plug_Entry* entry);
void KX_unbind_plug_channel(Plug_Entry* entry, int32_t receive);
void KX_set_plug_always_new(Plug_Entry* first, int32_t plug, int32_t value);

// Typed reads. since: the object's last receive iteration (-1 reads
// always). The get operations read only when the channel changed since then;
// the read operations always read and then report whether it changed.
int KX_plug_get_int(Plug_Entry* entry, int32_t since, int32_t* value);
int KX_plug_get_float(Plug_Entry* entry, int32_t since, float* value);
int KX_plug_get_floats(Plug_Entry* entry, int32_t since, float* values, int32_t n);
int KX_plug_get_ints(Plug_Entry* entry, int32_t since, int32_t* values, int32_t n);
int KX_plug_get_int_array(Plug_Entry* entry, int32_t since, int32_t** array);
int KX_plug_get_string(Plug_Entry* entry, int32_t since, char** text);
int KX_plug_read_int(Plug_Entry* entry, int32_t since, int32_t* value);
int KX_plug_read_float(Plug_Entry* entry, int32_t since, float* value);
int KX_plug_read_floats(Plug_Entry* entry, int32_t since, float* values, int32_t n);
int KX_plug_read_ints(Plug_Entry* entry, int32_t since, int32_t* values, int32_t n);
// Arrays hold element count + 1 ints, texts element count + 1 bytes: the
// member's whole element count is read (zero bytes included) and a 0 stored
// behind it. Released with their size.
int KX_plug_read_int_array(Plug_Entry* entry, int32_t since, int32_t** array);
int KX_plug_read_string(Plug_Entry* entry, int32_t since, char** text);
void KX_plug_free_int_array(int32_t* array, int32_t count);
void KX_plug_free_string(char* text, int32_t size);

// Writes into the member bound to the send plug; nothing without an entry,
// a channel, or while the channel is held.
void KX_plug_send(Plug_Entry* first, int32_t plug, int32_t source_type, const void* source,
                     int32_t count);

void KX_update_receive_plugs();
void KX_release_frame_plugs(frame_instance* frame);
// Before an object outside any frame (a window's CRT) is freed: it leaves the
// receive chain, its channels and pending requests let go of it, and its
// record and entries are freed.
void KX_release_object_plugs(gobject* object);
void KX_suspend_frame_plugs(frame_instance* frame);
void KX_resume_frame_plugs(frame_instance* frame);
void KX_clear_receive_chain();
// The first object of the global receive chain.
gobject* KX_first_receiver();

// Tests only: empty chain and buffers.
void KX_reset_plugs_for_tests();
void KX_reset_plug_buffers_for_tests();

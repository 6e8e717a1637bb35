// Object plugs: per-object plug records binding class and system plug
// numbers to channel members, and the typed reads and sends the object
// classes make through them.
#pragma once

#include <cstdint>

#include "display/port/time_base.h"

struct Chan_Record;
struct gobject;
struct frame_instance;

// One connected plug.
struct Plug_Entry {
  int32_t plug;  // class plugs 0..count-1, system plugs -1..-20
  Chan_Record* channel;  // null when not connected
  int32_t byte_offset;
  int32_t type;
  int32_t element_count;
  float scale;
  float offset;
  void* request_block;  // system plug -17 only
  Plug_Entry* next;
};

// Per object that has plugs.
struct Plug_Record {
  int32_t period;  // receive period in ms; above 1 paces the receive
  Plug_Entry* send_entries;
  Plug_Entry* receive_entries;
  gobject* previous_receiver;
  gobject* next_receiver;
  time_val last_receive_time;
  int32_t last_receive_iteration;  // -1: never
  int16_t enabled;
  uint16_t queued_entries;
};

// Read statuses.
enum : int {
  KX_PLUG_UNCHANGED = 1,
  KX_PLUG_READ = 2,
  KX_PLUG_NOT_CONNECTED = 4,
  KX_PLUG_HELD = 8,
};

// Source types of KX_plug_send.
enum : int {
  KX_PLUG_SRC_I8 = 0,
  KX_PLUG_SRC_I16 = 1,
  KX_PLUG_SRC_I32 = 2,
  KX_PLUG_SRC_F32 = 3,
  KX_PLUG_SRC_F64 = 4,
};

void KX_init_plug_record(gobject* object);
int KX_plug_read_float(Plug_Entry* entry, int32_t stamp, float* value);
int KX_plug_read_int(Plug_Entry* entry, int32_t stamp, int32_t* value);
int KX_plug_read_string(Plug_Entry* entry, int32_t stamp, char** text);
void KX_plug_free_string(char* text, int32_t size);
void KX_plug_send(Plug_Entry* send_entries, int32_t plug, int32_t source_type, const void* source,
                  int32_t count);
void KX_unbind_plug_channel(Plug_Entry* entry, int32_t flag);
void KX_release_frame_plugs(frame_instance* frame);
void KX_release_frame_chans(frame_instance* frame);

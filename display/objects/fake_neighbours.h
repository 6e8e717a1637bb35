// Tests only: inert stand-ins for the plug layer, attribute overrides,
// action-routine forwarding and the event generator, recording what the
// display model asks of them.
#pragma once

#include <string>
#include <vector>

#include "channels/plugs/plugs.h"

// A channel member as the fake plug reads see it.
struct Chan_Record {
  float value = 0;
  int32_t int_value = 0;
  const char* text = nullptr;
  bool changed = true;
};

struct fake_send {
  int32_t plug;
  int32_t source_type;
  double value;
};

struct fake_neighbours_state {
  std::vector<fake_send> sends;
  std::vector<std::string> events;  // "SELECT frame object"
  std::vector<std::string> globals;  // string globals stored: "name=value"
  int frozen = -1;  // the last freeze-timers flag
  const char* atn_state = nullptr;  // the current "ATN:state" text
  int atn_starts = 0;  // initial ATN loads begun
  int chan_tables = 0;  // channel tables made
  int deferred_loads = 0;  // runs of the deferred frame loads
  int stimulation_paused = -1;
  int unbound_entries = 0;
  std::vector<frame_instance*> released_plug_frames;
  bool forward = false;
  std::vector<std::string> forwarded;
  int strings_freed = 0;
};

extern fake_neighbours_state fake_neighbours;

// An ATN engine table whose post_event notes each event in
// fake_neighbours.events as "KIND text text ...".
struct atn_engine_hook_table;
const atn_engine_hook_table* fake_atn_engine();
void fake_neighbours_reset();

// Tests only: an ATN engine that records what the display model and the
// event generator ask of it: the events posted, the string globals stored,
// timer freezes, initial loads, and the state text it reports.
#pragma once

#include <string>
#include <vector>

struct kx_atn_engine_service;

struct atn_recording {
  std::vector<std::string> events;   // kind and texts before the window names: "SELECT frame object"
  std::vector<std::string> globals;  // string globals stored: "name=value"
  int frozen = -1;                   // the last freeze-timers flag
  const char* state = nullptr;       // what the current "ATN:state" text is
  int starts = 0;                    // initial ATN loads begun
};
extern atn_recording atn_record;

// The engine; installing it is the caller's business. Its record starts empty.
const kx_atn_engine_service* recording_atn_engine();
